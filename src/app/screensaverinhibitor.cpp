/*
 * Keeps the display awake while the kiosk runs, and ends the event loop on SIGTERM, SIGINT or
 * SIGHUP. The constructor sets up the signals, suspends the X server's screensaver and DPMS on
 * xcb, makes the Wayland idle inhibitor when built with it, then asks the Windows execution state
 * or the desktop's D-Bus screensaver service; the destructor undoes these in reverse order. Signal
 * handling uses one socket pair held in a file global, so only the first instance installs it.
 */
#include "app/screensaverinhibitor.h"

#include <QCoreApplication>

#ifdef RD_HAVE_WAYLAND_IDLE_INHIBIT
#include "app/waylandidleinhibitor.h"
#endif

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef RD_HAVE_XCB
#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <xcb/dpms.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#elif defined(RD_HAVE_DBUS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {

#ifdef Q_OS_UNIX
// A signal handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    // One byte of any value is enough, since the reader only waits for readability; a failed write
    // is ignored.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
#endif

#ifdef RD_HAVE_XCB
// A request of an extension the server lacks closes the connection, Qt's own here: ask first.
bool hasExtension(xcb_connection_t *c, xcb_extension_t *extension)
{
    const xcb_query_extension_reply_t *data = xcb_get_extension_data(c, extension);
    return data && data->present;
}

xcb_connection_t *x11Connection()
{
    // Only on the xcb platform is there an X connection to borrow; elsewhere every X11 step does
    // nothing.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
#endif

#if !defined(Q_OS_WIN) && defined(RD_HAVE_DBUS)
const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");
#endif

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QWidget *screen, QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ScreenSaverInhibitor"));
    quitOnTerminationSignals();
    suspendX11();
#ifdef RD_HAVE_WAYLAND_IDLE_INHIBIT
    m_wayland = new WaylandIdleInhibitor(screen, this);
#else
    Q_UNUSED(screen);
#endif
    inhibit();
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    release();
    resumeX11();
    restoreTerminationSignals();
}

bool ScreenSaverInhibitor::isHoldingWayland() const
{
#ifdef RD_HAVE_WAYLAND_IDLE_INHIBIT
    return m_wayland && m_wayland->isInhibiting();
#else
    return false;
#endif
}

void ScreenSaverInhibitor::quitOnTerminationSignals()
{
#ifdef Q_OS_UNIX
    // A socket pair already open means the handlers are installed; when socketpair fails, the
    // signals keep their default behaviour.
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    // Runs in the event loop; reading the byte empties the socket before the loop is ended.
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        // Not quit(): that asks every window to close first, and the kiosk refuses.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by one of these signals resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (const int signal : TerminationSignals)
        sigaction(signal, &action, nullptr);
#endif
}

void ScreenSaverInhibitor::restoreTerminationSignals()
{
#ifdef Q_OS_UNIX
    if (signalPipe[0] < 0)
        return;
    // Default behaviour comes back before the sockets close, so a late signal cannot write into a
    // closed descriptor.
    for (const int signal : TerminationSignals)
        std::signal(signal, SIG_DFL);
    // The notifier is removed before its descriptor is closed.
    qDeleteAll(findChildren<QSocketNotifier *>());
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
#endif
}

// A bare X server has nobody to ask: the program tells the server itself.
void ScreenSaverInhibitor::suspendX11()
{
#ifdef RD_HAVE_XCB
    xcb_connection_t *c = x11Connection();
    if (!c || !hasExtension(c, &xcb_screensaver_id))
        return;
    // Suspend on; recorded so resumeX11 turns it off again.
    xcb_screensaver_suspend(c, 1);
    m_x11Suspended = true;
    // Without DPMS only the suspend needs sending.
    if (!hasExtension(c, &xcb_dpms_id)) {
        xcb_flush(c);
        return;
    }
    auto *capable = xcb_dpms_capable_reply(c, xcb_dpms_capable(c), nullptr);
    if (capable && capable->capable) {
        auto *info = xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr);
        // DPMS is turned back on later only if it was on before.
        m_dpmsWasEnabled = info && info->state;
        if (m_dpmsWasEnabled)
            xcb_dpms_disable(c);
        // xcb replies are allocated for the caller; std::free releases them, null included.
        std::free(info);
    }
    std::free(capable);
    // The requests wait in xcb's buffer until flushed.
    xcb_flush(c);
#endif
}

void ScreenSaverInhibitor::resumeX11()
{
#ifdef RD_HAVE_XCB
    if (!m_x11Suspended)
        return;
    m_x11Suspended = false;
    // The flag is cleared either way; when no X connection is found now, nothing is sent.
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    xcb_screensaver_suspend(c, 0);
    if (m_dpmsWasEnabled)
        xcb_dpms_enable(c);
    xcb_flush(c);
#endif
}

void ScreenSaverInhibitor::inhibit()
{
#ifdef Q_OS_WIN
    // ES_CONTINUOUS keeps the display-required state in force until it is changed again; a zero
    // return means the call failed.
    m_inhibiting = SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED) != 0;
#elif defined(RD_HAVE_DBUS)
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus or the screensaver service nothing is inhibited, and release has
    // nothing to undo.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(Service).value())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Inhibit"));
    // Inhibit takes the application name and a reason, and answers with a cookie.
    call << QCoreApplication::applicationName()
         << QStringLiteral("Results display kiosk: the screen stays on");
    // Asynchronous: a desktop that is slow to answer never holds up the screen.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                const QDBusPendingReply<unsigned> reply = *finished;
                if (!reply.isError()) {
                    // m_inhibiting turns true only when the answer arrives, so a release before
                    // then sends no UnInhibit.
                    m_cookie = reply.value();
                    m_inhibiting = true;
                }
                finished->deleteLater();
            });
#endif
}

void ScreenSaverInhibitor::release()
{
    if (!m_inhibiting)
        return;
    m_inhibiting = false;
#ifdef Q_OS_WIN
    SetThreadExecutionState(ES_CONTINUOUS);
#elif defined(RD_HAVE_DBUS)
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("UnInhibit"));
    // The cookie names which inhibition to lift; the call is sent without waiting for an answer.
    call << m_cookie;
    QDBusConnection::sessionBus().send(call);
#endif
}
