#include "app/startup.h"

#include "app/databaseretry.h"
#include "app/kioskrestart.h"
#include "app/recoverypingate.h"
#include "app/resultsapplication.h"
#include "app/screensaverinhibitor.h"
#include "data/displaysettings.h"
#include "dialogs/databasesettingsdialog.h"
#include "display/kioskguard.h"
#include "display/resultsscreen.h"
#include "results/sessionworker.h"

#include <QEventLoop>

#include <memory>

namespace {

// The open runs on the session's thread; this thread goes on handling events meanwhile.
SessionStart openSession(SessionWorker &session)
{
    SessionStart start;
    QEventLoop loop;
    const QMetaObject::Connection done =
        QObject::connect(&session, &SessionWorker::opened, &loop, [&](const SessionStart &result) {
            start = result;
            loop.quit();
        });
    session.open();
    loop.exec();
    QObject::disconnect(done);
    return start;
}

// A database that cannot be opened brings up the settings dialog, behind the PIN when one is
// stored: OK tries again with what it saved, Cancel ends the program once start-up is through.
SessionStart openWithRecovery(ResultsApplication &app, SessionWorker &session)
{
    RecoveryPinGate gate;
    for (;;) {
        const SessionStart start = openSession(session);
        if (start.isConnected())
            return start;
        if (!gate.admits(DisplaySettings::read(
                             DisplaySettings::configPathIn(DisplaySettings::workingDirectory()))
                             .kioskAdminPin)) {
            app.requestTerminate();
            return start;
        }
        auto *dialog = new DatabaseSettingsDialog(session);
        dialog->setFailure(start.connectFailure);
        if (!dialog->execute()) {
            app.requestTerminate();
            return start;
        }
    }
}

// Errors go to the screen's status line for as long as the screen lives, and no longer: declared
// after the screen, it gives the presenter back before the screen goes, also when a throw ends
// start-up.
class PresenterOnScreen
{
public:
    PresenterOnScreen(ResultsApplication &app, ResultsScreen &screen)
        : m_app(app)
        , m_previous(app.errorPresenter())
    {
        app.setErrorPresenter([&screen](const QString &message) { screen.showFailure(message); });
    }
    ~PresenterOnScreen() { m_app.setErrorPresenter(m_previous); }
    PresenterOnScreen(const PresenterOnScreen &) = delete;
    PresenterOnScreen &operator=(const PresenterOnScreen &) = delete;

private:
    ResultsApplication &m_app;
    ResultsApplication::ErrorPresenter m_previous;
};

// Nobody watches a kiosk: nothing waits for a click, not even the first connection.
void runKiosk(ResultsApplication &app, KioskScale::Choice scale)
{
    SessionWorker session;
    auto formMain = std::make_unique<ResultsScreen>(session);
    auto *guard = new KioskGuard(formMain.get());
    new KioskRestart(app, *formMain, *guard, session, scale);
    ScreenSaverInhibitor screenStaysOn(formMain.get());
    const PresenterOnScreen presenter(app, *formMain);
    DatabaseRetry retry(session, *formMain);
    formMain->setWaitingForDatabase(true);
    // Typed before this start (KioskRestart): taken first, once the database is open.
    for (const QChar key : KioskRestart::takeHandedKeys())
        formMain->typeCharacter(key);
    formMain->show();
    retry.start();
    app.run();
}

} // namespace

bool kioskModeRequested(bool commandLine)
{
    if (commandLine)
        return true;
    return DisplaySettings::read(DisplaySettings::configPathIn(DisplaySettings::workingDirectory()))
        .kioskEnabled;
}

int runResultsDisplay(ResultsApplication &app, bool kiosk, KioskScale::Choice scale)
{
    if (kiosk) {
        try {
            runKiosk(app, scale);
        } catch (...) {
            app.showCurrentError();
        }
        return 0;
    }
    try {
        SessionWorker session;
        const SessionStart start = openWithRecovery(app, session);
        // A school record that could not be read is read again at the first lookup.
        if (!start.schoolFailure.isEmpty())
            app.showError(start.schoolFailure);
        auto formMain = std::make_unique<ResultsScreen>(session);
        formMain->setSchoolName(start.schoolName);
        formMain->show();
        app.run();
        formMain.reset();
    } catch (...) {
        app.showCurrentError();
    }
    return 0;
}
