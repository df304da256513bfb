#include "app/startup.h"

#include "app/databaseretry.h"
#include "app/recoverypingate.h"
#include "app/resultsapplication.h"
#include "app/screensaverinhibitor.h"
#include "data/displaysettings.h"
#include "data/schooldatabase.h"
#include "dialogs/databasesettingsdialog.h"
#include "display/kioskguard.h"
#include "display/resultsscreen.h"

#include <QDir>

#include <memory>

namespace {

// A database that cannot be opened brings up the settings dialog, behind the PIN when one is
// stored: OK tries again with what it saved, Cancel ends the program once start-up is through.
void installRecovery(ResultsApplication &app, SchoolDatabase &schoolDb)
{
    auto gate = std::make_shared<RecoveryPinGate>();
    schoolDb.setRecoveryHandler([&app, &schoolDb, gate](const QString &failure) {
        if (!gate->admits(schoolDb.settings().kioskAdminPin)) {
            app.requestTerminate();
            return false;
        }
        auto *dialog = new DatabaseSettingsDialog(schoolDb);
        dialog->setFailure(failure);
        if (dialog->execute())
            return true;
        app.requestTerminate();
        return false;
    });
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
void runKiosk(ResultsApplication &app)
{
    auto schoolDb = std::make_unique<SchoolDatabase>();
    auto formMain = std::make_unique<ResultsScreen>(*schoolDb);
    new KioskGuard(formMain.get());
    ScreenSaverInhibitor screenStaysOn;
    const PresenterOnScreen presenter(app, *formMain);
    DatabaseRetry retry(*schoolDb, *formMain);
    formMain->setWaitingForDatabase(true);
    formMain->show();
    retry.start();
    app.run();
}

} // namespace

bool kioskModeRequested(bool commandLine)
{
    if (commandLine)
        return true;
    const QString appDir = QDir::toNativeSeparators(QDir::currentPath());
    return DisplaySettings::read(SchoolDatabase::joinPath(appDir, QStringLiteral("Config.ini")))
        .kioskEnabled;
}

int runResultsDisplay(ResultsApplication &app, bool kiosk)
{
    if (kiosk) {
        try {
            runKiosk(app);
        } catch (...) {
            app.showCurrentError();
        }
        return 0;
    }
    try {
        auto schoolDb = std::make_unique<SchoolDatabase>();
        installRecovery(app, *schoolDb);
        try {
            schoolDb->open();
        } catch (...) {
            app.showCurrentError();
        }
        auto formMain = std::make_unique<ResultsScreen>(*schoolDb);
        formMain->show();
        app.run();
        formMain.reset();
        schoolDb.reset();
    } catch (...) {
        app.showCurrentError();
    }
    return 0;
}
