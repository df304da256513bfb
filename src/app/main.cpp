#include "app/consoleoutput.h"
#include "app/displayoptions.h"
#include "app/graphicalsession.h"
#include "app/kioskrestart.h"
#include "app/resultsapplication.h"
#include "app/startup.h"
#include "data/mingwruntime.h"
#include "display/kioskscale.h"

#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

void print(FILE *stream, const QString &text)
{
    ConsoleOutput::write(stream, text);
}

int runMain(int argc, char *argv[])
{
    // Before the application object: answering --help needs no display.
    const DisplayOptions options = DisplayOptions::parse(argc, argv);
#ifdef Q_OS_WIN
    // A GUI-subsystem program has no console of its own: answer in the one it was started from,
    // unless its output already goes somewhere (a pipe or a file, as from a script).
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool redirected = output != nullptr && output != INVALID_HANDLE_VALUE;
    if (options.action != DisplayOptions::Action::Run && !redirected &&
        AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
    switch (options.action) {
    case DisplayOptions::Action::Help:
        print(stdout, DisplayOptions::usage());
        return 0;
    case DisplayOptions::Action::Version:
        print(stdout, DisplayOptions::versionText() + QLatin1Char('\n'));
        return 0;
    case DisplayOptions::Action::Refuse:
        print(stderr, QStringLiteral("results-display: ") + options.error + QStringLiteral("\n\n") +
                          DisplayOptions::usage());
        return DisplayOptions::ExitRefused;
    case DisplayOptions::Action::Run:
        break;
    }
    if (GraphicalSession::isMissing(argc, argv)) {
        print(stderr, GraphicalSession::missingText() + QLatin1Char('\n'));
        return GraphicalSession::ExitNoDisplay;
    }
    const bool kiosk = kioskModeRequested(options.kiosk);
    // Before the application object: Qt reads its scale factor only while making it.
    const KioskScale::Choice scale = kiosk ? KioskScale::apply(argc, argv) : KioskScale::Choice{};
    // As started: the application object takes Qt's own options out of argv.
    const QByteArrayList arguments(argv, argv + argc);
    std::optional<QString> restartKeys;
    {
        std::optional<GraphicalSession::Guard> guard(std::in_place);
        ResultsApplication app(argc, argv);
        guard.reset();
        const int code = runResultsDisplay(app, kiosk, scale);
        restartKeys = app.restartKeys();
        if (!restartKeys)
            return code;
    }
    // Everything is closed and given back; the same process starts again for a new screen size.
    KioskRestart::execAgain(arguments, *restartKeys);
    print(stderr, QStringLiteral("results-display: เริ่มโปรแกรมใหม่ไม่ได้ (could not start again)\n"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    MingwRuntime::beforeMain();
    return MingwRuntime::afterMain(runMain(argc, argv));
}
