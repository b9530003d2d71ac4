// The clocks through the standard library, the same on every system.
#include "platform/clock.h"

#include <chrono>

double monotonic_seconds() {
    using namespace std::chrono;
    // Set once, by the first call, so readings start near zero; C++ makes this initialisation safe
    // between threads.
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

uint64_t wall_clock_seconds() {
    using namespace std::chrono;
    // The cast drops the fraction of a second: 1.9 becomes 1.
    return uint64_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

uint64_t wall_clock_milliseconds() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
