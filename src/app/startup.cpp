#include "app/startup.h"

#include "app/resultsapplication.h"
#include "data/schooldatabase.h"
#include "dialogs/databasesettingsdialog.h"
#include "display/resultsscreen.h"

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

} // namespace

int runResultsDisplay(ResultsApplication &app)
{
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
