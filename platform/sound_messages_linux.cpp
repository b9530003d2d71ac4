// The sound libraries' own lines. ALSA's error lines sent nowhere: its
// library, loaded here by the name SDL loads it by (so both hold the one copy
// in the process), gets a handler that drops them. libpulse's log made
// details: it has no handler to give, only a target, so its lines go nowhere
// unless details are shown, and then to standard error as it writes them.
// The libraries stay loaded, and what was set on them with them.
#include "platform/sound_messages.h"

#include <dlfcn.h>
#include "platform/details.h"

namespace {

void drop_line(const char*, int, const char*, int, const char*, ...) {}

using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler);

bool quiet_alsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set && set(drop_line) == 0;
}

// libpulse's log (kept in its libpulsecommon, which dlsym reaches through the
// libpulse handle): a target parsed from its name, set, then freed (the
// library keeps a copy). The target is a pointer only from libpulse 5 on,
// which also brought the parser: without the parser, nothing is set.
struct PulseLogTarget;
using PulseParseTarget = PulseLogTarget* (*)(const char* name);
using PulseSetTarget = void (*)(PulseLogTarget* target);
using PulseFreeTarget = void (*)(PulseLogTarget* target);

bool route_pulse() {
    if (details_shown()) return true;  // its lines stay on standard error
    void* pulse = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!pulse) return false;
    auto parse = reinterpret_cast<PulseParseTarget>(dlsym(pulse, "pa_log_parse_target"));
    auto set = reinterpret_cast<PulseSetTarget>(dlsym(pulse, "pa_log_set_target"));
    auto free_target = reinterpret_cast<PulseFreeTarget>(dlsym(pulse, "pa_log_target_free"));
    if (!parse || !set || !free_target) return false;
    PulseLogTarget* nowhere = parse("null");
    if (!nowhere) return false;
    set(nowhere);
    free_target(nowhere);
    return true;
}

}  // namespace

void quiet_sound_system_errors() {
    static const bool quieted = [] {
        const bool alsa = quiet_alsa();
        const bool pulse = route_pulse();
        return alsa && pulse;
    }();
    (void)quieted;
}
