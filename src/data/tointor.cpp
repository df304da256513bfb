/*
 * Accepts ASCII spaces, an optional sign and decimal digits only.
 */
#include "data/tointor.h"

int toIntOr(const QString &text, int defaultValue)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    const QStringView number = QStringView(text).mid(start);
    // Example: "  -42" skips two spaces, sees the sign and returns -42; "+" alone or "4 " gives
    // the default.
    const qsizetype firstDigit =
        number.startsWith(QLatin1Char('-')) || number.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (number.size() == firstDigit)
        return defaultValue;
    for (qsizetype i = firstDigit; i < number.size(); ++i)
        if (number.at(i) < QLatin1Char('0') || number.at(i) > QLatin1Char('9'))
            return defaultValue;
    bool ok = false;
    // Only overflow can fail here, and toInt reports it through ok.
    const int value = number.toInt(&ok);
    return ok ? value : defaultValue;
}
