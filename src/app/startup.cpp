#include "app/startup.h"

#include "app/databaseretry.h"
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

// A database that cannot be opened brings up the settings dialog: OK tries again with what it
// saved, Cancel ends the program once start-up is through.
void installRecovery(ResultsApplication &app, SchoolDatabase &schoolDb)
{
    schoolDb.setRecoveryHandler([&app, &schoolDb](const QString &failure) {
        auto *dialog = new DatabaseSettingsDialog(schoolDb);
        dialog->setFailure(failure);
        if (dialog->execute())
            return true;
        app.requestTerminate();
        return false;
    });
}

// Nobody watches a kiosk: nothing waits for a click, not even the first connection.
void runKiosk(ResultsApplication &app)
{
    auto schoolDb = std::make_unique<SchoolDatabase>();
    auto formMain = std::make_unique<ResultsScreen>(*schoolDb);
    new KioskGuard(formMain.get());
    ScreenSaverInhibitor screenStaysOn;
    const ResultsApplication::ErrorPresenter previous = app.errorPresenter();
    ResultsScreen *screen = formMain.get();
    app.setErrorPresenter([screen](const QString &message) { screen->showFailure(message); });
    DatabaseRetry retry(*schoolDb, *formMain);
    formMain->setWaitingForDatabase(true);
    formMain->show();
    retry.start();
    app.run();
    app.setErrorPresenter(previous);
    formMain.reset();
    schoolDb.reset();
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
