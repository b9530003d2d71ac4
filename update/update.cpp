#include "update/update.h"

UpdateHandle make_update_handle() { return std::make_shared<UpdateShared>(); }

void spawn_update_check(const UpdateHandle& handle) {
    std::lock_guard<std::mutex> guard(handle->lock);
    handle->state = UpdateState{UPDATE_CURRENT, ""};
}

UpdateState poll_update_check(const UpdateHandle& handle) {
    std::lock_guard<std::mutex> guard(handle->lock);
    return handle->state;
}

void refresh_update_check(const UpdateHandle& handle) {
    UpdateState s = poll_update_check(handle);
    if (s.phase == UPDATE_CURRENT || s.phase == UPDATE_FAILED) spawn_update_check(handle);
}

void spawn_update_install(const UpdateHandle& handle) {
    std::lock_guard<std::mutex> guard(handle->lock);
    handle->state = UpdateState{UPDATE_FAILED, "Can't reach the update server."};
}

bool relaunch_game() { return false; }
