#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;
class ResultsScreen;
class WindowActivator;

// The one place that decides where the program's input goes, the only event filter on the whole
// application. Keys, by state:
//   Screen          the results screen is active: each key's text goes to
//                   ResultsScreen::typeCharacter (digits by their key, whatever the layout), and
//                   the settings chord Ctrl+Alt+Shift+S to ResultsScreen::openSettings
//   PinPrompt       the administrator PIN prompt is open: keys go to the prompt alone
//   SettingsDialog  the settings dialog (or a dialog it opened) is open: keys go to it alone
//   Elsewhere       no window of ours has the keyboard: nothing is typed
// The settings chord does nothing outside the screen. Besides keys: any input keeps an open
// dialog from closing itself as idle; a window shown or hidden moves the keyboard
// (WindowActivator) and, in kiosk mode, shows the pointer only while a dialog is open.
class InputRouter : public QObject
{
    Q_OBJECT

public:
    enum class State { Screen, PinPrompt, SettingsDialog, Elsewhere };

    explicit InputRouter(ResultsScreen *screen);
    ~InputRouter() override;

    State state() const;

    // Kiosk mode: the keyboard comes back to the screen whenever it is lost while no dialog of
    // ours is open, and the pointer is hidden except over a dialog.
    void setKiosk(bool kiosk);
    bool isPointerHidden() const { return m_pointerHidden; }

    // Ctrl+Alt+Shift+S: no barcode scanner types it, and it needs no mouse (cage has none).
    static bool isSettingsChord(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool routeKey(QObject *watched, QKeyEvent *event);
    void typeOnScreen(const QKeyEvent &event);
    void windowEvent(QWidget *widget, int type);
    void noteActivity();
    void updatePointer(const QWidget *leaving);
    void hidePointer(bool hide);

    ResultsScreen *m_screen;
    WindowActivator *m_activator;
    bool m_kiosk = false;
    bool m_pointerHidden = false;
};
