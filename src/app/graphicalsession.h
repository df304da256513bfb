#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// results-display needs a window system. Without one Qt aborts with advice to reinstall the
// program; this says in one line what is missing, and the program exits with ExitNoDisplay.
class GraphicalSession
{
public:
    static constexpr int ExitNoDisplay = 2;

    using Environment = std::function<QString(const char *name)>;

    // Whether the platform Qt will choose (-platform, QT_QPA_PLATFORM, or the default) has no
    // display to talk to. Only what certainly fails counts; the rest is left to the guard.
    static bool isMissing(const QStringList &arguments, const Environment &environment);
    static bool isMissing(int argc, char **argv);
    // One line, Thai then English.
    static QString missingText();

    // Held while the application object is made: a platform plugin that cannot start prints
    // missingText() and ends the program with ExitNoDisplay, instead of Qt's abort. Other
    // messages wait and are passed on when it goes.
    class Guard
    {
    public:
        Guard();
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
    };
};
