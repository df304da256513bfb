#pragma once

#include <QString>

// What the menu button may do before the settings dialog opens.
enum class SettingsAccess {
    Open,   // no PIN and no kiosk: straight to the settings
    AskPin, // a PIN is stored: only who knows it gets in
    Closed, // a kiosk without a PIN: nobody at the screen gets in
};

// kiosk: the display runs as an unattended kiosk; storedPin: [Kiosk] Admin PIN as stored. Any
// stored text asks for the PIN, even one that no PIN matches, so a damaged value locks rather
// than opens.
SettingsAccess settingsAccess(bool kiosk, const QString &storedPin);
