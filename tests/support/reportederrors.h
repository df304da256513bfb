#pragma once

#include <QStringList>

// What screens and dialogs report through ErrorGuard, recorded for a test as the program's error
// box would show it, instead of shown.
class ReportedErrors
{
public:
    // From now on each report appends its message to ERRORS.
    static void recordInto(QStringList &errors);
    // Nobody takes reports any more: a guarded handler's exception goes on.
    static void stop();
};
