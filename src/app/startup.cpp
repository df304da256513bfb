#include "app/startup.h"

#include "app/tapplication.h"
#include "data/tdm.h"
#include "display/tformmain.h"

#include <memory>

namespace {

// Until the settings dialog can take over, a database that cannot be opened ends the program
// once its failure has been shown.
void installRecovery(TApplication &app, TDM &dm)
{
    dm.setRecoveryHandler([&app](const QString &failure) {
        app.ShowException(failure);
        app.Terminate();
        return false;
    });
}

} // namespace

int RunResultsDisplay(TApplication &app)
{
    try {
        auto dm = std::make_unique<TDM>();
        installRecovery(app, *dm);
        try {
            dm->DataModuleCreate();
        } catch (...) {
            app.HandleException();
        }
        auto formMain = std::make_unique<TFormMain>(*dm);
        formMain->show();
        app.Run();
        formMain.reset();
        dm.reset();
    } catch (...) {
        app.HandleException();
    }
    return 0;
}
