// The window system beneath SDL where it is not X11: SDL's view holds.
#include "platform/window_system.h"

namespace window_system {

bool window_size(void*, int&, int&) { return false; }
bool has_window_manager(void*) { return true; }
bool place_window(void*, int, int, int, int) { return false; }
bool read_window_rgba(void*, std::vector<uint8_t>&, int&, int&) { return false; }

}  // namespace window_system
