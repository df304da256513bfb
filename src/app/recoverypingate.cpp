/*
 * Asks for the administrator PIN before the recovery settings dialog, and remembers a right answer
 * for the rest of the run.
 */
#include "app/recoverypingate.h"

#include "dialogs/adminpindialog.h"
#include "results/pinlockout.h"
#include "results/settingsaccess.h"

bool RecoveryPinGate::admits(const QString &storedPin)
{
    // Kiosk or not: a stored PIN guards the settings in every mode.
    if (m_admitted || settingsAccess(false, storedPin) != SettingsAccess::AskPin)
        return true;
    // Each refused PIN opens a fresh dialog; leaving the dialog stops at once.
    for (int attempt = 0; attempt < PinLockout::MaxFailures; ++attempt) {
        auto *prompt = new AdminPinDialog;
        switch (prompt->verify(storedPin)) {
        case AdminPinDialog::Answer::Admitted:
            m_admitted = true;
            return true;
        case AdminPinDialog::Answer::Left:
            return false;
        case AdminPinDialog::Answer::Refused:
            break;
        }
    }
    return false;
}
