// A stand-in for the Discord client: listens on a Unix socket in a temporary
// folder, records every frame it receives and answers the way it is told.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "platform/local_ipc.h"

using Clock = std::chrono::steady_clock;

// A fresh folder under the system's temporary folder, removed at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder();
    ~TempFolder();
};

struct ReceivedFrame {
    int connection = 0;         // 0 for the first connection accepted, then 1, ...
    uint32_t opcode = 0;
    std::string payload;
    Clock::time_point at;
};

// How the fake answers a frame.
enum class FakeReply : uint8_t {
    Normal,     // a small JSON reply frame
    Huge,       // a header that claims a 4 GiB payload, and nothing after it
    Silent,     // no answer at all
    HangUp,     // closes the connection instead of answering
};

class FakeDiscord {
public:
    // Listens at `path` (its folder is created). `reply` chooses the answer
    // to each frame; by default every frame gets a normal reply.
    explicit FakeDiscord(const std::filesystem::path& path,
                         std::function<FakeReply(const ReceivedFrame&)> reply = nullptr);
    ~FakeDiscord();

    bool listening() const { return listening_; }
    std::vector<ReceivedFrame> frames() const;
    int connections() const { return connections_; }
    // Connections whose end the fake saw (the client closed them, or it hung up).
    std::vector<Clock::time_point> ended() const;

    // Polls `done` every 10 ms for up to `seconds`; true once it holds.
    bool wait_until(const std::function<bool()>& done, double seconds) const;
    // Waits for the n-th (1-based) frame with this opcode; true when it came.
    bool wait_for_frames(uint32_t opcode, size_t count, double seconds) const;
    std::vector<ReceivedFrame> frames_with(uint32_t opcode) const;

private:
    void serve();
    void serve_connection(LocalIpcStream& stream, int connection);

    LocalIpcListener listener_;
    std::function<FakeReply(const ReceivedFrame&)> reply_;
    std::atomic<bool> running_{true};
    std::atomic<bool> listening_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<ReceivedFrame> frames_;
    std::vector<Clock::time_point> ended_;
    std::thread thread_;
};
