#include "presence/presence.h"
#include <iterator>
#include <system_error>
#include "platform/local_ipc.h"
#include "platform/worker_thread.h"
#include "presence/ipc_frame.h"
#include "presence/payloads.h"

struct PresenceLink {
    SignalSender stop;
    SignalReceiver acknowledge;
    WorkerThread thread;  // dropped without waiting: a thread still running ends by
                          // itself once the stop channel (closed right after) is seen
};

namespace {

// Sub-folders of a runtime folder where sandboxed Discord clients (Flatpak,
// Snap) listen.
constexpr const char* DISCORD_SUB_FOLDERS[] = {"app/com.discordapp.Discord", "snap.discord"};
constexpr int DISCORD_PIPE_COUNT = 10;  // discord-ipc-0 .. discord-ipc-9

bool open_first(const std::vector<std::string>& endpoints, LocalIpcStream& out) {
    for (const std::string& path : endpoints)
        if (open_local_ipc(path, out)) return true;
    return false;
}

// Steps 1 and 2 of a connection: open an endpoint and shake hands.
bool connect_discord(const PresenceSettings& settings, LocalIpcStream& pipe) {
    bool opened = settings.endpoints.empty() ? open_first(discord_ipc_endpoints(), pipe)
                                             : open_first(settings.endpoints, pipe);
    return opened && send_ipc_frame(pipe, IPC_HANDSHAKE, handshake_payload(settings.client_id)) &&
           skip_ipc_frame(pipe, settings.reply_timeout_ms);
}

}  // namespace

std::vector<std::string> discord_ipc_endpoints() {
    // Built on each call: a thread left running at exit must not read a
    // global that is being destroyed.
    const std::vector<std::string> sub_folders(std::begin(DISCORD_SUB_FOLDERS), std::end(DISCORD_SUB_FOLDERS));
    std::vector<std::string> out;
    for (int n = 0; n < DISCORD_PIPE_COUNT; ++n) {
        auto places = local_ipc_endpoints("discord-ipc-" + std::to_string(n), sub_folders);
        out.insert(out.end(), places.begin(), places.end());
    }
    return out;
}

void run_presence(SignalReceiver stop, SignalSender acknowledge, int64_t start_unix_seconds,
                  const PresenceSettings& settings) {
    // Without a random source there are no nonces: stay disconnected.
    const bool can_publish = init_nonce_source();
    const int64_t pid = current_process_id();
    for (;;) {
        LocalIpcStream pipe;
        if (can_publish && connect_discord(settings, pipe)) {
            // Connected: publish, then wait for the refresh or the stop.
            for (;;) {
                if (!send_ipc_frame(pipe, IPC_COMMAND, set_activity_payload(pid, start_unix_seconds, new_nonce())) ||
                    !skip_ipc_frame(pipe, settings.reply_timeout_ms))
                    break;  // Discord went away: reconnect
                if (stop.wait_for(settings.refresh_seconds) == SignalWait::TimedOut) continue;
                // Stopped (or the loop's end of the channel is gone): clear and close.
                if (send_ipc_frame(pipe, IPC_COMMAND, clear_activity_payload(pid, new_nonce())))
                    skip_ipc_frame(pipe, settings.reply_timeout_ms);
                send_ipc_frame(pipe, IPC_CLOSE, CLOSE_PAYLOAD);
                acknowledge.send();
                close_local_ipc(pipe);
                return;
            }
        }
        // Not connected: retry later unless stopped meanwhile.
        close_local_ipc(pipe);
        if (stop.wait_for(settings.retry_seconds) != SignalWait::TimedOut) {
            acknowledge.send();
            return;
        }
    }
}

std::optional<PresenceHandle> start_presence(int64_t start_unix_seconds, const PresenceSettings& settings) {
    SignalChannelEnds stop = make_signal_channel();
    SignalChannelEnds acknowledge = make_signal_channel();
    std::shared_ptr<PresenceLink> link(
        new PresenceLink{std::move(stop.sender), std::move(acknowledge.receiver), WorkerThread{}});
    auto receiver = std::make_shared<SignalReceiver>(std::move(stop.receiver));
    auto sender = std::make_shared<SignalSender>(std::move(acknowledge.sender));
    link->thread = start_worker_thread("discord-presence", [receiver, sender, start_unix_seconds, settings] {
        run_presence(std::move(*receiver), std::move(*sender), start_unix_seconds, settings);
    });
    if (!worker_thread_started(link->thread)) return std::nullopt;
    return PresenceHandle{std::move(link)};
}

bool stop_presence(PresenceHandle& handle, double timeout) {
    if (!handle.link) return false;
    PresenceLink& link = *handle.link;
    link.stop.send();
    bool acknowledged = link.acknowledge.wait_for(timeout) == SignalWait::Message;
    // Once it has acknowledged the thread only closes the pipe: join it.
    if (acknowledged) join_worker_thread(link.thread);
    handle.link.reset();
    return acknowledged;
}
