/*
 * Drives voice casting's start-up on the calling thread, polling until the status settles or the
 * time limit passes; on a timeout the returned text is the unfinished "Starting" status.
 */
#include "voice/voice_self_test.h"

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "voice/voice_casting.h"

namespace {
constexpr double START_LIMIT = 8.0;                          // seconds
constexpr auto FRAME_WAIT = std::chrono::milliseconds(16);  // about one frame at 60 Hz
}  // namespace

std::string run_voice_self_test() {
    VoiceCastingState state = start_voice_casting();
    double deadline = monotonic_seconds() + START_LIMIT;
    while (state.status.rfind("Starting", 0) == 0 && monotonic_seconds() < deadline) {
        poll_voice_casting(state, false, false, false);
        // Checked again after the poll so that a settled status returns without one more wait.
        if (state.status.rfind("Starting", 0) == 0) std::this_thread::sleep_for(FRAME_WAIT);
    }
    return state.status.empty() ? std::string("Ready") : std::string(state.status);
}
