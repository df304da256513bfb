#include "app/waylandidleinhibitor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>
// Qt 6.4 has no public way to Qt's Wayland connection and a window's surface (QWaylandApplication
// came with 6.5, and the window's surface is private there too): the platform's native interface.
#include <qpa/qplatformnativeinterface.h>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include <wayland-client.h>

#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcIdle, "rd.screen", QtInfoMsg)

QPlatformNativeInterface *nativeInterface()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    return QGuiApplication::platformNativeInterface();
}

void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) != 0)
        return;
    auto **manager = static_cast<zwp_idle_inhibit_manager_v1 **>(data);
    if (!*manager)
        *manager = static_cast<zwp_idle_inhibit_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

void onGlobalRemove(void *, wl_registry *, uint32_t)
{}

const wl_registry_listener RegistryListener = {onGlobal, onGlobalRemove};

} // namespace

WaylandIdleInhibitor::WaylandIdleInhibitor(QWidget *screen, QObject *parent)
    : QObject(parent)
    , m_screen(screen)
{
    QPlatformNativeInterface *native = nativeInterface();
    if (!native || !screen)
        return;
    m_display = static_cast<wl_display *>(
        native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
    if (!m_display)
        return;
    bindManager();
    if (!m_manager) {
        qCDebug(lcIdle) << "the Wayland compositor offers no idle inhibitor"
                        << "(zwp_idle_inhibit_manager_v1); the screen may go dark by itself";
        return;
    }
    screen->installEventFilter(this);
    watchWindow();
}

WaylandIdleInhibitor::~WaylandIdleInhibitor()
{
    // Without the application Qt's connection is gone, and with it every object made on it.
    if (!QCoreApplication::instance())
        return;
    release();
    if (m_manager)
        zwp_idle_inhibit_manager_v1_destroy(m_manager);
    if (m_display)
        wl_display_flush(m_display);
    if (m_queue)
        wl_event_queue_destroy(m_queue);
}

// On a queue of its own: the registry's answers are read here, never handed to Qt's listeners,
// and Qt's event thread may read the same connection meanwhile.
void WaylandIdleInhibitor::bindManager()
{
    m_queue = wl_display_create_queue(m_display);
    if (!m_queue)
        return;
    auto *display = static_cast<wl_display *>(wl_proxy_create_wrapper(m_display));
    if (!display)
        return;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(display), m_queue);
    wl_registry *registry = wl_display_get_registry(display);
    wl_proxy_wrapper_destroy(display);
    wl_registry_add_listener(registry, &RegistryListener, &m_manager);
    wl_display_roundtrip_queue(m_display, m_queue);
    // Globals that come and go later (screens plugged in) are no concern of this object.
    wl_registry_destroy(registry);
}

// The widget's window exists from its first show on.
void WaylandIdleInhibitor::watchWindow()
{
    QWindow *window = m_screen ? m_screen->windowHandle() : nullptr;
    if (!window || window == m_window)
        return;
    m_window = window;
    window->installEventFilter(this);
    if (window->isExposed())
        inhibitFor(window);
}

bool WaylandIdleInhibitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_screen && event->type() == QEvent::Show) {
        watchWindow();
    } else if (watched == m_window) {
        // Qt gives the window its surface when it is first shown, and a new one after a hide.
        if (event->type() == QEvent::Expose && m_window->isExposed())
            inhibitFor(m_window);
        else if (event->type() == QEvent::Hide)
            release();
        else if (event->type() == QEvent::PlatformSurface &&
                 static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                     QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            release();
    }
    return QObject::eventFilter(watched, event);
}

void WaylandIdleInhibitor::inhibitFor(QWindow *window)
{
    QPlatformNativeInterface *native = nativeInterface();
    auto *surface = native ? static_cast<wl_surface *>(native->nativeResourceForWindow(
                                 QByteArrayLiteral("surface"), window))
                           : nullptr;
    if (!surface || (m_inhibitor && surface == m_surface))
        return;
    release();
    m_inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(m_manager, surface);
    m_surface = surface;
    wl_display_flush(m_display);
}

void WaylandIdleInhibitor::release()
{
    if (!m_inhibitor)
        return;
    zwp_idle_inhibitor_v1_destroy(m_inhibitor);
    m_inhibitor = nullptr;
    m_surface = nullptr;
    wl_display_flush(m_display);
}
