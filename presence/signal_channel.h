// A one-way channel of empty messages between two threads: the loop's stop
// request to a worker, and the worker's acknowledgement back. The sending end
// closes the channel when it is dropped, which the receiver can tell apart
// from a message.
#pragma once
#include <memory>

struct SignalChannel;  // the shared state of one channel

enum class SignalWait : unsigned char {
    Message,   // a message was waiting or arrived; it is taken
    TimedOut,  // nothing arrived in time
    Closed,    // no message waits and the sending end is gone
};

class SignalSender {
public:
    explicit SignalSender(std::shared_ptr<SignalChannel> channel);
    SignalSender(SignalSender&& other) noexcept = default;
    SignalSender& operator=(SignalSender&& other) noexcept;
    ~SignalSender();  // closes the channel

    void send();

private:
    void close();
    std::shared_ptr<SignalChannel> channel_;
};

class SignalReceiver {
public:
    explicit SignalReceiver(std::shared_ptr<SignalChannel> channel);
    SignalReceiver(SignalReceiver&& other) noexcept = default;
    SignalReceiver& operator=(SignalReceiver&& other) noexcept = default;

    // Waits at most `seconds` for a message and takes it.
    SignalWait wait_for(double seconds);

private:
    std::shared_ptr<SignalChannel> channel_;
};

struct SignalChannelEnds {
    SignalSender sender;
    SignalReceiver receiver;
};

SignalChannelEnds make_signal_channel();
