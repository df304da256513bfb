#pragma once

#include <QString>

#include <optional>

class QKeyEvent;

// What a key press types into the student code, as the Windows program saw it, with one change:
// the digit keys type their digit whatever keyboard layout is active. A Thai PC is often left on
// the Thai layout, where the number row types Thai letters, and a barcode scanner sends the same
// keys as a person; student codes are never written with Thai letters.
class KeyPreview
{
public:
    // How the platform numbers the physical keys in QKeyEvent::nativeScanCode().
    enum class ScanCodes {
        None,    // unknown (offscreen, tests): the text alone counts
        Xkb,     // X11 and Wayland: evdev codes + 8
        Windows, // set 1 scan codes, 0x100 for the extended keys
    };
    static ScanCodes platformScanCodes();

    static QString typedText(const QKeyEvent &event, ScanCodes scanCodes = platformScanCodes());
    // The digit of a number-row or keypad key, by its place on the keyboard.
    static std::optional<QChar> physicalDigit(quint32 nativeScanCode, ScanCodes scanCodes);
    // Thai digits ๐–๙ as 0–9; everything else as it is.
    static QString withArabicDigits(QString text);
};
