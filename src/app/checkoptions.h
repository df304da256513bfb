#pragma once

#include <QString>

// The command line of results-display-check. Every usage error is said in Thai, the language of
// the rest of its output.
struct CheckOptions
{
    enum class Action {
        Check,
        SetAdminPin,
        Help,
        Version,
        Refuse, // error says why
    };

    Action action = Action::Check;
    QString code; // --code CODE; empty for none
    // --pin-iterations COUNT, for the tests only (hidden): fewer rounds make a weaker key.
    int pinIterations = 0; // 0: the default count
    QString error;

    // arguments.first() is the program itself.
    static CheckOptions parse(const QStringList &arguments);
    static QString usage();
    static QString versionText();
};
