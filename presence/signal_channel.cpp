/*
 * Carries counted, empty messages between two ends that share one SignalChannel, so the state
 * lives until both have let go of it. The count and the closed flag change only under the mutex,
 * and the condition variable is notified after it is released. Messages sent before the sender
 * closed are still delivered.
 */
#include "presence/signal_channel.h"
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct SignalChannel {
    std::mutex mutex;
    std::condition_variable arrived;
    uint64_t pending = 0;      // messages sent and not yet taken
    bool sender_gone = false;
};

SignalSender::SignalSender(std::shared_ptr<SignalChannel> channel) : channel_(std::move(channel)) {}

SignalSender& SignalSender::operator=(SignalSender&& other) noexcept {
    if (this != &other) {
        // Closes the channel being replaced, so that its receiver sees Closed and does not wait
        // for a sender that no longer exists.
        close();
        channel_ = std::move(other.channel_);
    }
    return *this;
}

SignalSender::~SignalSender() { close(); }

void SignalSender::send() {
    if (!channel_) return;
    {
        std::lock_guard<std::mutex> lock(channel_->mutex);
        ++channel_->pending;
    }
    channel_->arrived.notify_all();
}

void SignalSender::close() {
    // A moved-from sender has no channel, so its destructor closes nothing.
    if (!channel_) return;
    {
        std::lock_guard<std::mutex> lock(channel_->mutex);
        channel_->sender_gone = true;
    }
    channel_->arrived.notify_all();
    channel_.reset();
}

SignalReceiver::SignalReceiver(std::shared_ptr<SignalChannel> channel) : channel_(std::move(channel)) {}

SignalWait SignalReceiver::wait_for(double seconds) {
    if (!channel_) return SignalWait::Closed;
    // Durations beyond a day are waited as a day; NaN and negatives as none.
    if (!(seconds > 0)) seconds = 0;
    if (seconds > 86400) seconds = 86400;
    std::unique_lock<std::mutex> lock(channel_->mutex);
    channel_->arrived.wait_for(lock, std::chrono::duration<double>(seconds),
                               [this] { return channel_->pending > 0 || channel_->sender_gone; });
    // The count is checked before the flag: one send followed by a close gives Message first, then
    // Closed.
    if (channel_->pending > 0) {
        --channel_->pending;
        return SignalWait::Message;
    }
    return channel_->sender_gone ? SignalWait::Closed : SignalWait::TimedOut;
}

SignalChannelEnds make_signal_channel() {
    auto channel = std::make_shared<SignalChannel>();
    return SignalChannelEnds{SignalSender(channel), SignalReceiver(channel)};
}
