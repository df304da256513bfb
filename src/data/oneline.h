#pragma once

#include <QString>

// A message as one line of a status or reason line: line breaks and runs of spaces become one
// space.
inline QString oneLine(const QString &text)
{
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
}
