// The relay's socket loop: receive a datagram, hand it to the relay core,
// send what the core gives, run the periodic step. Used by the in-game relay
// thread and by the standalone relay program.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "net/relay_core.h"
#include "platform/udp_socket.h"

constexpr int RELAY_RECEIVE_TIMEOUT_MS = 500;  // the receive call waits at most this long

// Seconds on a monotonic clock.
double relay_monotonic_seconds();

struct RelayLoopOptions {
    // Monotonic seconds; the steady clock unless a test injects its own.
    std::function<double()> clock;
    int receive_timeout_ms = RELAY_RECEIVE_TIMEOUT_MS;
    // When set, counts datagrams handled and sent (for figures).
    std::atomic<uint64_t>* received = nullptr;
    std::atomic<uint64_t>* sent = nullptr;
};

// Serves on a bound socket until `stop` is set (checked at least every
// receive time-out). The state must have been made with the same clock.
void run_relay_loop(UdpSocket& socket, RelayState& state, const std::atomic<bool>& stop,
                    const RelayLoopOptions& options = {});

// The relay inside a hosting game: no data folder, no lobby log, lobbies
// opened only by the host's own session on this machine. Returns when `stop` is set.
void run_relay_server(UdpSocket& socket, const std::atomic<bool>& stop);
