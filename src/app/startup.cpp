#include "app/startup.h"

#include "app/tapplication.h"
#include "data/tdm.h"
#include "dialogs/tformdialogdbconfig.h"
#include "display/tformmain.h"

#include <memory>

namespace {

// A database that cannot be opened brings up the settings dialog: OK tries again with what it
// saved, Cancel ends the program once start-up is through.
void installRecovery(TApplication &app, TDM &dm)
{
    dm.setRecoveryHandler([&app, &dm](const QString &failure) {
        auto *dialog = new TFormDialogDBConfig(dm);
        dialog->setFailure(failure);
        if (dialog->Execute())
            return true;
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
