#pragma once

#include <QString>

#include <cstdio>

// Text to a standard stream: straight to a Windows console as UTF-16, which shows Thai whatever
// the console's code page; as UTF-8 to a file, a pipe or a Unix terminal.
class ConsoleOutput
{
public:
    static void write(FILE *stream, const QString &text);
};
