/*
 * Every 100 ms, polls a kiosk window and the program's own visible dialogs on the X server through
 * XCB. It undoes iconifying, hiding, shading, unmapping and moves to a single desktop, and takes
 * the keyboard back when focus stays elsewhere. The X11 helper borrows Qt's XCB connection, caches
 * atoms, reads 32-bit properties and sends EWMH client messages to the root. check() first repairs
 * each window's state, then picks the keyboard target and forces focus only after two failing
 * checks in a row. Without XCB, the timer is never started.
 */
#include "display/x11windowkeeper.h"

#include "chrome/windowactivator.h"

#include <QApplication>
#include <QHash>
#include <QTimer>
#include <QWidget>

#ifdef RD_HAVE_XCB
#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>
#endif

#ifdef RD_HAVE_XCB
namespace {

// XCB replies are allocated with malloc, so std::free releases them when the Reply goes out of
// scope.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> owned(T *reply)
{
    return Reply<T>(reply, &std::free);
}

constexpr uint32_t AllDesktops = 0xFFFFFFFF;
constexpr uint32_t IconicState = 3;
constexpr long NetWmStateRemove = 0;
constexpr long NetWmStateAdd = 1;
constexpr uint32_t SourcePager = 2; // EWMH: a request on the user's behalf, always honoured

class X11
{
public:
    X11()
    {
        // Qt's own connection is borrowed rather than a new one opened, and the root is the first
        // screen's.
        if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
            m_c = x11->connection();
        if (!m_c)
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }

    bool isValid() const { return m_c != nullptr; }
    xcb_connection_t *connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    // Atoms never change while the server runs: each name is asked once.
    xcb_atom_t atom(const char *name)
    {
        // Static, so the cache outlives each X11 object built per check. A failed lookup (NONE) is
        // not cached and is asked again next time.
        static QHash<QByteArray, xcb_atom_t> known;
        const QByteArray key(name);
        if (const auto found = known.constFind(key); found != known.cend())
            return *found;
        auto reply = owned(xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(key.size()), name), nullptr));
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        if (atom != XCB_ATOM_NONE)
            known.insert(key, atom);
        return atom;
    }

    // Asks for at most 64 32-bit values. Anything missing, or not in format 32, reads as empty.
    std::vector<uint32_t> cardinals(xcb_window_t window, xcb_atom_t property)
    {
        auto reply = owned(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, hence the division by 4.
        return std::vector<uint32_t>(values,
                                     values + xcb_get_property_value_length(reply.get()) / 4);
    }

    // A window manager counts as present when the root carries _NET_SUPPORTING_WM_CHECK.
    bool hasWindowManager() { return !cardinals(m_root, atom("_NET_SUPPORTING_WM_CHECK")).empty(); }

    void clientMessage(xcb_window_t window, const char *type, std::vector<uint32_t> data)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(type);
        // EWMH client messages carry five 32-bit words; unused ones are padded with zeros.
        data.resize(5, 0);
        for (int i = 0; i < 5; ++i)
            event.data.data32[i] = data[std::size_t(i)];
        // Sent to the root with the substructure masks, where a window manager listens for such
        // requests.
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

bool contains(const std::vector<uint32_t> &values, uint32_t value)
{
    for (const uint32_t v : values)
        if (v == value)
            return true;
    return false;
}

} // namespace
#endif

X11WindowKeeper::X11WindowKeeper(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("X11WindowKeeper"));
    if (!isAvailable())
        return;
    // Started only where X11 is available; elsewhere check() is never called by the timer.
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &X11WindowKeeper::check);
    m_timer->start();
}

X11WindowKeeper::~X11WindowKeeper() = default;

bool X11WindowKeeper::isAvailable()
{
#ifdef RD_HAVE_XCB
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           qApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr;
#else
    return false;
#endif
}

void X11WindowKeeper::check()
{
#ifdef RD_HAVE_XCB
    if (!m_window || !m_window->isVisible() || !m_window->windowHandle())
        return;
    // A fresh helper is built on each check; the atom cache above keeps this cheap.
    X11 x;
    if (!x.isValid())
        return;
    xcb_connection_t *c = x.connection();
    const bool managed = x.hasWindowManager();

    // The screen first, then the dialogs over it.
    QList<QWidget *> windows{m_window};
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget != m_window && widget->isVisible() && widget->windowHandle() &&
            WindowActivator::isOurWindow(widget))
            windows.append(widget);

    bool restored = false;
    for (QWidget *widget : windows) {
        const auto id = xcb_window_t(widget->winId());
        auto attributes =
            owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const std::vector<uint32_t> wmState = x.cardinals(id, x.atom("WM_STATE"));
        const bool iconic = !wmState.empty() && wmState.front() == IconicState;
        const std::vector<uint32_t> netState = x.cardinals(id, x.atom("_NET_WM_STATE"));
        if (managed) {
            const std::vector<uint32_t> desktop = x.cardinals(id, x.atom("_NET_WM_DESKTOP"));
            if (!desktop.empty() && desktop.front() != AllDesktops)
                x.clientMessage(id, "_NET_WM_DESKTOP", {AllDesktops, SourcePager});
            if (contains(netState, x.atom("_NET_WM_STATE_SHADED")))
                x.clientMessage(
                    id, "_NET_WM_STATE",
                    {uint32_t(NetWmStateRemove), x.atom("_NET_WM_STATE_SHADED"), 0, SourcePager});
            // Only the main screen is kept above; ABOVE and FULLSCREEN are added in one
            // _NET_WM_STATE request.
            if (widget == m_window && !contains(netState, x.atom("_NET_WM_STATE_ABOVE")))
                x.clientMessage(id, "_NET_WM_STATE",
                                {uint32_t(NetWmStateAdd), x.atom("_NET_WM_STATE_ABOVE"),
                                 x.atom("_NET_WM_STATE_FULLSCREEN"), SourcePager});
        }
        const bool hidden = contains(netState, x.atom("_NET_WM_STATE_HIDDEN"));
        // A window that is mapped, not iconic and not hidden needs nothing more.
        if (viewable && !iconic && !hidden)
            continue;
        restored = true;
        if (managed) {
            const std::vector<uint32_t> showing =
                x.cardinals(x.root(), x.atom("_NET_SHOWING_DESKTOP"));
            // Show-desktop mode would keep a remapped window out of sight, so it is turned off
            // first.
            if (!showing.empty() && showing.front() != 0)
                x.clientMessage(x.root(), "_NET_SHOWING_DESKTOP", {0});
        }
        // Mapping an iconic window asks for it in the normal state (ICCCM 4.1.4); an unmapped one
        // is managed anew.
        xcb_map_window(c, id);
        if (managed)
            x.clientMessage(id, "_NET_ACTIVE_WINDOW", {SourcePager, XCB_CURRENT_TIME, 0});
        // Qt's own minimized flag is cleared as well, so Qt's idea of the state matches the
        // server's.
        if (widget == m_window && (widget->windowState() & Qt::WindowMinimized))
            widget->setWindowState((widget->windowState() & ~Qt::WindowMinimized) |
                                   Qt::WindowFullScreen);
    }

    // The keyboard: the open dialog has it, else the screen; never the root or someone else.
    QWidget *target = QApplication::activeModalWidget();
    if (!target || !target->isVisible() || !target->windowHandle())
        target = windows.size() > 1 ? windows.last() : m_window.data();
    auto focus = owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    bool ours = false;
    for (QWidget *widget : windows)
        ours = ours || (focus && focus->focus == xcb_window_t(widget->winId()));
    // A restored window also counts as a loss. Example: lost, lost gives 1, then 2, and focus is
    // forced; lost, ours resets the count to 0.
    m_keyboardLostChecks = ours && !restored ? 0 : m_keyboardLostChecks + 1;
    // Twice in a row: a window of ours that is just opening takes the keyboard by itself.
    if (m_keyboardLostChecks >= 2) {
        m_keyboardLostChecks = 0;
        const auto id = xcb_window_t(target->winId());
        auto attributes =
            owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
        // A target that is not viewable yet cannot take focus; the queued requests are still
        // flushed.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            xcb_flush(c);
            return;
        }
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        // The screen is raised first, then the target over it, so a dialog stays on top of the
        // screen.
        xcb_configure_window(c, xcb_window_t(m_window->winId()), XCB_CONFIG_WINDOW_STACK_MODE,
                             &above);
        if (target != m_window)
            xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        if (managed)
            x.clientMessage(id, "_NET_ACTIVE_WINDOW", {SourcePager, XCB_CURRENT_TIME, 0});
        // The revert mode PARENT hands focus to the parent if the target goes away, not to
        // nothing.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
#endif
}
