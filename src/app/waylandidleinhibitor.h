#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;
struct wl_display;
struct wl_event_queue;
struct wl_surface;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

// Asks a Wayland compositor not to blank, dim or lock the screen while the window shows
// (zwp_idle_inhibit_manager_v1 of idle-inhibit-unstable-v1), on Qt's own connection and for the
// window's own surface. Another platform, or a compositor without the protocol: nothing happens.
// The compositor honours it only while the window is visible; it is taken back when the window
// hides and when this object goes.
class WaylandIdleInhibitor : public QObject
{
    Q_OBJECT

public:
    explicit WaylandIdleInhibitor(QWidget *screen, QObject *parent = nullptr);
    ~WaylandIdleInhibitor() override;
    WaylandIdleInhibitor(const WaylandIdleInhibitor &) = delete;
    WaylandIdleInhibitor &operator=(const WaylandIdleInhibitor &) = delete;

    // An inhibitor for the window's surface went out to the compositor.
    bool isInhibiting() const { return m_inhibitor != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindManager();
    void watchWindow();
    void inhibitFor(QWindow *window);
    void release();

    QPointer<QWidget> m_screen;
    QPointer<QWindow> m_window;
    wl_display *m_display = nullptr;
    wl_event_queue *m_queue = nullptr;
    zwp_idle_inhibit_manager_v1 *m_manager = nullptr;
    zwp_idle_inhibitor_v1 *m_inhibitor = nullptr;
    wl_surface *m_surface = nullptr;
};
