// What the window shell asks of the window system beneath SDL where SDL's
// own view of the window falls short. On X11 a fullscreen that no window
// manager grants leaves the window at the size it was made while SDL
// believes it covers the display; the server's own geometry is the truth.
// Used by the window shell only (sdl_window.cpp). One backend file:
// window_system_x11.cpp on X11 systems, window_system_none.cpp elsewhere.
// The window is an SDL_Window*, kept opaque here.
#pragma once
#include <cstdint>
#include <vector>

namespace window_system {

// The window's size in pixels as the window system has it; false where it
// cannot say (another window system than X11): SDL's own size holds there.
bool window_size(void* window, int& width, int& height);

// Whether a window manager runs that can grant fullscreen (on X11 one that
// announces itself on the root window). True where it cannot be known.
bool has_window_manager(void* window);

// Moves and sizes the window itself (pixels, from the display's top left),
// as a window manager would; false where it cannot.
bool place_window(void* window, int x, int y, int width, int height);

// The window's picture as the display's server holds it: rows from the top,
// RGBA with alpha 255. False where it cannot be read back.
bool read_window_rgba(void* window, std::vector<uint8_t>& rgba, int& width, int& height);

}  // namespace window_system
