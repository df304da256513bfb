#pragma once

#include <QString>

// Whole decimal numbers as the school's administration programs write them: blanks before an
// optional sign and the digits, nothing after. Anything else, or a number beyond 32 bits, gives
// defaultValue.
int toIntOr(const QString &text, int defaultValue);
