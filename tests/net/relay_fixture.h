// A relay served on 127.0.0.1 at an ephemeral port by its own thread, with a
// clock the test moves, and UDP clients that talk to it.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hello_attempt.h"
#include "net/relay_server.h"
#include "platform/udp_socket.h"

// A client that speaks as the game's session does: a session with an
// attempt of its own (a random value, the number 1; `new_attempt` numbers
// the next), its hellos sent as "PF <stand-in> HI <value> <number> <hello>"
// and proven when the relay asks ("PF <value> <number> <proof>": the hello
// goes again with the proof), the member key taken from "CODE" and "OK",
// and its member lines ("KA", "LV", "RP", "D ...") sent as "M <key> <line>".
// What it hands the test is the relay's answers as they were before keys
// and attempts: "PF" answers taken care of, "CODE", "OK" and "NO" to its
// attempt without the value and number, "CODE" and "OK" without the key,
// "M <its key> <line>" as <line> and "WHO <its key>" as "WHO" (a line with
// another key or attempt stays as it came). send_raw and receive_raw skip
// all of it.
struct RelayClient {
    UdpSocket socket;
    UdpAddress relay;
    UdpAddress address;  // where the relay sees it
    std::string key;     // the member key last given; empty before
    std::string hello;   // the last "MK" or "JN" sent
    HelloAttempt attempt;

    RelayClient(UdpSocket s, UdpAddress r, UdpAddress a) : socket(s), relay(r), address(a) {}
    RelayClient(RelayClient&& o) noexcept
        : socket(o.socket), relay(o.relay), address(o.address), key(std::move(o.key)), hello(std::move(o.hello)),
          attempt(std::move(o.attempt)) {
        o.socket.handle = -1;
    }
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    static bool is_member_line(const std::string& line) {
        for (const char* tag : {"KA", "LV", "RP", "D"}) {
            const std::string t = tag;
            if (line == t || line.rfind(t + " ", 0) == 0) return true;
        }
        return false;
    }
    static bool is_hello(const std::string& line) { return line.rfind("MK", 0) == 0 || line.rfind("JN", 0) == 0; }
    // The session reconnects: its next hello is a new attempt.
    void new_attempt() { ++attempt.number; }
    void send_raw(const std::string& line) { udp_send(socket, relay, line); }
    // A hello goes in the session's form ("PF <proof> <hello>" keeps its proof).
    void send(const std::string& line) {
        if (is_hello(line)) {
            hello = line;
            return send_raw(attempt.hello(line));
        }
        if (line.rfind("PF ", 0) == 0) {
            const size_t space = line.find(' ', 3);
            if (space != std::string::npos && is_hello(line.substr(space + 1))) {
                hello = line.substr(space + 1);
                return send_raw(attempt.hello(hello, std::string_view(line).substr(3, space - 3)));
            }
        }
        send_raw(!key.empty() && is_member_line(line) ? "M " + key + " " + line : line);
    }
    // The next datagram from the relay, waiting up to `ms`.
    std::optional<std::string> receive_raw(int ms = 2000) {
        udp_set_receive_timeout(socket, ms);
        char buffer[2048];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            auto got = udp_receive(socket, buffer, sizeof buffer);
            if (!got) return std::nullopt;
            if (got->from == relay) return std::string(buffer, got->size);
        }
        return std::nullopt;
    }
    // The next answer as the session sees it, waiting up to `ms` (a "PF" and
    // the proven hello it brings take from the same wait).
    std::optional<std::string> receive(int ms = 2000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            auto got = receive_raw(int(std::max<long long>(left.count(), 1)));
            if (!got) return got;
            const bool answer = attempt.strip(*got);
            if (answer && got->rfind("PF ", 0) == 0 && !hello.empty()) {
                send_raw(attempt.hello(hello, std::string_view(*got).substr(3)));
                continue;
            }
            if (!key.empty()) {
                const std::string keyed = "M " + key + " ";
                if (got->rfind(keyed, 0) == 0) got->erase(0, keyed.size());
                else if (*got == "WHO " + key) *got = "WHO";
            }
            const bool code = got->rfind("CODE ", 0) == 0, ok = got->rfind("OK ", 0) == 0;
            const size_t fields = size_t(std::count(got->begin(), got->end(), ' ')) + 1;
            if (answer && ((code && fields == 3) || (ok && fields == 4))) {
                const size_t space = got->rfind(' ');
                key = got->substr(space + 1);
                got->resize(space);
            }
            return got;
        }
    }
    // True when nothing arrives within `ms`.
    bool silent(int ms = 150) { return !receive(ms); }
    ~RelayClient() { udp_close(socket); }
};

class RelayServerFixture {
public:
    // `receive_timeout_ms`: how long the loop's receive waits, so how often an
    // idle loop turns (wait_handled waits for a few turns).
    explicit RelayServerFixture(RelayConfig config = {}, int64_t wall = 1700000000, int receive_timeout_ms = 10) {
        std::string error;
        auto s = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        if (!s) throw std::runtime_error(error);
        socket_ = *s;
        relay_ = *udp_local_address(socket_);
        state_ = new_relay_state(now_.load(), std::move(config));
        state_.wall_clock = [wall] { return wall; };
        state_.console = [this](std::string_view line) { console_count_++; (void)line; };
        RelayLoopOptions options;
        options.clock = [this] {
            clock_reads_.fetch_add(1);
            return now_.load();
        };
        options.receive_timeout_ms = receive_timeout_ms;
        options.received = &received_;
        thread_ = std::thread([this, options] { run_relay_loop(socket_, state_, stop_, options); });
    }
    ~RelayServerFixture() {
        stop_.store(true);
        thread_.join();
        udp_close(socket_);
    }
    RelayClient client() {
        std::string error;
        auto s = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        if (!s) throw std::runtime_error(error);
        return RelayClient{*s, relay_, *udp_local_address(*s)};
    }
    // Moves the relay's clock; the loop sweeps within its receive time-out.
    void advance(double seconds) { now_.store(now_.load() + seconds); }
    void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }
    // What the relay had read of its clock and handled when taken; see handled().
    struct Mark {
        uint64_t reads = 0;
        uint64_t got = 0;
    };
    Mark mark() const { return Mark{clock_reads_.load(), received_.load()}; }
    // Whether the relay has handled every datagram sent to it before `m` was
    // taken and sent its answers, however busy the machine. A turn of the
    // loop reads the clock once when its receive finds nothing, and twice
    // around a datagram (before counting it and after). So once three reads
    // have come with no datagram counted since the mark, the second of them
    // ended a turn whose receive began after the mark and found nothing:
    // every datagram sent before the mark had been taken, and the turns that
    // took them had sent their answers. A datagram counted meanwhile moves
    // the mark. Datagrams on loopback are in the receiver's buffer once the
    // send returns, so the answers are then waiting too.
    bool handled(Mark& m) const {
        const Mark now = mark();
        if (now.got != m.got) {
            m = now;
            return false;
        }
        return now.reads >= m.reads + 3;
    }
    // Waits (at most 2 s) until handled().
    void wait_handled() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        Mark m = mark();
        while (!handled(m) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int console_lines() const { return console_count_.load(); }
    UdpAddress relay() const { return relay_; }
    // The relay's own socket: a datagram sent through it carries the relay's
    // address and port, which is all a line forged "from the relay" is to a
    // session.
    UdpSocket socket() const { return socket_; }
    // Datagrams the relay has handled so far.
    uint64_t received() const { return received_.load(); }

private:
    UdpSocket socket_;
    UdpAddress relay_;
    RelayState state_;
    std::atomic<double> now_{1000.0};
    std::atomic<bool> stop_{false};
    std::atomic<int> console_count_{0};
    std::atomic<uint64_t> received_{0};
    std::atomic<uint64_t> clock_reads_{0};
    std::thread thread_;
};
