// rd-xlatency: from Enter to the frame reaching the X server. Finds the results display's
// window by its process id, types each code with XTest as xdotool does, and times from sending
// Enter to the first damage of the window after it (the first frame) and to the last damage
// before the window stays still for a while (the settled frame). rd-bench starts it under Xvfb
// with the real program; plain Xlib, no Qt, so that nothing of the program's toolkit is in the
// way.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::int64_t now()
{
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return std::int64_t(at.tv_sec) * 1000000000 + at.tv_nsec;
}

struct Options
{
    long pid = 0;
    std::string codesPath;
    int warmUp = 20;
    int quietMs = 20;
    int timeoutMs = 2000;
    int windowTimeoutMs = 60000;
    XRectangle ignore{0, 0, 0, 0}; // damage wholly inside is not the lookup's (the clock)
    int learnIgnoreMs = 0;         // instead: the box of what changes while nobody types
};

struct Session
{
    Display *display = nullptr;
    Window window = 0;
    int damageEvent = 0;
    XRectangle ignore{0, 0, 0, 0};
};

long windowPid(Display *display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && items == 1)
            pid = long(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// The program's largest viewable top-level window.
Window findWindow(Display *display, long pid)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    Window best = 0;
    long bestArea = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable || windowPid(display, children[i]) != pid)
            continue;
        const long area = long(attributes.width) * attributes.height;
        if (area > bestArea) {
            best = children[i];
            bestArea = area;
        }
    }
    if (children)
        XFree(children);
    return best;
}

bool inside(const XRectangle &area, const XRectangle &box)
{
    return box.width > 0 && area.x >= box.x && area.y >= box.y &&
           area.x + area.width <= box.x + box.width && area.y + area.height <= box.y + box.height;
}

// Waits up to timeoutMs for the window's next damage that is not in the ignored box; returns
// its arrival time, or 0.
std::int64_t nextDamage(Session &session, int timeoutMs)
{
    const std::int64_t deadline = now() + std::int64_t(timeoutMs) * 1000000;
    for (;;) {
        while (XPending(session.display) > 0) {
            XEvent event;
            XNextEvent(session.display, &event);
            if (event.type != session.damageEvent + XDamageNotify)
                continue;
            const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
            if (damage.drawable == session.window && !inside(damage.area, session.ignore))
                return now();
        }
        const std::int64_t left = deadline - now();
        if (left <= 0)
            return 0;
        pollfd fd{ConnectionNumber(session.display), POLLIN, 0};
        poll(&fd, 1, int((left + 999999) / 1000000));
        // Reads what arrived into Xlib's queue.
        if (fd.revents & POLLIN)
            XEventsQueued(session.display, QueuedAfterReading);
    }
}

// The box around every damage of the window during ms while nobody types: the clock's ticks.
// Empty when nothing changed.
XRectangle damageBox(Session &session, int ms)
{
    const std::int64_t deadline = now() + std::int64_t(ms) * 1000000;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (;;) {
        while (XPending(session.display) > 0) {
            XEvent event;
            XNextEvent(session.display, &event);
            if (event.type != session.damageEvent + XDamageNotify)
                continue;
            const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
            if (damage.drawable != session.window)
                continue;
            const XRectangle &area = damage.area;
            left = any ? std::min(left, int(area.x)) : area.x;
            top = any ? std::min(top, int(area.y)) : area.y;
            right = any ? std::max(right, area.x + area.width) : area.x + area.width;
            bottom = any ? std::max(bottom, area.y + area.height) : area.y + area.height;
            any = true;
        }
        const std::int64_t rest = deadline - now();
        if (rest <= 0)
            break;
        pollfd fd{ConnectionNumber(session.display), POLLIN, 0};
        poll(&fd, 1, int((rest + 999999) / 1000000));
        if (fd.revents & POLLIN)
            XEventsQueued(session.display, QueuedAfterReading);
    }
    if (!any)
        return {0, 0, 0, 0};
    return {short(left), short(top), (unsigned short)(right - left),
            (unsigned short)(bottom - top)};
}

// Learns the clock's box: what changes while nobody types, when that is a small part of the
// window (the start-up's own frames are not). Fails after a few tries.
bool learnIgnore(Session &session, int ms)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(session.display, session.window, &attributes);
    const long window = long(attributes.width) * attributes.height;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const XRectangle box = damageBox(session, ms);
        if (box.width == 0) {
            std::printf("ignored=none\n");
            return true;
        }
        if (long(box.width) * box.height * 20 < window) {
            session.ignore = box;
            std::printf("ignored=%d,%d,%d,%d\n", box.x, box.y, box.width, box.height);
            return true;
        }
    }
    std::fprintf(stderr, "rd-xlatency: no small box of what changes while nobody types\n");
    return false;
}

// Takes in damage until the window has been still for quietMs; the time of the last damage.
std::int64_t settle(Session &session, int quietMs, std::int64_t last)
{
    for (;;) {
        const std::int64_t next = nextDamage(session, quietMs);
        if (next == 0)
            return last;
        last = next;
    }
}

KeyCode keyCodeOf(Display *display, KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0) {
        std::fprintf(stderr, "rd-xlatency: no key for keysym %lx\n", symbol);
        std::exit(2);
    }
    return code;
}

void tap(Display *display, KeyCode code)
{
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
}

void typeText(Display *display, const std::string &text)
{
    for (const char c : text) {
        const char name[2] = {c, 0};
        tap(display, keyCodeOf(display, XStringToKeysym(name)));
    }
}

struct Lookup
{
    std::int64_t first = 0; // ns from Enter; 0: no frame within the timeout
    std::int64_t settled = 0;
};

Lookup lookUp(Session &session, const std::string &code, const Options &options)
{
    typeText(session.display, code);
    XSync(session.display, False);
    // Whatever the digits or the previous lookup still cause is not this lookup's.
    settle(session, options.quietMs, 0);
    static const KeyCode enter = keyCodeOf(session.display, XK_Return);
    const std::int64_t sent = now();
    tap(session.display, enter);
    XFlush(session.display);
    Lookup lookup;
    const std::int64_t first = nextDamage(session, options.timeoutMs);
    if (first == 0)
        return lookup;
    lookup.first = first - sent;
    lookup.settled = settle(session, options.quietMs, first) - sent;
    return lookup;
}

double percentile(std::vector<std::int64_t> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return double(values[std::clamp<std::size_t>(rank, 1, values.size()) - 1]) / 1000.0;
}

void usage()
{
    std::fprintf(stderr, "usage: rd-xlatency --pid PID --codes FILE [--warm-up N] [--quiet-ms N] "
                         "[--timeout-ms N] [--ignore X,Y,W,H | --learn-ignore MS]\n");
    std::exit(2);
}

Options parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            usage();
        const char *value = argv[++i];
        if (name == "--pid")
            options.pid = std::atol(value);
        else if (name == "--codes")
            options.codesPath = value;
        else if (name == "--warm-up")
            options.warmUp = std::atoi(value);
        else if (name == "--quiet-ms")
            options.quietMs = std::atoi(value);
        else if (name == "--timeout-ms")
            options.timeoutMs = std::atoi(value);
        else if (name == "--learn-ignore")
            options.learnIgnoreMs = std::atoi(value);
        else if (name == "--ignore") {
            int x = 0, y = 0, w = 0, h = 0;
            if (std::sscanf(value, "%d,%d,%d,%d", &x, &y, &w, &h) != 4)
                usage();
            options.ignore = {short(x), short(y), (unsigned short)(w), (unsigned short)(h)};
        } else
            usage();
    }
    if (options.pid <= 0 || options.codesPath.empty())
        usage();
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    std::vector<std::string> codes;
    {
        std::ifstream file(options.codesPath);
        for (std::string line; std::getline(file, line);)
            if (!line.empty())
                codes.push_back(line);
    }
    if (int(codes.size()) <= options.warmUp) {
        std::fprintf(stderr, "rd-xlatency: fewer codes than warm-up lookups\n");
        return 2;
    }

    Session session;
    session.display = XOpenDisplay(nullptr);
    if (!session.display) {
        std::fprintf(stderr, "rd-xlatency: cannot open the display\n");
        return 2;
    }
    int damageError = 0;
    int xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(session.display, &session.damageEvent, &damageError) ||
        !XTestQueryExtension(session.display, &xtestEvent, &xtestError, &major, &minor)) {
        std::fprintf(stderr, "rd-xlatency: the server lacks DAMAGE or XTEST\n");
        return 2;
    }
    session.ignore = options.ignore;

    const std::int64_t giveUp = now() + std::int64_t(options.windowTimeoutMs) * 1000000;
    while (!(session.window = findWindow(session.display, options.pid))) {
        if (now() > giveUp) {
            std::fprintf(stderr, "rd-xlatency: no window of process %ld\n", options.pid);
            return 1;
        }
        timespec pause{0, 50000000};
        nanosleep(&pause, nullptr);
    }
    // No window manager: give the window the keyboard directly, as xdotool windowfocus does.
    XSetInputFocus(session.display, session.window, RevertToPointerRoot, CurrentTime);
    XDamageCreate(session.display, session.window, XDamageReportRawRectangles);
    XSync(session.display, False);
    settle(session, 300, 0);
    if (options.learnIgnoreMs > 0 && !learnIgnore(session, options.learnIgnoreMs))
        return 1;

    std::vector<std::int64_t> first;
    std::vector<std::int64_t> settled;
    int missed = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Lookup lookup = lookUp(session, codes[i], options);
        if (int(i) < options.warmUp)
            continue;
        if (lookup.first == 0) {
            ++missed;
            continue;
        }
        first.push_back(lookup.first);
        settled.push_back(lookup.settled);
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(session.display, session.window, &attributes);
    std::printf("window=0x%lx\nwindow_size=%dx%d\n", session.window, attributes.width,
                attributes.height);
    std::printf("lookups=%zu\nmissed=%d\n", first.size(), missed);
    std::printf("first_median_us=%.0f\nfirst_p99_us=%.0f\nfirst_max_us=%.0f\n",
                percentile(first, 0.5), percentile(first, 0.99), percentile(first, 1.0));
    std::printf("settled_median_us=%.0f\nsettled_p99_us=%.0f\nsettled_max_us=%.0f\n",
                percentile(settled, 0.5), percentile(settled, 0.99), percentile(settled, 1.0));
    XCloseDisplay(session.display);
    return missed == 0 && !first.empty() ? 0 : 1;
}
