#pragma once

#include <QString>
#include <QTextStream>

#include <optional>

// Lines from standard input, with the terminal's echo switched off for a secret while it is read.
class ConsoleInput
{
public:
    ConsoleInput();

    // Standard input is a terminal (a console on Windows), not a pipe or a file.
    static bool isTerminal();

    // One line without its line break; nothing at the end of the input.
    std::optional<QString> readLine();
    // As readLine, with the typed characters not shown when standard input is a terminal.
    std::optional<QString> readSecretLine();

private:
    QTextStream m_in;
};
