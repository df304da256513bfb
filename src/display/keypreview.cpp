#include "display/keypreview.h"

#include "results/codeentry.h"

#include <QKeyEvent>

namespace {

// Keypad keys with NumLock off arrive as the keys printed under the digits, without text. A
// kiosk compositor starts with NumLock off, and a keypad must still type a code.
QString keypadDigit(int key)
{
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

} // namespace

QString KeyPreview::typedText(const QKeyEvent &event)
{
    const int key = event.key();
    if (event.modifiers().testFlag(Qt::KeypadModifier)) {
        if (const QString digit = keypadDigit(key); !digit.isEmpty())
            return digit;
    }
    if (typesNothing(key))
        return {};
    if (event.text().isEmpty() && (key == Qt::Key_Return || key == Qt::Key_Enter))
        return QString(CodeEntry::CarriageReturn);
    return event.text();
}
