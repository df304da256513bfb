#include "dialogs/adminaccess.h"

#include "dialogs/adminpindialog.h"
#include "results/settingsaccess.h"

#include <QWidget>

AdminAccess::AdminAccess(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("AdminAccess"));
}

// A wrong PIN opens nothing; MaxFailures of them in a row keep the menu shut for a while.
bool AdminAccess::admit(bool kiosk, const QString &storedPin, int idleSeconds)
{
    switch (settingsAccess(kiosk, storedPin)) {
    case SettingsAccess::Open:
        return true;
    case SettingsAccess::Closed:
        return false;
    case SettingsAccess::AskPin:
        break;
    }
    if (m_lockout.isLocked())
        return false;
    // The prompt checks the PIN off this thread: the key derivation takes a second or more.
    auto *prompt = new AdminPinDialog(m_window);
    prompt->setIdleTimeOut(idleSeconds);
    switch (prompt->verify(storedPin)) {
    case AdminPinDialog::Answer::Left:
        return false;
    case AdminPinDialog::Answer::Refused:
        m_lockout.recordFailure();
        return false;
    case AdminPinDialog::Answer::Admitted:
        break;
    }
    m_lockout.recordSuccess();
    return true;
}
