#pragma once

#include <QObject>

class QWidget;
class WaylandIdleInhibitor;

// Keeps the screen from going dark while it lives: on an X server its own screen saver is
// suspended (MIT-SCREEN-SAVER) and DPMS switched off, both as they were again at the end; the
// desktop's screen-saver inhibit over D-Bus (org.freedesktop.ScreenSaver) where the build has
// QtDBus and a desktop answers; the compositor's idle inhibitor for the screen's window on Wayland
// (WaylandIdleInhibitor, where the build has the Wayland libraries); the display-required state
// on Windows. The program's own blanking
// of the results after the screen-off time is another matter and stays. So that the X server's
// settings are given back also when the kiosk is stopped (results-display-kiosk --stop sends
// SIGTERM), SIGTERM, SIGINT and SIGHUP end the event loop while it lives instead of the process.
class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT

public:
    // screen: the window that keeps the screen on, for the Wayland compositor.
    explicit ScreenSaverInhibitor(QWidget *screen = nullptr, QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // The desktop or the system took the request (a D-Bus answer arrives later).
    bool isInhibiting() const { return m_inhibiting; }
    // The X server's screen saver is suspended by this program.
    bool isHoldingX11() const { return m_x11Suspended; }
    // The Wayland compositor was asked to keep the screen's output on.
    bool isHoldingWayland() const;

private:
    void inhibit();
    void release();
    void suspendX11();
    void resumeX11();
    void quitOnTerminationSignals();
    void restoreTerminationSignals();

    unsigned m_cookie = 0;
    bool m_inhibiting = false;
    bool m_x11Suspended = false;
    bool m_dpmsWasEnabled = false;
    WaylandIdleInhibitor *m_wayland = nullptr;
};
