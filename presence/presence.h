// Discord presence: a thread that publishes the game's activity.
//
// Not built yet: no thread starts, which the loop treats like a failed start.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

struct PresenceLink;  // the stop and acknowledgement channels

struct PresenceHandle {
    std::shared_ptr<PresenceLink> link;
};

// Starts the "discord-presence" thread; none when it could not start.
std::optional<PresenceHandle> start_presence(int64_t start_unix_seconds);
// Sends the stop message and waits at most `timeout` seconds for the reply.
void stop_presence(PresenceHandle& handle, double timeout);
