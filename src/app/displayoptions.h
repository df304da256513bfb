#pragma once

#include <QString>
#include <QStringList>

// The command line of results-display, read before the application object exists so that
// --help and --version need no display. Qt's own options (-platform and the like) are left for
// the application object.
struct DisplayOptions
{
    enum class Action {
        Run,
        Help,
        Version,
        Refuse, // an option or argument the program does not know; error says which
    };

    static constexpr int ExitRefused = 2;

    Action action = Action::Run;
    bool kiosk = false;
    QString error;

    // arguments.first() is the program itself.
    static DisplayOptions parse(const QStringList &arguments);
    static DisplayOptions parse(int argc, char **argv);
    static QString usage();
    static QString versionText();
};
