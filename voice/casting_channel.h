// An unbounded channel between voice casting's threads: session numbers from
// the game loop to the driver thread, the child's lines back. Sending never
// waits. Either end may close it: a closed channel refuses sends, and a
// receiver sees it closed once nothing is left waiting.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
struct CastingChannel {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<T> waiting;
    bool closed = false;
};

template <typename T>
using CastingChannelHandle = std::shared_ptr<CastingChannel<T>>;

template <typename T>
CastingChannelHandle<T> make_casting_channel() {
    return std::make_shared<CastingChannel<T>>();
}

// False when the channel is closed.
template <typename T>
bool send_to_channel(CastingChannel<T>& channel, T value) {
    std::lock_guard<std::mutex> guard(channel.lock);
    if (channel.closed) return false;
    channel.waiting.push_back(std::move(value));
    channel.arrived.notify_one();
    return true;
}

// The oldest waiting value, without waiting for one.
template <typename T>
std::optional<T> try_receive_from_channel(CastingChannel<T>& channel) {
    std::lock_guard<std::mutex> guard(channel.lock);
    if (channel.waiting.empty()) return std::nullopt;
    T value = std::move(channel.waiting.front());
    channel.waiting.pop_front();
    return value;
}

// Waits for the next value; empty once the channel is closed and drained.
template <typename T>
std::optional<T> receive_from_channel(CastingChannel<T>& channel) {
    std::unique_lock<std::mutex> guard(channel.lock);
    channel.arrived.wait(guard, [&] { return !channel.waiting.empty() || channel.closed; });
    if (channel.waiting.empty()) return std::nullopt;
    T value = std::move(channel.waiting.front());
    channel.waiting.pop_front();
    return value;
}

template <typename T>
void close_channel(CastingChannel<T>& channel) {
    std::lock_guard<std::mutex> guard(channel.lock);
    channel.closed = true;
    channel.arrived.notify_all();
}

// One end of a channel held by a record: closes the channel when dropped.
template <typename T>
class ChannelEnd {
public:
    ChannelEnd() = default;
    explicit ChannelEnd(CastingChannelHandle<T> channel) : channel_(std::move(channel)) {}
    ChannelEnd(ChannelEnd&& other) noexcept = default;
    ChannelEnd& operator=(ChannelEnd&& other) noexcept {
        if (this != &other) {
            close();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    ~ChannelEnd() { close(); }

    CastingChannel<T>* get() const { return channel_.get(); }

private:
    void close() {
        if (channel_) close_channel(*channel_);
        channel_.reset();
    }
    CastingChannelHandle<T> channel_;
};
