// libwayland-client's log as details: the library, loaded here by the name
// SDL links it by (so both hold the one copy in the process), gets a log
// handler of ours. The library stays loaded, and the handler with it.
#include "platform/display_messages.h"

#include <dlfcn.h>
#include <cstdarg>
#include <cstdio>
#include "platform/details.h"

namespace {

void detail_line(const char* format, va_list args) {
    if (!details_shown()) return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    print_detail("wayland: %s", line);
}

using LogHandler = void (*)(const char* format, va_list args);
using SetLogHandler = void (*)(LogHandler);

}  // namespace

void route_display_system_messages() {
    static const bool routed = [] {
        void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!wayland) return false;
        auto set = reinterpret_cast<SetLogHandler>(dlsym(wayland, "wl_log_set_handler_client"));
        if (!set) return false;
        set(detail_line);
        return true;
    }();
    (void)routed;
}
