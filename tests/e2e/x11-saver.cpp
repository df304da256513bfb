// The X server's screen saver and DPMS as the display in DISPLAY has them:
//   x11-saver         prints "saver on|off|disabled idle MS dpms enabled|disabled|none"
//   x11-saver arm     a screen saver after 1 s without input, DPMS on, then prints as above
#include <xcb/dpms.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A request of an extension the server lacks closes the connection: ask first.
bool hasExtension(xcb_connection_t *c, xcb_extension_t *extension)
{
    const xcb_query_extension_reply_t *data = xcb_get_extension_data(c, extension);
    return data && data->present;
}

const char *dpmsState(xcb_connection_t *c)
{
    if (!hasExtension(c, &xcb_dpms_id))
        return "none";
    auto *capable = xcb_dpms_capable_reply(c, xcb_dpms_capable(c), nullptr);
    const bool can = capable && capable->capable;
    std::free(capable);
    if (!can)
        return "none";
    auto *info = xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr);
    const bool on = info && info->state;
    std::free(info);
    return on ? "enabled" : "disabled";
}

} // namespace

int main(int argc, char **argv)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x11-saver: cannot open the display\n");
        return 2;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (argc > 1 && std::strcmp(argv[1], "arm") == 0) {
        xcb_set_screen_saver(c, 1, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_ALLOWED);
        if (hasExtension(c, &xcb_dpms_id))
            xcb_dpms_enable(c);
        // A round trip: both are done before the query below.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    auto *info =
        xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, screen->root), nullptr);
    if (!info) {
        std::fprintf(stderr, "x11-saver: no MIT-SCREEN-SAVER extension\n");
        xcb_disconnect(c);
        return 2;
    }
    const char *state = info->state == XCB_SCREENSAVER_STATE_ON    ? "on"
                        : info->state == XCB_SCREENSAVER_STATE_OFF ? "off"
                                                                   : "disabled";
    std::printf("saver %s idle %u dpms %s\n", state, unsigned(info->ms_since_user_input),
                dpmsState(c));
    std::free(info);
    xcb_disconnect(c);
    return 0;
}
