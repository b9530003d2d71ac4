// Time from the operating system: a monotonic clock for durations and the
// wall clock for dates and fresh seeds. One backend file (clock_chrono.cpp).
#pragma once
#include <cstdint>

// Seconds since an arbitrary start in this process; never goes back.
double monotonic_seconds();

// Time since 1970-01-01 00:00 UTC by the system's wall clock, which the user
// or the network may set back or forward.
uint64_t wall_clock_seconds();
uint64_t wall_clock_milliseconds();
