/*
 * Sits in front of every event in the application and routes input by which window has the
 * keyboard. Key presses are taken only at their first receiver, then either swallowed (the
 * settings chord), typed into the results screen through KeyPreview, or left to the dialog that is
 * active. Every key, mouse and wheel event also refreshes the idle timer of each open
 * SkinnedDialog. Show, hide and deactivate events of top-level windows go to the WindowActivator
 * and decide whether the pointer is hidden. m_kiosk and m_pointerHidden are the only state, and
 * the destructor undoes the filter and the override cursor that the constructor and hidePointer
 * set up.
 */
#include "display/inputrouter.h"

#include "chrome/skinneddialog.h"
#include "chrome/windowactivator.h"
#include "data/errorguard.h"
#include "dialogs/adminpindialog.h"
#include "display/keypreview.h"
#include "display/resultsscreen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

// The S key by its place too: under the Thai layout it types ห, and Qt may find no Latin key.
constexpr quint32 XkbKeyS = 39;
constexpr quint32 WindowsKeyS = 0x1F;

// The dialog that has the keyboard, or the one that runs modally over the others.
QWidget *activeDialog()
{
    // A modal widget wins over the active window, so a PIN prompt opened over the settings dialog
    // is the one that counts.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    QWidget *active = QApplication::activeWindow();
    // With no window of ours active the result is null, which state() reports as Elsewhere.
    return active && active->isWindow() ? active : nullptr;
}

} // namespace

InputRouter::InputRouter(ResultsScreen *screen)
    : QObject(screen)
    , m_screen(screen)
    , m_activator(new WindowActivator(screen))
{
    setObjectName(QStringLiteral("InputRouter"));
    qApp->installEventFilter(this);
}

InputRouter::~InputRouter()
{
    qApp->removeEventFilter(this);
    hidePointer(false);
}

InputRouter::State InputRouter::state() const
{
    QWidget *dialog = activeDialog();
    if (!dialog)
        return State::Elsewhere;
    if (dialog == m_screen)
        return State::Screen;
    // Walking up the parents means a dialog opened from the PIN prompt still counts as PinPrompt.
    for (QWidget *w = dialog; w; w = w->parentWidget())
        if (qobject_cast<AdminPinDialog *>(w))
            return State::PinPrompt;
    return State::SettingsDialog;
}

void InputRouter::setKiosk(bool kiosk)
{
    m_kiosk = kiosk;
    m_activator->setHoldFocus(kiosk);
    // Passing nullptr means no window is in the middle of hiding.
    updatePointer(nullptr);
}

bool InputRouter::isSettingsChord(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    // Meta is in the mask so that Ctrl+Alt+Shift+Meta+S fails the test. Other flags drop out: with
    // Ctrl|Alt|Shift|Keypad held, the masked value is exactly the chord.
    if ((event.modifiers() & (chord | Qt::MetaModifier)) != chord)
        return false;
    if (event.key() == Qt::Key_S)
        return true;
    switch (KeyPreview::platformScanCodes()) {
    case KeyPreview::ScanCodes::Xkb:
        return event.nativeScanCode() == XkbKeyS;
    case KeyPreview::ScanCodes::Windows:
        return event.nativeScanCode() == WindowsKeyS;
    case KeyPreview::ScanCodes::None:
        break;
    }
    return false;
}

bool InputRouter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        noteActivity();
        // Only a key press can be consumed; every other event returns false and reaches its
        // receiver.
        return routeKey(watched, static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        noteActivity();
        return false;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        // Show and Hide also arrive for child widgets; windowEvent keeps only windows.
        if (watched->isWidgetType())
            windowEvent(static_cast<QWidget *>(watched), event->type());
        return false;
    default:
        return false;
    }
}

// A key event travels up from the focused control to its parents: it is decided once, at the
// first receiver.
bool InputRouter::routeKey(QObject *watched, QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    // When nothing has focus the active window is the first receiver, so each press is decided
    // exactly once.
    if (watched != (focus ? focus : QApplication::activeWindow()))
        return false;
    const State now = state();
    if (isSettingsChord(*event)) {
        // Ignoring auto-repeat keeps a held chord from queuing a second opening. The chord returns
        // true in every state, so no dialog ever sees it.
        if (now == State::Screen && !event->isAutoRepeat()) {
            // After this event: the PIN prompt and the dialog run their own event loops.
            QTimer::singleShot(0, m_screen, [screen = m_screen] {
                ErrorGuard::run([screen] { screen->openSettings(); });
            });
        }
        return true;
    }
    // In any other state the key is left untouched for the active dialog.
    if (now == State::Screen)
        typeOnScreen(*event);
    return false;
}

void InputRouter::typeOnScreen(const QKeyEvent &event)
{
    const QString text = KeyPreview::typedText(event);
    ErrorGuard::run([&] {
        for (const QChar key : text)
            m_screen->typeCharacter(key);
    });
}

void InputRouter::windowEvent(QWidget *widget, int type)
{
    if (!widget->isWindow())
        return;
    switch (type) {
    case QEvent::Show:
        m_activator->windowShown(widget);
        if (widget != m_screen)
            updatePointer(nullptr);
        break;
    case QEvent::Hide:
        m_activator->windowHidden(widget);
        // The hiding widget is passed as leaving so it is not counted as still open while its own
        // Hide is handled.
        if (widget != m_screen)
            updatePointer(widget);
        break;
    case QEvent::WindowDeactivate:
        // Only the screen's own deactivation is reported to the activator.
        if (widget == m_screen)
            m_activator->mainWindowDeactivated();
        break;
    default:
        break;
    }
}

void InputRouter::noteActivity()
{
    // Runs on every key and mouse event, over all top-level widgets, marking activity on each
    // SkinnedDialog.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (auto *dialog = qobject_cast<SkinnedDialog *>(window))
            dialog->noteActivity();
}

// Visible while someone has to use a dialog (settings, PIN) with the mouse; hidden otherwise.
void InputRouter::updatePointer(const QWidget *leaving)
{
    // The pointer is hidden only in kiosk mode and only while no other window of ours is open.
    hidePointer(m_kiosk && !WindowActivator::otherWindowOpen(m_screen, leaving));
}

void InputRouter::hidePointer(bool hide)
{
    // Qt keeps override cursors on a stack; this guard makes each setOverrideCursor pair with
    // exactly one restoreOverrideCursor.
    if (hide == m_pointerHidden)
        return;
    m_pointerHidden = hide;
    if (hide)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
