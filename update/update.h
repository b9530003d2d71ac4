// Self-update as the game loop and the title screen see it: a shared,
// lock-protected state that the version check and the installer write.
//
// Not built yet: a check ends at once in state 1 (up to date or failed)
// without a thread or any network traffic.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

enum UpdatePhase : uint8_t {
    UPDATE_UNKNOWN = 0,     // no result yet
    UPDATE_CURRENT = 1,     // up to date, or the check failed
    UPDATE_AVAILABLE = 2,   // a newer version, with its version text
    UPDATE_DOWNLOADING = 3,
    UPDATE_INSTALLED = 4,
    UPDATE_FAILED = 5,      // install failed, with its message
};

struct UpdateState {
    uint8_t phase = UPDATE_UNKNOWN;
    std::string text;  // the version (phase 2) or the failure message (phase 5)
};

struct UpdateShared {
    std::mutex lock;
    UpdateState state;
};
using UpdateHandle = std::shared_ptr<UpdateShared>;

UpdateHandle make_update_handle();
void spawn_update_check(const UpdateHandle& handle);
UpdateState poll_update_check(const UpdateHandle& handle);
void refresh_update_check(const UpdateHandle& handle);
void spawn_update_install(const UpdateHandle& handle);
bool relaunch_game();
