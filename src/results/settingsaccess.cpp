/*
 * Text other than spaces in the stored PIN asks for it; with none, kiosk mode closes the settings.
 */
#include "results/settingsaccess.h"

SettingsAccess settingsAccess(bool kiosk, const QString &storedPin)
{
    if (!storedPin.trimmed().isEmpty())
        return SettingsAccess::AskPin;
    return kiosk ? SettingsAccess::Closed : SettingsAccess::Open;
}
