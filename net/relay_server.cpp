/*
 * Drives a relay from a bound UDP socket: each pass takes in at most one datagram, runs the sweep
 * if it is due, then sends what both steps queued in one shared list. The receive time-out bounds
 * how long a pass can block, and so how late a stop or a sweep is noticed.
 */
#include "net/relay_server.h"

#include <chrono>
#include <vector>

#include "net/protocol_lines.h"
#include "platform/clock.h"

double relay_monotonic_seconds() { return monotonic_seconds(); }

void run_relay_loop(UdpSocket& socket, RelayState& state, const std::atomic<bool>& stop,
                    const RelayLoopOptions& options) {
    const auto clock = options.clock ? options.clock : relay_monotonic_seconds;
    udp_set_receive_timeout(socket, options.receive_timeout_ms);  // a failure only makes the loop busier
    char buffer[RELAY_RECEIVE_BYTES];
    std::vector<RelaySend> out;
    out.reserve(64);
    while (!stop.load(std::memory_order_relaxed)) {
        out.clear();
        // A datagram that did not fit the buffer is dropped whole: a cut line could read as
        // another request.
        if (auto got = udp_receive(socket, buffer, sizeof buffer); got && !got->truncated) {
            relay_receive(state, clock(), got->from, std::string_view(buffer, got->size), out);
            if (options.received) options.received->fetch_add(1, std::memory_order_relaxed);
        }
        // Read after the receive, which may have blocked for the full time-out, so the sweep check
        // sees current time.
        const double now = clock();
        if (relay_sweep_due(state, now)) relay_sweep(state, now, out);
        for (const RelaySend& s : out) udp_send(socket, s.to, s.text);  // send errors are ignored
        if (options.sent) options.sent->fetch_add(out.size(), std::memory_order_relaxed);
    }
}

void run_relay_server(UdpSocket& socket, const std::atomic<bool>& stop) {
    RelayConfig config;
    config.limits.make_from_loopback_only = true;
    // Every lobby is the host's own, from this machine.
    config.limits.lobbies_per_network = uint32_t(config.limits.max_lobbies);
    config.limits.lobbies_per_block = uint32_t(config.limits.max_lobbies);
    RelayState state = new_relay_state(relay_monotonic_seconds(), config);
    run_relay_loop(socket, state, stop);
}
