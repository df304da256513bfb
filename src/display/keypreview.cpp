/*
 * Turns a key press into the text it adds to a student code. typedText tries its sources in order:
 * the digit found by physical scan code when no Shift, Ctrl, Alt or Meta is held; a keypad
 * navigation key read as its digit; navigation and function keys, which give nothing; a textless
 * Enter, which gives CodeEntry::CarriageReturn; and last the event's own text with Thai digits
 * turned into 0–9. platformScanCodes picks the scan-code table from the Qt platform name.
 */
#include "display/keypreview.h"

#include "results/codeentry.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// Keypad keys with NumLock off arrive as the keys printed under the digits, without text. A
// kiosk compositor starts with NumLock off, and a keypad must still type a code.
QString keypadDigit(int key)
{
    // Consulted only when KeypadModifier is set, so the same keys on the separate navigation block
    // still type nothing.
    switch (key) {
    case Qt::Key_Insert:
        return QStringLiteral("0");
    case Qt::Key_End:
        return QStringLiteral("1");
    case Qt::Key_Down:
        return QStringLiteral("2");
    case Qt::Key_PageDown:
        return QStringLiteral("3");
    case Qt::Key_Left:
        return QStringLiteral("4");
    case Qt::Key_Clear:
        return QStringLiteral("5");
    case Qt::Key_Right:
        return QStringLiteral("6");
    case Qt::Key_Home:
        return QStringLiteral("7");
    case Qt::Key_Up:
        return QStringLiteral("8");
    case Qt::Key_PageUp:
        return QStringLiteral("9");
    case Qt::Key_Delete:
        return QStringLiteral(".");
    default:
        return {};
    }
}

// Keys that type no character on Windows; X11 gives Delete the DEL character.
bool typesNothing(int key)
{
    // Runs after keypadDigit, so only keys not already read as keypad digits are dropped. Qt's F1
    // to F35 values are consecutive, which lets one range test cover them.
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Clear:
        return true;
    default:
        return key >= Qt::Key_F1 && key <= Qt::Key_F35;
    }
}

// KeypadModifier is left out, so a keypad press still goes through the scan-code lookup.
constexpr Qt::KeyboardModifiers Chording =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Number row 1 … 9, 0, then the keypad's 7 8 9, 4 5 6, 1 2 3, 0 as each platform numbers them.
struct DigitKey
{
    quint32 scanCode;
    char digit;
};

constexpr DigitKey XkbDigits[] = {
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'},
    {17, '8'}, {18, '9'}, {19, '0'}, {79, '7'}, {80, '8'}, {81, '9'}, {83, '4'},
    {84, '5'}, {85, '6'}, {87, '1'}, {88, '2'}, {89, '3'}, {90, '0'},
};

constexpr DigitKey WindowsDigits[] = {
    {0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'}, {0x08, '7'},
    {0x09, '8'}, {0x0A, '9'}, {0x0B, '0'}, {0x47, '7'}, {0x48, '8'}, {0x49, '9'}, {0x4B, '4'},
    {0x4C, '5'}, {0x4D, '6'}, {0x4F, '1'}, {0x50, '2'}, {0x51, '3'}, {0x52, '0'},
};

template <std::size_t N>
std::optional<QChar> lookUpDigit(const DigitKey (&table)[N], quint32 scanCode)
{
    // Each scan code appears at most once per table, so the first match is the only one; any
    // unlisted code gives nullopt.
    for (const DigitKey &entry : table)
        if (entry.scanCode == scanCode)
            return QChar::fromLatin1(entry.digit);
    return std::nullopt;
}

} // namespace

KeyPreview::ScanCodes KeyPreview::platformScanCodes()
{
    const QString platform = QGuiApplication::platformName();
    // The prefix test accepts every platform name that starts with wayland.
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        return ScanCodes::Xkb;
    if (platform == QLatin1String("windows"))
        return ScanCodes::Windows;
    // With None, physicalDigit always returns nullopt and the text alone decides.
    return ScanCodes::None;
}

std::optional<QChar> KeyPreview::physicalDigit(quint32 nativeScanCode, ScanCodes scanCodes)
{
    switch (scanCodes) {
    case ScanCodes::Xkb:
        return lookUpDigit(XkbDigits, nativeScanCode);
    case ScanCodes::Windows:
        return lookUpDigit(WindowsDigits, nativeScanCode);
    case ScanCodes::None:
        break;
    }
    return std::nullopt;
}

QString KeyPreview::withArabicDigits(QString text)
{
    for (QChar &c : text)
        if (c.unicode() >= 0x0E50 && c.unicode() <= 0x0E59)
            c = QChar(u'0' + (c.unicode() - 0x0E50));
    return text;
}

QString KeyPreview::typedText(const QKeyEvent &event, ScanCodes scanCodes)
{
    const int key = event.key();
    // With Shift and the like held the key types what the layout says (Shift+2 is ๑ in Thai).
    if (!(event.modifiers() & Chording)) {
        if (const std::optional<QChar> digit = physicalDigit(event.nativeScanCode(), scanCodes))
            return QString(*digit);
    }
    if (event.modifiers().testFlag(Qt::KeypadModifier)) {
        if (const QString digit = keypadDigit(key); !digit.isEmpty())
            return digit;
    }
    if (typesNothing(key))
        return {};
    // An Enter that already carries text falls through to the text; only a textless Return or
    // Enter becomes CarriageReturn.
    if (event.text().isEmpty() && (key == Qt::Key_Return || key == Qt::Key_Enter))
        return QString(CodeEntry::CarriageReturn);
    return withArabicDigits(event.text());
}
