// Datagrams per second through the relay on loopback, beside a bare
// receive-and-send echo with the same fan-out (each datagram in, three out)
// in the same run. Many lobbies of four members send state lines as fast as
// one thread can; the server side's handled datagrams are counted. Also the
// cost of the relay core alone for one state line, without sockets.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "hello_attempt.h"
#include "net/protocol_lines.h"
#include "net/relay_server.h"
#include "platform/udp_socket.h"

namespace {

constexpr int LOBBIES = 100;
constexpr double RUN_SECONDS = 1.5;

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

UdpSocket open_loopback() {
    std::string error;
    auto s = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
    if (!s) {
        std::fprintf(stderr, "socket: %s\n", error.c_str());
        std::exit(1);
    }
    return *s;
}

std::string state_line(int id) {
    return "D P " + std::to_string(id) + " Member" + std::to_string(id) +
           " 12.345 -6.789 0.00 1.571 3 0 0 0.25 87.5 A 1 100 0.00 0.00 0.000 0.000 0.000";
}

struct Party {
    std::vector<UdpSocket> members;     // 4 per lobby
    std::vector<UdpAddress> addresses;
    std::vector<std::string> lines;     // each member's state line as it sends it: with its key once it has one
};

Party open_party() {
    Party p;
    for (int i = 0; i < LOBBIES * 4; ++i) {
        p.members.push_back(open_loopback());
        udp_set_buffer_sizes(p.members.back(), 1 << 16);
        p.addresses.push_back(*udp_local_address(p.members.back()));
        p.lines.push_back(state_line(i % 4));
    }
    return p;
}

// Sends state lines from every member in turn for RUN_SECONDS.
void blast(Party& party, const UdpAddress& server, std::atomic<bool>& stop) {
    size_t i = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        for (int k = 0; k < 64; ++k, ++i) {
            const size_t member = i % party.members.size();
            udp_send(party.members[member], server, party.lines[member]);
        }
    }
}

struct Figures {
    double in_per_second = 0;
    double out_per_second = 0;
};

template <typename Serve>
Figures measure(Party& party, UdpSocket& server, Serve serve) {
    std::atomic<bool> stop_server{false}, stop_blast{false};
    std::atomic<uint64_t> received{0}, sent{0};
    std::thread server_thread([&] { serve(stop_server, received, sent); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const UdpAddress to = *udp_local_address(server);
    std::thread sender([&] { blast(party, to, stop_blast); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // warm up
    const uint64_t in0 = received.load(), out0 = sent.load();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(RUN_SECONDS));
    const double elapsed = seconds_since(start);
    const uint64_t in1 = received.load(), out1 = sent.load();
    stop_blast.store(true);
    sender.join();
    stop_server.store(true);
    server_thread.join();
    return {double(in1 - in0) / elapsed, double(out1 - out0) / elapsed};
}

}  // namespace

int main() {
    Party party = open_party();

    // The echo: receive one datagram, send it to the three other members of the sender's lobby.
    UdpSocket echo_socket = open_loopback();
    udp_set_buffer_sizes(echo_socket, 1 << 20);
    auto measure_echo = [&] { return measure(party, echo_socket, [&](std::atomic<bool>& stop, std::atomic<uint64_t>& received,
                                                          std::atomic<uint64_t>& sent) {
        udp_set_receive_timeout(echo_socket, 100);
        char buffer[1500];
        size_t turn = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            auto got = udp_receive(echo_socket, buffer, sizeof buffer);
            if (!got) continue;
            received.fetch_add(1, std::memory_order_relaxed);
            const size_t base = (turn++ % LOBBIES) * 4;
            for (int k = 1; k < 4; ++k) udp_send(echo_socket, party.addresses[base + k], buffer, got->size);
            sent.fetch_add(3, std::memory_order_relaxed);
        }
    }); };

    // The relay: open the lobbies, then the same load.
    UdpSocket relay_socket = open_loopback();
    udp_set_buffer_sizes(relay_socket, 1 << 20);
    RelayConfig config;
    config.limits.hellos_per_minute = 1000000;
    config.limits.max_lobbies = 100000;
    config.limits.lobbies_per_network = 100000;  // every lobby here is opened from 127.0.0.1
    config.limits.lobbies_per_block = 100000;
    config.limits.state_lines_per_second = 1000000;  // the load here is far above a game's
    RelayState state = new_relay_state(relay_monotonic_seconds(), config);
    std::atomic<bool> stop_setup{false};
    std::thread setup_server([&] { run_relay_loop(relay_socket, state, stop_setup); });
    const UdpAddress relay_address = *udp_local_address(relay_socket);
    // A hello as the game's session sends it (proven when asked); the
    // answer's fields, the member's key last.
    auto hello = [&](int member, const std::string& line) {
        char buffer[256];
        UdpSocket& s = party.members[size_t(member)];
        udp_set_receive_timeout(s, 2000);
        const HelloAttempt attempt;
        udp_send(s, relay_address, attempt.hello(line));
        auto got = udp_receive(s, buffer, sizeof buffer);
        std::string answer = got ? std::string(buffer, got->size) : std::string();
        attempt.strip(answer);
        if (answer.rfind("PF ", 0) == 0) {
            udp_send(s, relay_address, attempt.hello(line, std::string_view(answer).substr(3)));
            got = udp_receive(s, buffer, sizeof buffer);
            answer = got ? std::string(buffer, got->size) : std::string();
            attempt.strip(answer);
        }
        std::vector<std::string> fields;
        for (std::string_view f : split_fields(answer)) fields.emplace_back(f);
        if (fields.size() < 3) {
            std::fprintf(stderr, "a hello got no answer: %s\n", answer.c_str());
            return fields;
        }
        party.lines[size_t(member)] = write_member_line(fields.back(), party.lines[size_t(member)]);
        return fields;
    };
    for (int lobby = 0; lobby < LOBBIES; ++lobby) {
        const auto code = hello(lobby * 4, "MK " + std::to_string(lobby));
        for (int k = 1; k < 4 && code.size() == 3; ++k) hello(lobby * 4 + k, "JN " + code[1]);
    }
    stop_setup.store(true);
    setup_server.join();
    auto measure_relay = [&] { return measure(party, relay_socket, [&](std::atomic<bool>& stop, std::atomic<uint64_t>& received,
                                                            std::atomic<uint64_t>& sent) {
        RelayLoopOptions options;
        options.receive_timeout_ms = 100;
        options.received = &received;
        options.sent = &sent;
        run_relay_loop(relay_socket, state, stop, options);
    }); };

    // Alternate the two, keeping the best of each, so a moment of load from
    // elsewhere on the machine does not decide the comparison.
    Figures echo, relay;
    for (int round = 0; round < 2; ++round) {
        const Figures e = measure_echo();
        const Figures r = measure_relay();
        if (e.in_per_second > echo.in_per_second) echo = e;
        if (r.in_per_second > relay.in_per_second) relay = r;
    }
    udp_close(echo_socket);
    udp_close(relay_socket);

    // The core alone: one state line in, three lines out.
    std::vector<RelaySend> out;
    const std::string line = party.lines[1];
    const UdpAddress member = party.addresses[1];
    const int rounds = 200000;
    const auto start = std::chrono::steady_clock::now();
    double now = relay_monotonic_seconds();
    for (int i = 0; i < rounds; ++i) {
        out.clear();
        relay_receive(state, now, member, line, out);
        now += 1e-6;
    }
    const double core_ns = seconds_since(start) * 1e9 / rounds;

    std::printf("relay loopback, %d lobbies of 4, state lines of %zu bytes (%zu with the key), best of 2 runs of %.1f s "
                "each:\n", LOBBIES, state_line(1).size(), party.lines[1].size(), RUN_SECONDS);
    std::printf("  echo  : %9.0f datagrams/s in, %9.0f out\n", echo.in_per_second, echo.out_per_second);
    std::printf("  relay : %9.0f datagrams/s in, %9.0f out\n", relay.in_per_second, relay.out_per_second);
    std::printf("  relay / echo: %.0f%% (goal 70%% or more)\n",
                echo.in_per_second > 0 ? 100.0 * relay.in_per_second / echo.in_per_second : 0.0);
    std::printf("  relay core alone: %.0f ns per state line (%zu lines out)\n", core_ns, out.size());
    for (auto& s : party.members) udp_close(s);
    return 0;
}
