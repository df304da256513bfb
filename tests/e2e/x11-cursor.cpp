// Prints what the X server draws as the pointer on the display in DISPLAY: "blank" when every
// pixel of the cursor image is transparent, else "visible WxH".
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11-cursor: cannot open the display\n");
        return 2;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "x11-cursor: no XFIXES extension\n");
        XCloseDisplay(display);
        return 2;
    }
    XFixesCursorImage *image = XFixesGetCursorImage(display);
    if (!image) {
        std::fprintf(stderr, "x11-cursor: no cursor image\n");
        XCloseDisplay(display);
        return 2;
    }
    bool blank = true;
    for (int i = 0; i < image->width * image->height; ++i)
        if ((image->pixels[i] >> 24) & 0xFF)
            blank = false;
    if (blank)
        std::printf("blank\n");
    else
        std::printf("visible %dx%d\n", image->width, image->height);
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
