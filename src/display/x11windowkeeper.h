#pragma once

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

// Keeps a kiosk window on an X server whatever a window manager or another program does: every
// tenth of a second it looks at the window as the server sees it and undoes what took it away.
//   iconified, hidden (show desktop), shaded, unmapped  shown again, full screen
//   on one desktop only                                  back on all desktops (0xFFFFFFFF)
//   another window has the keyboard, or the root has it  raised and given the keyboard again
// The program's own dialogs (PIN prompt, settings) are kept the same way while they are open;
// they get the keyboard instead of the screen. A window manager is asked through the EWMH
// messages; without one (a bare X server) the keeper maps, raises and focuses itself. Nothing is
// forbidden to the window manager: a menu entry it offers does its thing and is undone, where a
// disabled one would leave its menu open over the screen, holding the keyboard.
// Does nothing on other platforms.
class X11WindowKeeper : public QObject
{
    Q_OBJECT

public:
    explicit X11WindowKeeper(QWidget *window);
    ~X11WindowKeeper() override;

    static bool isAvailable();
    void check();

private:
    QPointer<QWidget> m_window;
    QTimer *m_timer;
    int m_keyboardLostChecks = 0;
};
