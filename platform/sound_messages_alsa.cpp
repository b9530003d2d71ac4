// ALSA's error lines sent nowhere: its library, loaded here by the name SDL
// loads it by (so both hold the one copy in the process), gets a handler
// that drops them. The library stays loaded, and the handler with it.
#include "platform/sound_messages.h"

#include <dlfcn.h>

namespace {

void drop_line(const char*, int, const char*, int, const char*, ...) {}

using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler);

}  // namespace

void quiet_sound_system_errors() {
    static const bool quieted = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set && set(drop_line) == 0;
    }();
    (void)quieted;
}
