/*
 * Serves a local IPC endpoint from a background thread, so that a test can watch what a client
 * sends and choose each answer. The constructor opens the listener and starts serve(), which
 * handles one connection at a time: the next is accepted once serve_connection() returns. That
 * thread appends frames and end times under mutex_, and the test reads them as copies.
 */
#include "tests/presence/fake_discord.h"
#include <random>
#include "presence/ipc_frame.h"

TempFolder::TempFolder() {
    std::random_device seed;
    for (;;) {
        path = std::filesystem::temp_directory_path() / ("orvek_ipc_" + std::to_string(seed() % 100000000u));
        // create_directory gives false when the folder is already there, so another number is
        // drawn; other failures throw and end the loop.
        if (std::filesystem::create_directory(path)) break;
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // With an error code a failed removal does not throw, which in a destructor would end the
    // process.
    std::filesystem::remove_all(path, ignored);
}

FakeDiscord::FakeDiscord(const std::filesystem::path& path, std::function<FakeReply(const ReceivedFrame&)> reply)
    : reply_(std::move(reply)) {
    std::filesystem::create_directories(path.parent_path());
    listening_ = listen_local_ipc(path.string(), listener_);
    // Without a listener no thread starts, and the destructor's joinable() check then skips the
    // join.
    if (listening_) thread_ = std::thread([this] { serve(); });
}

FakeDiscord::~FakeDiscord() {
    running_ = false;
    // The join comes before the close because serve() uses listener_ until it returns.
    if (thread_.joinable()) thread_.join();
    close_local_ipc_listener(listener_);
}

std::vector<ReceivedFrame> FakeDiscord::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<Clock::time_point> FakeDiscord::ended() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
}

std::vector<ReceivedFrame> FakeDiscord::frames_with(uint32_t opcode) const {
    std::vector<ReceivedFrame> out;
    for (const ReceivedFrame& f : frames())
        if (f.opcode == opcode) out.push_back(f);
    return out;
}

bool FakeDiscord::wait_until(const std::function<bool()>& done, double seconds) const {
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        // Tested before the deadline, so done runs at least once even with zero seconds; mutex_ is
        // not held here, so done may call frames().
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool FakeDiscord::wait_for_frames(uint32_t opcode, size_t count, double seconds) const {
    return wait_until([&] { return frames_with(opcode).size() >= count; }, seconds);
}

void FakeDiscord::serve() {
    while (running_) {
        LocalIpcStream stream;
        if (!accept_local_ipc(listener_, stream, 20)) continue;
        int connection = connections_++;
        serve_connection(stream, connection);
        close_local_ipc(stream);
    }
}

void FakeDiscord::serve_connection(LocalIpcStream& stream, int connection) {
    auto end = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_.push_back(Clock::now());
    };
    while (running_) {
        if (!wait_local_ipc_readable(stream, 20)) continue;
        ReceivedFrame frame;
        IpcHeader header;
        if (!read_ipc_frame(stream, header, frame.payload, 1000)) {
            end();  // the client closed its end
            return;
        }
        frame.connection = connection;
        frame.opcode = header.opcode;
        frame.at = Clock::now();
        {
            // Recorded before the answer goes out, so a client that has its reply can count on the
            // frame being in frames(). The lock ends with this block, so reply_ can call frames()
            // without a deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(frame);
        }
        if (header.opcode == IPC_CLOSE) continue;  // Discord answers a close by closing; the client does that
        FakeReply reply = reply_ ? reply_(frame) : FakeReply::Normal;
        switch (reply) {
            case FakeReply::Normal: {
                const char* body = header.opcode == IPC_HANDSHAKE ? R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1}})"
                                                                  : R"({"cmd":"SET_ACTIVITY","evt":null,"data":{}})";
                send_ipc_frame(stream, IPC_COMMAND, body);
                break;
            }
            case FakeReply::Huge: {
                // The last four bytes claim a length of 0xFFFFFFFF, 4294967295 bytes; the
                // connection stays open afterwards, so no hang-up tells the client that the
                // payload will not come.
                const unsigned char header_bytes[8] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
                write_local_ipc(stream, header_bytes, sizeof header_bytes);
                break;
            }
            case FakeReply::Silent:
                break;
            case FakeReply::HangUp:
                end();
                return;
        }
    }
}
