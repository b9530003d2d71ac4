// The window system beneath SDL on X11: the server's own geometry of the
// window, whether a window manager runs, placing the window where none
// does, and reading back the window's picture from the server. Its own
// library (platform/CMakeLists.txt): Xlib's names (Window, Font, Status,
// None...) must not meet the game's in a batch of files.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/window_system.h"

namespace {

struct XWindow {
    Display* display = nullptr;
    Window window = 0;
};

// The X11 display and window of an SDL window, or none under another video driver.
bool x_window_of(void* window, XWindow& out) {
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    out.display = info.info.x11.display;
    out.window = info.info.x11.window;
    return out.display != nullptr && out.window != 0;
}

// A request's error noted rather than ending the process (Xlib's default).
bool g_request_failed = false;
int note_error(Display*, XErrorEvent*) {
    g_request_failed = true;
    return 0;
}

// Component of a pixel under a channel mask, scaled to 0..255.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return uint8_t(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

namespace window_system {

bool window_size(void* window, int& width, int& height) {
    XWindow x;
    if (!x_window_of(window, x)) return false;
    Window root = 0;
    int px = 0, py = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(x.display, x.window, &root, &px, &py, &w, &h, &border, &depth)) return false;
    width = int(w);
    height = int(h);
    return true;
}

bool has_window_manager(void* window) {
    XWindow x;
    if (!x_window_of(window, x)) return true;
    // A window manager of the usual kind names its check window on the root.
    const Atom check = XInternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(x.display, DefaultRootWindow(x.display), check, 0, 1, False,
                                          AnyPropertyType, &type, &format, &count, &after, &data);
    const bool found = status == Success && count > 0;
    if (data) XFree(data);
    return found;
}

bool place_window(void* window, int px, int py, int width, int height) {
    XWindow x;
    if (!x_window_of(window, x) || width < 1 || height < 1) return false;
    XMoveResizeWindow(x.display, x.window, px, py, unsigned(width), unsigned(height));
    XRaiseWindow(x.display, x.window);
    XSync(x.display, False);
    return true;
}

bool read_window_rgba(void* window, std::vector<uint8_t>& rgba, int& width, int& height) {
    XWindow x;
    if (!x_window_of(window, x) || !window_size(window, width, height) || width < 1 || height < 1) return false;
    // Whatever the swaps sent is on the server before it is read.
    XSync(x.display, False);
    g_request_failed = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(note_error);
    XImage* image = XGetImage(x.display, x.window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    XSync(x.display, False);
    XSetErrorHandler(previous);
    if (!image || g_request_failed) {
        if (image) XDestroyImage(image);
        return false;
    }
    rgba.assign(size_t(width) * size_t(height) * 4, 255);
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                       image->green_mask == 0xff00 && image->blue_mask == 0xff && image->byte_order == LSBFirst;
    for (int y = 0; y < height; ++y) {
        uint8_t* out = &rgba[size_t(y) * size_t(width) * 4];
        const auto* row = reinterpret_cast<const uint8_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
        for (int px = 0; px < width; ++px, out += 4) {
            if (plain) {
                out[0] = row[px * 4 + 2];
                out[1] = row[px * 4 + 1];
                out[2] = row[px * 4 + 0];
            } else {
                const unsigned long p = XGetPixel(image, px, y);
                out[0] = channel(p, image->red_mask);
                out[1] = channel(p, image->green_mask);
                out[2] = channel(p, image->blue_mask);
            }
        }
    }
    XDestroyImage(image);
    return true;
}

}  // namespace window_system
