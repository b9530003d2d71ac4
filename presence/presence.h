// Discord presence: one background thread, "discord-presence", publishes the
// game's Rich Presence activity through the local Discord client's IPC
// endpoint, refreshes it, reconnects while Discord is away and clears it when
// told to stop. Nothing of it reaches the player; failures are silent.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "presence/signal_channel.h"

// The number under which the game is registered with Discord, as text.
constexpr const char* DISCORD_APPLICATION_ID = "1318467102589358120";

struct PresenceSettings {
    std::string client_id = DISCORD_APPLICATION_ID;
    // Endpoints tried in order; empty: discord_ipc_endpoints(), searched anew
    // at each attempt. Tests name endpoints of their own here.
    std::vector<std::string> endpoints;
    double refresh_seconds = 30;  // between two publications of the activity
    double retry_seconds = 5;     // between two connection attempts
    int reply_timeout_ms = 5000;  // a reply that takes longer is a failed read
};

// The places the Discord client listens at: discord-ipc-0 to discord-ipc-9 in
// that order, each at every place the system's clients use (on Linux also the
// Flatpak and Snap sub-folders).
std::vector<std::string> discord_ipc_endpoints();

// The thread body. Publishes the activity with `start_unix_seconds` (whole
// seconds since 1970-01-01 UTC) as its start until a message arrives on
// `stop` or its sending end is dropped, then clears the activity when
// connected, sends one acknowledgement and returns.
void run_presence(SignalReceiver stop, SignalSender acknowledge, int64_t start_unix_seconds,
                  const PresenceSettings& settings = {});

struct PresenceLink;  // the thread and the loop's ends of its two channels

struct PresenceHandle {
    std::shared_ptr<PresenceLink> link;
};

// Starts the "discord-presence" thread; none when it could not start.
std::optional<PresenceHandle> start_presence(int64_t start_unix_seconds, const PresenceSettings& settings = {});

// Sends the stop message and waits at most `timeout` seconds for the
// acknowledgement; true when it came. Either way the handle is spent: a thread
// that did not answer in time finishes on its own.
bool stop_presence(PresenceHandle& handle, double timeout);
