// Forged senders against the limits the relay keeps, through the relay's real
// socket on 127.0.0.1 and the game's own party sessions (a host opening a
// lobby with "MK <token>", a joiner with "JN <code>", polled frame by frame
// as the game loop polls them). A UDP source costs a forger nothing, so every
// limit a stranger can spend must not become a way to shut real players out:
//
//   1. a full table of forged guessers (one wrong code from each of the
//      65,536 /24s of 127/8, then ten from the players' own /16);
//   2. sixty forged wrong codes "from" other addresses of the players' /24,
//      then one a second for 30 s;
//   3. forged "KA" with a lone host's own address and port, 120 at once and
//      then 50 a second for 30 s;
//   4. 4,096 forged "MK" from 16 /24s, every forged host kept alive by a
//      forged "KA" in turn.
//
// After each, a new host gets its code and a joiner with the right code its
// "OK" within 2 s of real time, the host of the forged keep-alives is still linked, and a
// real guesser (one that answers the relay from its own address) still meets
// the budgets it meets without a forger: 10 new codes a minute from one
// address, 60 from its /24.
//
// The forged datagrams come from any 127/8 address through one socket
// (tests/net/forged_senders.h), or, for the forged keep-alives, through the host's own socket:
// to the relay a datagram with the host's address and port is all a forged
// one is. A forger on loopback could read the relay's answers to its forged
// addresses (they come back to its socket); this one never looks at them, as
// a forger elsewhere never sees them.
//
// The relay's clock and the sessions' are the test's and move together frame
// by frame (the forged keep-alives also run once on the real clocks); the
// waits "within 2 s" are real time. The floods are at the attack's full
// sizes: 65,536 datagrams through the socket take about a second.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "forged_senders.h"
#include "game/world.h"
#include "net/net_session.h"
#include "net/protocol_lines.h"
#include "net/relay_core.h"
#include "net/relay_server.h"
#include "relay_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int RELAY_TURN_MS = 1;  // the relay loop's receive time-out: wait_handled takes a few of these
constexpr double ANSWER_WITHIN = 2.0;  // real seconds

// A hello as a forger sends it: in the game's form, with the stand-in for a
// proof it never sees and an attempt value of its own making. The relay asks
// its proof ("PF"), which goes to the forged address.
std::string forged_hello(const std::string& request) {
    return write_hello_line(PROOF_STAND_IN, "PQRSTUVWXYZ23", 1, request);
}

// A keep-alive as a forger sends it: keyed with a key of its own making. The
// relay answers "WHO <that key>" to an address that is no member, nothing to
// one that is.
constexpr const char* FORGED_KEEPALIVE = "M ABCDEFGHJKLMN KA";

// A code for try n, different for every n, never `avoid`.
std::string code_for(uint32_t n, std::string_view avoid = {}) {
    static constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code(6, 'A');
    for (int i = 5; i >= 0; --i, n /= 32) code[size_t(i)] = alphabet[n % 32];
    return code == avoid ? std::string("999999") : code;
}

uint32_t ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}

// Forged datagrams paced by what the relay has handled, so that none is lost
// to a full socket buffer before the relay sees it.
struct Forger {
    RelayServerFixture& relay;
    ForgedSenders senders;
    uint64_t sent = 0;
    uint64_t base;  // what the relay had handled before the first
    // When set, every answer to a forged sender is given to it; else they are dropped.
    std::function<void(uint32_t to, std::string_view text)> seen;

    explicit Forger(RelayServerFixture& r) : relay(r), base(r.received()) {}
    void send(uint32_t from, const std::string& line) {
        ASSERT_TRUE(senders.send(from, relay.relay(), line));
        if (++sent % 64 == 0) catch_up();
    }
    // Waits until the relay has handled everything sent so far (the answers
    // to the forged addresses are read and dropped).
    void catch_up() {
        for (int wait = 0; relay.received() < base + sent && wait < 20000; ++wait)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (seen) senders.receive_each(0, seen);
        else senders.receive_pending();
    }
    void finish() {
        catch_up();
        relay.wait_handled();
        catch_up();
    }
};

// The game's party sessions, polled frame by frame on a clock the test moves
// together with the relay's.
struct Players {
    RelayServerFixture& relay;
    double now = 100.0;
    std::deque<NetSession> sessions;  // a deque: references stay valid as it grows
    std::vector<std::unique_ptr<WorldState>> worlds;
    std::function<void()> each_frame;  // what the forger does in every frame

    explicit Players(RelayServerFixture& r) : relay(r) {}

    NetSession& open(const std::string& name, bool host, const std::string& hello) {
        NetOpenResult r = new_net_session(name, host, hello, relay.relay(), now);
        if (!r.session) throw std::runtime_error(r.error);
        sessions.push_back(std::move(*r.session));
        worlds.push_back(std::make_unique<WorldState>());
        return sessions.back();
    }
    NetSession& host(uint64_t token) {
        NetSession& s = open("Hostess", true, write_make_line(token));
        s.token = token;
        return s;
    }
    NetSession& joiner(const std::string& code) {
        NetSession& s = open("Alder", false, write_join_line(code));
        s.code = code;
        return s;
    }
    // One frame of `dt` seconds: the clocks move, the forger sends, every
    // session polls.
    void frame(double dt) {
        now += dt;
        relay.advance(dt);
        if (each_frame) each_frame();
        for (size_t i = 0; i < sessions.size(); ++i) poll_net_session_at(sessions[i], now, float(dt), *worlds[i]);
    }
    // Frames of 0.02 s with short real pauses until `done`: the real seconds
    // it took, or -1 when it was not done within `limit` real seconds.
    double run_until(const std::function<bool()>& done, double limit = ANSWER_WITHIN) {
        const auto start = Clock::now();
        while (seconds_since(start) < limit) {
            frame(0.02);
            if (done()) return seconds_since(start);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    }
};

// A real player's own client trying codes from its own address, which
// answers the relay's "PF <proof>" as the game's session does.
class Guesser {
public:
    Guesser(RelayServerFixture& relay, const UdpAddress& local) : relay_(relay) {
        std::string error;
        auto s = udp_open(local, error);
        if (!s) throw std::runtime_error(error);
        socket_ = *s;
        udp_set_nonblocking(socket_, error);
    }
    ~Guesser() { udp_close(socket_); }
    Guesser(const Guesser&) = delete;
    Guesser& operator=(const Guesser&) = delete;

    // The relay's answer to the hello `line` (sent in the session's form, the
    // answer read without its attempt), the address proven whenever asked;
    // none when the relay answered nothing.
    std::optional<std::string> ask(const std::string& line) {
        std::optional<std::string> answer = exchange(attempt_.hello(line));
        for (int i = 0; i < 3 && answer && answer->rfind("PF ", 0) == 0; ++i)
            answer = exchange(attempt_.hello(line, std::string_view(*answer).substr(3)));
        return answer;
    }

private:
    // The relay's answer to one datagram (it sends at most one): as soon as it
    // comes, or none once the relay has handled the datagram without one.
    std::optional<std::string> exchange(const std::string& line) {
        udp_send(socket_, relay_.relay(), line);
        RelayServerFixture::Mark mark = relay_.mark();
        const auto give_up = Clock::now() + std::chrono::seconds(2);
        char buffer[1500];
        for (;;) {
            const bool handled = relay_.handled(mark);  // before the look: an answer sent by then is waiting
            while (auto got = udp_receive(socket_, buffer, sizeof buffer))
                if (got->from == relay_.relay()) {
                    std::string answer(buffer, got->size);
                    attempt_.strip(answer);
                    return answer;
                }
            if (handled || Clock::now() > give_up) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    RelayServerFixture& relay_;
    UdpSocket socket_;
    HelloAttempt attempt_;
};

// A real guesser in the /24 127.b.c.0 meets today's budgets: from one address
// 10 new codes a minute are answered "NO", then nothing, the right code
// included; from six more addresses of that /24, 50 more (60 for the block).
void expect_guessers_budget(RelayServerFixture& relay, uint8_t b, uint8_t c, const std::string& right) {
    uint32_t next = 500000 + uint32_t(b) * 1000 + c;
    Guesser one(relay, udp_ipv4(127, b, c, 1, 0));
    size_t answered = 0;
    for (int i = 0; i < 20; ++i) answered += one.ask("JN " + code_for(next++, right)) == std::string(LINE_NO_LOBBY);
    EXPECT_EQ(answered, size_t(RelayLimits{}.failed_joins_per_minute)) << "one address's new codes answered";
    EXPECT_EQ(one.ask("JN " + right), std::nullopt) << "a spent budget tells nothing, the right code included";
    size_t block = 0;
    for (uint8_t k = 2; k <= 7; ++k) {
        Guesser g(relay, udp_ipv4(127, b, c, k, 0));
        for (int i = 0; i < 10; ++i) block += g.ask("JN " + code_for(next++, right)) == std::string(LINE_NO_LOBBY);
    }
    EXPECT_EQ(answered + block, size_t(RelayLimits{}.prefix_failed_joins_per_minute)) << "the /24's new codes answered";
    std::printf("a real guesser of 127.%u.%u.0/24: %zu of 20 codes answered from one address, then %zu of 60 from "
                "six more\n", b, c, answered, block);
}

// A new host's "CODE" and a joiner's "OK" with that code, each within 2 s.
void expect_host_and_joiner(Players& players, uint64_t token) {
    NetSession& host = players.host(token);
    const double code_after = players.run_until([&] { return host.joined; });
    EXPECT_GE(code_after, 0.0) << "no CODE for a new host within 2 s";
    ASSERT_EQ(host.code.size(), 6u);
    NetSession& joiner = players.joiner(host.code);
    const double ok_after = players.run_until([&] { return joiner.joined; });
    EXPECT_GE(ok_after, 0.0) << "no OK for a joiner with the right code within 2 s";
    EXPECT_EQ(joiner.own_id, 1);
    EXPECT_EQ(joiner.token, token);
    std::printf("then a new host's CODE after %.0f ms, its joiner's OK after %.0f ms\n", code_after * 1000,
                ok_after * 1000);
}

}  // namespace

// 1. One forged wrong code from an address in each of the 65,536 /24s of
// 127/8 (127.b.c.250), then ten from other addresses of the players' /16
// (127.0.c.251). Before, the counts' table filled with guessers' entries,
// which are never given up, so the players shared their /16's count, which
// the last ten had spent: the right code went unanswered.
TEST(RelayForgery, AFullTableOfForgedGuessersLocksNoJoinerOut) {
    RelayServerFixture relay({}, 1700000000, RELAY_TURN_MS);
    Forger forger(relay);
    const auto started = Clock::now();
    for (uint32_t n = 0; n < 65536; ++n)
        forger.send(ipv4(127, uint8_t(n >> 8), uint8_t(n), 250), forged_hello("JN " + code_for(n)));
    for (uint8_t i = 0; i < 10; ++i) forger.send(ipv4(127, 0, i, 251), forged_hello("JN " + code_for(70000 + i)));
    forger.finish();
    ASSERT_EQ(forger.sent, 65546u);
    std::printf("65,546 forged wrong codes from 65,536 /24s in %.2f s\n", seconds_since(started));

    Players players{relay};
    ASSERT_NO_FATAL_FAILURE(expect_host_and_joiner(players, 31));
    // A /24 whose forged code came after the table had filled.
    expect_guessers_budget(relay, 200, 1, players.sessions[0].code);
}

// 2. Sixty forged wrong codes "from" 127.0.0.200–205, ten from each, where
// the players are 127.0.0.1; then one more a second for 30 s. Before, they
// spent the /24's budget of 60 and no player of the block could join with
// the right code until the forger stopped for a minute.
TEST(RelayForgery, ForgedWrongCodesFromABlockLockNoneOfItsPlayersOut) {
    RelayServerFixture relay({}, 1700000000, RELAY_TURN_MS);
    Players players{relay};
    NetSession& host = players.host(77);
    ASSERT_GE(players.run_until([&] { return host.joined; }), 0.0);
    const std::string code = host.code;

    Forger forger(relay);
    for (uint32_t k = 0; k < 6; ++k)
        for (uint32_t i = 0; i < 10; ++i) forger.send(ipv4(127, 0, 0, uint8_t(200 + k)), forged_hello("JN " + code_for(k * 10 + i, code)));
    forger.finish();

    NetSession& first = players.joiner(code);
    const double first_after = players.run_until([&] { return first.joined; });
    EXPECT_GE(first_after, 0.0) << "the right code from 127.0.0.1 unanswered after 60 forged from its /24";
    EXPECT_EQ(first.own_id, 1);

    // One forged wrong code a second for 30 s, the party playing meanwhile.
    for (uint32_t second = 0; second < 30; ++second) {
        forger.send(ipv4(127, 0, 0, uint8_t(200 + second % 6)), forged_hello("JN " + code_for(60 + second, code)));
        for (int f = 0; f < 2; ++f) {
            players.frame(0.5);
            relay.wait_handled();
        }
    }
    NetSession& second = players.joiner(code);
    const double second_after = players.run_until([&] { return second.joined; });
    EXPECT_GE(second_after, 0.0) << "the right code unanswered 30 s later";
    EXPECT_EQ(second.own_id, 2);
    EXPECT_TRUE(first.joined);
    std::printf("90 forged wrong codes from 127.0.0.200-205 over 30 s: OK after %.0f ms, and %.0f ms 30 s later\n",
                first_after * 1000, second_after * 1000);
    expect_guessers_budget(relay, 0, 5, code);
}

// 3. Forged "KA" with a lone host's address and port: 120 at once, then 25
// every 0.5 s of the clock (50 a second) for 30 s. Before, they spent its minute's answers:
// its own keep-alives went unanswered, it showed "Connection lost" after 6 s
// and its reconnecting "MK" met the same spent budget.
TEST(RelayForgery, ForgedKeepAlivesDoNotCutAHostOff) {
    RelayServerFixture relay({}, 1700000000, RELAY_TURN_MS);
    Players players{relay};
    NetSession& host = players.host(55);
    ASSERT_GE(players.run_until([&] { return host.joined; }), 0.0);
    host.events.clear();
    const std::string code = host.code;

    auto forge = [&](int count) {
        for (int i = 0; i < count; ++i) udp_send(host.socket, relay.relay(), i % 2 ? "KA" : FORGED_KEEPALIVE);
        relay.wait_handled();
    };
    forge(120);
    players.each_frame = [&] { forge(25); };
    int linked_frames = 0;
    for (int step = 0; step < 60; ++step) {  // 30 s
        players.frame(0.5);
        linked_frames += host.joined && !host.reconnecting;
    }
    players.each_frame = nullptr;
    EXPECT_EQ(linked_frames, 60) << "frames of 60 the host was linked";
    EXPECT_TRUE(host.joined);
    EXPECT_FALSE(host.reconnecting);
    EXPECT_EQ(host.status, TEXT_LOBBY_OPEN);
    for (const NetEvent& e : host.events) ADD_FAILURE() << "host event: " << e.text;
    std::printf("1,620 forged KA with the host's address over 30 s: linked in %d of 60 frames\n", linked_frames);

    // Its lobby is still open: a joiner gets in.
    NetSession& joiner = players.joiner(code);
    const double ok_after = players.run_until([&] { return joiner.joined && host.members.size() == 1; });
    EXPECT_GE(ok_after, 0.0) << "no OK within 2 s for a joiner of the forged host's lobby";
    ASSERT_NO_FATAL_FAILURE(expect_host_and_joiner(players, 56));
    expect_guessers_budget(relay, 0, 6, code);
}

// 4. 4,096 forged "MK" from 16 /24s (127.20–35.1.x), then every forged host
// kept alive by a forged "KA" in turn (64 a frame: each every 1.28 s of the
// clock). Before, they held all 4,096 lobbies and no real host got a code.
TEST(RelayForgery, ForgedHostsDoNotHoldEveryLobby) {
    RelayConfig config;
    config.limits.lobbies_per_network = 8;  // the six real hosts all come from 127.0.0.1
    RelayServerFixture relay(config, 1700000000, RELAY_TURN_MS);
    constexpr uint32_t FORGED = 4096;
    auto forged_host = [](uint32_t i) { return ipv4(127, uint8_t(20 + i / 256), 1, uint8_t(i % 256)); };
    Forger forger(relay);
    for (uint32_t i = 0; i < FORGED; ++i) forger.send(forged_host(i), forged_hello("MK " + std::to_string(1000 + i)));
    forger.finish();

    Players players{relay};
    uint32_t turn = 0;
    players.each_frame = [&] {
        for (int k = 0; k < 64; ++k) forger.send(forged_host(turn++ % FORGED), FORGED_KEEPALIVE);
        forger.catch_up();
    };
    // Twelve seconds of the clock, longer than the relay's silence limit:
    // the forged lobbies are kept.
    for (int f = 0; f < 600; ++f) players.frame(0.02);

    int got_codes = 0;
    std::string first_code;
    for (uint64_t h = 0; h < 6; ++h) {
        NetSession& host = players.host(200 + h);
        const double after = players.run_until([&] { return host.joined; });
        EXPECT_GE(after, 0.0) << "real host " << h << ": no CODE within 2 s";
        got_codes += host.joined;
        if (h == 0) first_code = host.code;
        std::printf("real host %d: CODE after %.0f ms\n", int(h), after * 1000);
    }
    EXPECT_EQ(got_codes, 6);
    if (!first_code.empty()) {
        NetSession& joiner = players.joiner(first_code);
        EXPECT_GE(players.run_until([&] { return joiner.joined; }), 0.0) << "no OK within 2 s";
    }
    std::printf("4,096 forged MK and %u forged KA: %d of 6 real hosts got a code\n", turn, got_codes);
    players.each_frame = nullptr;
    expect_guessers_budget(relay, 0, 7, first_code.empty() ? "ZZZZZZ" : first_code);
}

// The forged keep-alives on the real clocks: the relay's loop on the steady
// clock and the host's session polled every 16 ms with poll_net_session, as
// the game does, while 120 forged "KA" with its address and port come at once
// and then 50 a second, for 30 s (three times the relay's silence limit and
// five times the session's: a host that lost its link would show it). The
// test mostly sleeps: 30 s of one test slot, little of a core.
TEST(RelayForgery, ForgedKeepAlivesDoNotCutAHostOffInRealTime) {
    std::string error;
    auto socket = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
    ASSERT_TRUE(socket) << error;
    const UdpAddress relay = *udp_local_address(*socket);
    RelayState state = new_relay_state(relay_monotonic_seconds(), RelayConfig{});
    std::atomic<bool> stop{false};
    std::thread loop([&] { run_relay_loop(*socket, state, stop); });

    NetOpenResult opened = new_net_session("Hostess", true, write_make_line(55), relay);
    ASSERT_TRUE(opened.session);
    NetSession& host = *opened.session;
    host.token = 55;
    WorldState world;
    const auto started = Clock::now();
    while (!host.joined && seconds_since(started) < 2) {
        poll_net_session(host, 0.016f, world);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    ASSERT_TRUE(host.joined);
    for (int i = 0; i < 120; ++i) udp_send(host.socket, relay, "KA");
    const auto flood = Clock::now();
    int forged = 120, frames = 0, linked = 0;
    while (seconds_since(flood) < 30) {
        for (; forged < 120 + int(seconds_since(flood) * 50); ++forged) udp_send(host.socket, relay, "KA");
        poll_net_session(host, 0.016f, world);
        ++frames;
        linked += host.joined && !host.reconnecting;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    std::printf("%d forged KA in 30 s of real time: the host linked in %d of %d frames, %s\n", forged, linked, frames,
                host.status.c_str());
    EXPECT_EQ(linked, frames);
    for (const NetEvent& e : host.events) ADD_FAILURE() << "host event: " << e.text;
    stop.store(true);
    loop.join();
    udp_close(*socket);
}

// ---------------------------------------------------------------------------
// A member's lines forged with its own address and port. Before the members'
// keys, the relay knew a member only by its address, so one forged datagram
// ended a party. Each case: a host and a joiner as the game runs them, each
// seeing the other; one line forged with the address and port of one of them
// (sent through its own socket, which to the relay is what a forged datagram
// is); then three seconds of play. The party must be whole: both joined, each
// still hearing the other, no notice of anyone leaving, closing or refused.

namespace {

struct ForgedMemberLine {
    const char* what;
    bool from_host;  // else from the joiner
    std::string line;
};

constexpr float FORGED_X = 777.0f;  // where forged state lines put their member

std::string forged_state_line(uint8_t id, const std::string& name) {
    StateLine s;
    s.id = id;
    s.name = name;
    s.x = FORGED_X;
    return write_state_line(s);
}

}  // namespace

TEST(RelayForgery, AMembersForgedLinesLeaveThePartyWhole) {
    const std::vector<ForgedMemberLine> cases = {
        {"LV from the host", true, "LV"},
        {"LV from the joiner", false, "LV"},
        {"JN ZZZZZZ from the joiner", false, forged_hello("JN ZZZZZZ")},
        {"JN ZZZZZZ from the joiner, as an older game's", false, "JN ZZZZZZ"},
        {"a refused name from the joiner", false, forged_state_line(1, "Dumbass")},
        {"MK from the joiner", false, forged_hello("MK 9")},
        {"a state line moving the joiner", false, forged_state_line(1, "Alder")},
        {"a voice line from the host", true, "D V 0 AAAAAAAAAAAAAAAA"},
        {"a report from the joiner", false, "RP 0 forged"},
        {"MK with a wanted code from the host", true, forged_hello("MK 9 ZZZZZZ")},
        {"LV with a made-up key from the host", true, "M ABCDEFGHJKLMN LV"},
    };
    for (const ForgedMemberLine& c : cases) {
        SCOPED_TRACE(c.what);
        RelayServerFixture relay({}, 1700000000, RELAY_TURN_MS);
        Players players{relay};
        NetSession& host = players.host(41);
        ASSERT_GE(players.run_until([&] { return host.joined; }), 0.0);
        NetSession& joiner = players.joiner(host.code);
        ASSERT_GE(players.run_until([&] { return joiner.joined && joiner.members.size() == 1 && host.members.size() == 1; }), 0.0);
        host.events.clear();
        joiner.events.clear();

        NetSession& forged = c.from_host ? host : joiner;
        udp_send(forged.socket, relay.relay(), c.line);
        relay.wait_handled();
        players.frame(0.0);  // whatever the relay forwarded of it is read now, before the next real line
        for (NetSession* s : {&host, &joiner}) {
            for (const SessionMember& m : s->members) EXPECT_NE(m.received_x, FORGED_X) << "a forged state line was forwarded";
            EXPECT_TRUE(s->voice_queue.empty()) << "a forged voice line was forwarded";
        }
        for (int f = 0; f < 30; ++f) {  // 3 s, the relay keeping up with every frame
            players.frame(0.1);
            relay.wait_handled();
        }

        for (NetSession* s : {&host, &joiner}) {
            EXPECT_TRUE(s->joined && !s->ended && !s->reconnecting) << (s == &host ? "host: " : "joiner: ") << s->status;
            EXPECT_EQ(s->members.size(), 1u) << (s == &host ? "host" : "joiner") << " lost the other";
            if (!s->members.empty()) {
                EXPECT_GT(s->members[0].last_update, players.now - 1.0) << "no state line heard in the last second";
            }
            for (const NetEvent& e : s->events) ADD_FAILURE() << (s == &host ? "host event: " : "joiner event: ") << e.text;
        }
    }
}

// A blind reflector: forged "MK 1 PWNED2" from a made-up host, forged
// "JN PWNED2" from three victims that never send anything, then forged
// 1,480-byte state lines "from" the made-up host, kept going with forged
// "KA", plain and keyed with a made-up key. Before, the relay made the lobby
// and the members without a proof and forwarded every state line to the
// three victims (x3 the bytes forged).
// Now nothing forwarded reaches them: what they get is at most the answers
// to the datagrams forged with their own addresses, each no longer than its
// request.
TEST(RelayForgery, NoLobbyOrMemberForForgedSenders) {
    RelayServerFixture relay({}, 1700000000, RELAY_TURN_MS);
    Forger forger(relay);
    const uint32_t made_up_host = ipv4(127, 8, 8, 8);
    const uint32_t victims[3] = {ipv4(127, 9, 9, 1), ipv4(127, 9, 9, 2), ipv4(127, 9, 9, 3)};
    uint64_t forged_bytes = 0, forged_as_victims = 0, victims_got = 0, forwarded = 0;
    forger.seen = [&](uint32_t to, std::string_view text) {
        for (uint32_t v : victims)
            if (to == v) {
                victims_got += text.size();
                forwarded += text.rfind("D ", 0) == 0;
            }
    };
    auto forge = [&](uint32_t from, const std::string& line) {
        forger.send(from, line);
        forged_bytes += line.size();
        for (uint32_t v : victims) forged_as_victims += from == v ? line.size() : 0;
    };
    std::string state = forged_state_line(0, "Pwner");
    state += " " + std::string(1480 - state.size() - 1, '0');
    forge(made_up_host, forged_hello("MK 1 PWNED2"));
    for (uint32_t v : victims) forge(v, forged_hello("JN PWNED2"));
    for (int round = 0; round < 100; ++round) {
        forge(made_up_host, state);
        if (round % 10 == 0)
            for (uint32_t from : {made_up_host, victims[0], victims[1], victims[2]}) {
                forge(from, "KA");
                forge(from, "M ABCDEFGHJKLMN KA");  // a keyed one learns "WHO <its key>": never longer
            }
    }
    forger.finish();
    std::printf("blind reflector: %llu bytes forged, the three victims got %llu bytes (x%.3f), %llu forwarded lines\n",
                (unsigned long long)forged_bytes, (unsigned long long)victims_got, double(victims_got) / double(forged_bytes),
                (unsigned long long)forwarded);
    EXPECT_EQ(forwarded, 0u) << "forwarded lines reached the victims";
    EXPECT_LE(victims_got, forged_as_victims) << "more bytes than were forged as the victims";
}

// Announcements amplify no forged "MK": 20 ports of one victim address each
// "send" the relay "MK", "MK 1" and "MK 1 ABCDEF", as an older game writes
// them and in today's hello (the victim's own sockets stand for the forger's
// datagrams, which carry the victim's address and port), with an
// announcement running: nothing comes back longer than what was forged.
// Before the proofs, each 2-byte "MK" brought the victim "CODE" and the
// announcement (x6.8 with IP and UDP headers).
TEST(RelayForgery, ForgedMakeWithAnAnnouncementAmplifiesNothing) {
    RelayConfig config;
    config.announcement = RelayAnnouncement{"Server news", std::string(200, 'x'), 1e9};
    RelayServerFixture relay(config, 1700000000, RELAY_TURN_MS);
    constexpr size_t HEADERS = 28;  // bytes: IPv4 and UDP headers of a datagram
    std::vector<RelayClient> victims;
    for (int i = 0; i < 20; ++i) victims.push_back(relay.client());
    for (const std::string& line : {std::string("MK"), std::string("MK 1"), std::string("MK 1 ABCDEF"),
                                    forged_hello("MK 1"), forged_hello("MK 1 ABCDEF")}) {
        size_t in = 0, out = 0, in_payload = 0, out_payload = 0;
        for (RelayClient& v : victims) {
            v.send_raw(line);  // as a forger sends it: it never sees the answer, so never proves
            in += line.size() + HEADERS;
            in_payload += line.size();
        }
        relay.wait_handled();
        for (RelayClient& v : victims)
            while (auto got = v.receive_raw(20)) {
                out += got->size() + HEADERS;
                out_payload += got->size();
            }
        std::printf("20 forged \"%s\" with an announcement: %zu bytes in, %zu back (x%.2f with headers; payload %zu -> "
                    "%zu)\n", line.c_str(), in, out, double(out) / double(in), in_payload, out_payload);
        EXPECT_LE(out_payload, in_payload) << line << ": no answer longer than what was forged";
    }
}

// Lines forged as the relay's. A session binds its socket on every local
// address and reads whatever comes from the relay's address and port, and a
// forger can write those on a datagram; the relay's lines to a member carry
// the member's key, which the forger never sees. Each case: a host and a
// joiner on the real relay, each seeing the other; one datagram forged with
// the relay's address and port (sent through the relay's own socket, which
// to a session is what such a datagram is) to one of them; then three
// seconds of play. The party must be whole: both joined, each hearing the
// other, no notice, no ghost member, the host's code and keys as they were.

namespace {

struct ForgedRelayLine {
    const char* what;
    bool to_host;  // else to the joiner
    std::string line;
};

constexpr const char* MADE_UP_KEY = "ABCDEFGHJKLMN";

// A host and a joiner on `relay`, each seeing the other, their notices so far cleared.
void open_party(Players& players) {
    NetSession& host = players.host(41);
    ASSERT_GE(players.run_until([&] { return host.joined; }), 0.0);
    NetSession& joiner = players.joiner(host.code);
    ASSERT_GE(players.run_until([&] { return joiner.joined && joiner.members.size() == 1 && host.members.size() == 1; }),
              0.0);
    host.events.clear();
    joiner.events.clear();
}

UdpAddress session_address(const NetSession& s) { return udp_ipv4(127, 0, 0, 1, udp_local_address(s.socket)->port); }

// Three seconds of play with the relay keeping up, then: both joined, each
// with the other alone as its member and heard in the last second, no
// notice, the host's code and both keys unchanged.
void expect_party_whole(Players& players, RelayServerFixture& relay, const std::string& code,
                        const std::string& host_key, const std::string& joiner_key) {
    for (int f = 0; f < 30; ++f) {
        players.frame(0.1);
        relay.wait_handled();
    }
    NetSession& host = players.sessions[0];
    NetSession& joiner = players.sessions[1];
    for (NetSession* s : {&host, &joiner}) {
        const char* who = s == &host ? "host" : "joiner";
        EXPECT_TRUE(s->joined && !s->ended && !s->reconnecting) << who << ": " << s->status;
        ASSERT_EQ(s->members.size(), 1u) << who << " does not see exactly the other";
        const SessionMember& other = s->members[0];
        EXPECT_EQ(other.shown.member_id, s == &host ? 1 : 0) << who;
        EXPECT_EQ(other.shown.name, s == &host ? "Alder" : "Hostess") << who;
        EXPECT_GT(other.last_update, players.now - 1.0) << who << ": no state line heard in the last second";
        const WorldState& world = *players.worlds[s == &host ? 0 : 1];
        EXPECT_EQ(world.party.size(), 1u) << who << " draws a ghost or lost the other";
        for (const NetEvent& e : s->events) ADD_FAILURE() << who << " event: " << e.text;
    }
    EXPECT_EQ(host.code, code);
    EXPECT_EQ(host.hello, write_make_line(41, code));
    EXPECT_EQ(host.key, host_key);
    EXPECT_EQ(joiner.key, joiner_key);
}

}  // namespace

TEST(RelayForgery, LinesForgedAsTheRelaysLeaveThePartyWhole) {
    const std::string key = MADE_UP_KEY;
    const std::vector<ForgedRelayLine> cases = {
        {"GONE to the joiner", false, "GONE"},
        {"KICK to the joiner", false, "KICK You were kicked by a forger."},
        {"KICK to the host", true, "KICK You were kicked by a forger."},
        {"CODE to the joined host", true, "CODE ZZZZZZ " + key},
        {"WHO to the host", true, "WHO"},
        {"WHO to the joiner", false, "WHO"},
        {"WHO with a made-up key to the host", true, "WHO " + key},
        {"D BYE 0 to the joiner", false, "D BYE 0"},
        {"D BYE 1 to the host", true, "D BYE 1"},
        {"a ghost's state line to the joiner", false, "D P 3 Ghost 1.000 1.000 0.00 0.000 0 1 0 0.00 100.0"},
        {"OK to the joined joiner", false, "OK 3 41 " + key},
        {"NO to the joiner", false, "NO Forged."},
        {"GONE with a made-up key to the joiner", false, "M " + key + " GONE"},
        {"D BYE 0 with a made-up key to the joiner", false, "M " + key + " D BYE 0"},
    };
    for (const ForgedRelayLine& c : cases) {
        SCOPED_TRACE(c.what);
        RelayServerFixture relay({}, 1700000000, RELAY_TURN_MS);
        Players players{relay};
        open_party(players);
        if (HasFatalFailure()) return;
        NetSession& host = players.sessions[0];
        NetSession& joiner = players.sessions[1];
        const std::string code = host.code, host_key = host.key, joiner_key = joiner.key;
        ASSERT_TRUE(is_member_key_text(host_key) && is_member_key_text(joiner_key));

        UdpSocket relays_own = relay.socket();
        udp_send(relays_own, session_address(c.to_host ? host : joiner), c.line);
        players.frame(0.0);  // read at once, before the relay's next real line
        expect_party_whole(players, relay, code, host_key, joiner_key);
    }
}

// A stranger's keep-alive forged from another local address with a
// session's port: the relay answers that address and port, and the session,
// whose socket listens on every local address, gets the answer from the
// relay's own address and port. Three plain "KA" and a "KA" with a made-up
// key, to the host and to the joiner: nobody reconnects.
TEST(RelayForgery, AKeepAliveForgedFromAnotherLocalAddressMakesNoSessionReconnect) {
    const std::string made_up = std::string("M ") + MADE_UP_KEY + " KA";
    struct Case {
        const char* what;
        bool as_host;  // forged with the host's port, else the joiner's
        std::string line;
    };
    const Case cases[] = {
        {"KA with the host's port", true, "KA"},
        {"KA with the joiner's port", false, "KA"},
        {"a keyed KA with a made-up key and the host's port", true, made_up},
        {"a keyed KA with a made-up key and the joiner's port", false, made_up},
    };
    const uint32_t other_local = ipv4(127, 0, 0, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RelayServerFixture relay({}, 1700000000, RELAY_TURN_MS);
        Players players{relay};
        open_party(players);
        if (HasFatalFailure()) return;
        NetSession& host = players.sessions[0];
        NetSession& joiner = players.sessions[1];
        const std::string code = host.code, host_key = host.key, joiner_key = joiner.key;
        // Through the session's own socket: the port is the session's, the
        // address another of this machine's.
        const NetSession& forged = c.as_host ? host : joiner;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(send_with_source(forged.socket.handle, other_local, relay.relay(), c.line));
            relay.wait_handled();
            players.frame(0.0);
        }
        expect_party_whole(players, relay, code, host_key, joiner_key);
    }
}

// The relay's own lines, keyed, still do what they did: a report is
// thanked, a refused name is kicked with the relay's text, a leave is told
// to the others, the host's leave closes the lobby for its joiner.
TEST(RelayForgery, TheRelaysKeyedLinesStillReachTheParty) {
    RelayServerFixture relay({}, 1700000000, RELAY_TURN_MS);
    Players players{relay};
    open_party(players);
    ASSERT_FALSE(HasFatalFailure());
    NetSession& host = players.sessions[0];
    NetSession& joiner = players.sessions[1];

    udp_send(joiner.socket, relay.relay(), write_member_line(joiner.key, write_report_line(0, "reported from the pause menu")));
    ASSERT_GE(players.run_until([&] { return !joiner.events.empty(); }), 0.0);
    EXPECT_EQ(joiner.events.back().text, TEXT_REPORT_SENT);

    NetSession& rude = players.open("Dumbass", false, write_join_line(host.code));
    ASSERT_GE(players.run_until([&] { return rude.ended; }), 0.0);
    EXPECT_EQ(rude.status, "That name isn't allowed. Please pick a different one.");
    ASSERT_FALSE(rude.events.empty());
    EXPECT_EQ(rude.events.back().kind, NET_REFUSED);
    EXPECT_EQ(rude.events.back().text, rude.status);

    NetSession& third = players.open("Brin", false, write_join_line(host.code));
    ASSERT_GE(players.run_until([&] { return host.members.size() == 2 && joiner.members.size() == 2; }), 0.0);
    host.events.clear();
    joiner.events.clear();
    send_lobby_leave(third);
    players.sessions.pop_back();  // the game drops a session it left
    players.worlds.pop_back();
    ASSERT_GE(players.run_until([&] { return host.members.size() == 1 && joiner.members.size() == 1; }), 0.0);
    for (const NetSession* s : {&host, &joiner}) {
        ASSERT_EQ(s->events.size(), 1u);
        EXPECT_EQ(s->events[0].text, "Brin left the party");
        EXPECT_EQ(s->events[0].kind, NET_MEMBER_LEFT);
    }

    send_lobby_leave(host);
    ASSERT_GE(players.run_until([&] { return joiner.ended; }), 0.0);
    EXPECT_EQ(joiner.status, "The host closed the lobby.");
    EXPECT_TRUE(joiner.members.empty());
}

// ---------------------------------------------------------------------------
// Answers to a session's hello forged with the relay's address and port.
// While a session waits for the answer to its hello (its first join, or a
// reconnect once its key no longer admits lines) it reads the relay's "PF",
// "OK", "CODE" and "NO". Whoever knows a player's address and port (a former
// party member does) can write the relay's address and port on datagrams to
// it, without ever seeing what the session or the relay sent.
//
// Each case: a host (token 41) and a joiner as the game runs them, the relay
// core served by the test between frames on the test's clock, and one hello
// window: a joiner's first join; a joiner's reconnect after its link was lost
// (the relay's lines to it lost until it says so); a reconnect after the
// relay restarted at once on its port (each session learns "WHO <its key>");
// a reconnect after the relay was down until both sessions said their link
// was lost and half a second more, then restarted on its port. The forger
// sends through the relay's own socket, to the session it aims at, while
// that session waits for its answer (its hello gone, its answer not taken):
// sprayed, one line just before the relay is served and one just after, in
// every frame of the wait; or once, just before the relay is served in the
// first frame of the wait (while the relay is down, in the outage). Loopback
// delivers in the order sent, so the poll that reads the relay's answer (or,
// while the relay is down, its silence) reads the forged line right ahead of
// it and right behind it. Sprayed lines stand around every answer of the
// wait; a single one is what a session that acts on it goes on from alone
// (a host that took a forged code then asks the relay for that code with a
// proven hello). The forms are those a forger can
// write without reading a hello: the plain answers of a game that does not
// bind its hello, the relay's "KICK" and "GONE" plain, and the answers that
// echo a session's value and attempt number, with a made-up value and
// attempt 1 (a first hello) or 2 (the first reconnect).
//
// Once the session is back, three more seconds of play; then both joined,
// each seeing the other, the notices those of the window itself (as the
// case without a forger shows), the host's code its own and its hello asking
// for it, each key the one the relay holds for it, and a forger's "JN ZZZZZZ"
// proven from its own address (127.0.0.9) answered "NO No lobby with that
// code.": no lobby was opened under a code the forger made up.
//
// Without a forger the party is whole again 0.10 s (one answer's round of
// frames) after the session's link was lost or it learnt "WHO", 0.20 s
// after a joiner's first hello, and 0.60 s after both said their link was
// lost in the outage: 6.65 s after the last line they heard from each other,
// below the 8 s after which a session shows a member as lost.

namespace {

constexpr double HELLO_FRAME = 0.05;     // seconds of the clock a frame
constexpr double BACK_WITHIN = 15.0;     // seconds of the clock from the window's start to the party whole again
constexpr double OUTAGE_AFTER_LOST = 0.5;  // seconds the relay stays down after both sessions said their link was lost
constexpr uint64_t PARTY_TOKEN = 41;
constexpr const char* MADE_UP_VALUE = "PQRSTUVWXYZ23";  // 13 characters of the code alphabet, as a session's value
constexpr const char* MADE_UP_CODE = "ZZZZZZ";

// The relay core on a socket of 127.0.0.1 at an ephemeral port, served when
// the test says, as its loop would: every datagram waiting goes to the core
// at the clock given, the periodic step runs when due, what the core sends
// goes out (in the sessions' sockets when serve() returns).
class HandServedRelay {
public:
    explicit HandServedRelay(double now) : state_(std::make_unique<RelayState>(new_relay_state(now, RelayConfig{}))) {
        std::string error;
        auto s = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        if (!s || !udp_set_nonblocking(*s, error)) throw std::runtime_error(error);
        socket_ = *s;
        address_ = *udp_local_address(socket_);
    }
    ~HandServedRelay() { udp_close(socket_); }
    HandServedRelay(const HandServedRelay&) = delete;
    HandServedRelay& operator=(const HandServedRelay&) = delete;

    UdpAddress address() const { return address_; }
    // A datagram sent through it carries the relay's address and port.
    UdpSocket socket() const { return socket_; }

    bool down = false;              // what arrives is lost, nothing is sent: the relay is not running
    std::optional<UdpAddress> deaf;  // what the relay sends there is lost on the way

    void serve(double now) {
        char buffer[RELAY_RECEIVE_BYTES];
        out_.clear();
        while (auto got = udp_receive(socket_, buffer, sizeof buffer))
            if (!down && !got->truncated) relay_receive(*state_, now, got->from, std::string_view(buffer, got->size), out_);
        if (!down && relay_sweep_due(*state_, now)) relay_sweep(*state_, now, out_);
        for (const RelaySend& s : out_)
            if (!(deaf && s.to == *deaf)) udp_send(socket_, s.to, s.text);
    }
    // Running again on the same address and port, knowing nobody.
    void restart(double now) {
        state_ = std::make_unique<RelayState>(new_relay_state(now, RelayConfig{}));
        down = false;
    }
    // The code of the lobby the relay holds `member` in, and the key it gave
    // it; empty when none.
    std::string code_of(const UdpAddress& member) const {
        const auto p = state_->peers.find(member);
        return p == state_->peers.end() ? std::string() : p->second;
    }
    std::string key_of(const UdpAddress& member) const {
        for (const auto& [code, lobby] : state_->lobbies)
            for (const RelayMember& m : lobby.members)
                if (m.address == member) return std::string(m.key.data(), m.key.size());
        return {};
    }
    bool has_lobby(const std::string& code) const { return state_->lobbies.count(code) > 0; }

private:
    std::unique_ptr<RelayState> state_;
    UdpSocket socket_;
    UdpAddress address_;
    std::vector<RelaySend> out_;
};

// A player's client on an address of its own that joins as the game does
// (it proves its address when asked): the relay's answer to its "JN <code>",
// the relay served meanwhile by a thread of its own (the sessions are not
// polled then, so nothing else touches it).
std::optional<std::string> own_join_answer(HandServedRelay& relay, double now, const std::string& code) {
    std::string error;
    auto s = udp_open(udp_ipv4(127, 0, 0, 9, 0), error);
    if (!s) throw std::runtime_error(error);
    RelayClient client(*s, relay.address(), *udp_local_address(*s));
    std::atomic<bool> stop{false};
    std::thread serving([&] {
        while (!stop.load()) {
            relay.serve(now);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    client.send("JN " + code);
    std::optional<std::string> answer = client.receive(2000);
    stop.store(true);
    serving.join();
    return answer;
}

enum class HelloWindow { FIRST_JOIN, JOINER_LINK_LOST, RESTART_AT_ONCE, RESTART_AFTER_OUTAGE };

const char* window_name(HelloWindow w) {
    switch (w) {
        case HelloWindow::FIRST_JOIN: return "a joiner's first join";
        case HelloWindow::JOINER_LINK_LOST: return "a joiner's reconnect after a lost link";
        case HelloWindow::RESTART_AT_ONCE: return "a reconnect after the relay restarted at once";
        case HelloWindow::RESTART_AFTER_OUTAGE: return "a reconnect after the relay was down and restarted";
    }
    return "";
}

// The notices each session shows in the window without a forger (the host's
// from the joiner's first hello on, the joiner's from its opening; in the
// reconnect windows both from the party whole before it).
std::vector<std::string> window_notices(HelloWindow w, bool host) {
    switch (w) {
        case HelloWindow::FIRST_JOIN:
            return {host ? std::string("Alder joined the party") : std::string("You joined Hostess's party")};
        case HelloWindow::JOINER_LINK_LOST:
            if (host) return {};
            return {std::string(TEXT_LINK_LOST), std::string(TEXT_RECONNECTED)};
        case HelloWindow::RESTART_AT_ONCE: return {std::string(TEXT_RECONNECTED)};
        case HelloWindow::RESTART_AFTER_OUTAGE: return {std::string(TEXT_LINK_LOST), std::string(TEXT_RECONNECTED)};
    }
    return {};
}

// The forms a forger can write, each a line of its own.
std::vector<std::string> forged_answers() {
    const std::string key = MADE_UP_KEY, value = MADE_UP_VALUE, code = MADE_UP_CODE;
    const std::string token = std::to_string(PARTY_TOKEN);  // a former member knows the party's token
    return {
        // The plain answers.
        "NO You are banned. Visit evil.example",
        std::string(LINE_NO_LOBBY),
        "OK 1 999 " + key,
        "OK 3 " + token + " " + key,
        "CODE " + code + " " + key,
        "PF ABCDEFGH",
        "PF ABCDEFGHJKLMNPQR",
        "KICK You were kicked by a forger.",
        "GONE",
        // The answers that echo a value and an attempt, with a made-up value.
        "NO " + value + " 1 You are banned. Visit evil.example",
        "NO " + value + " 2 You are banned. Visit evil.example",
        "OK " + value + " 1 1 999 " + key,
        "OK " + value + " 2 1 " + token + " " + key,
        "CODE " + value + " 1 " + code + " " + key,
        "CODE " + value + " 2 " + code + " " + key,
        "PF " + value + " 1 ABCDEFGH",
        "PF " + value + " 2 ABCDEFGHJKLMNPQR",
    };
}

std::string joined_texts(const std::vector<NetEvent>& events) {
    std::string text;
    for (const NetEvent& e : events) text += (text.empty() ? "" : " | ") + e.text;
    return "[" + text + "]";
}

// A host and a joiner, the relay served by the test, and the forger.
struct HelloParty {
    HandServedRelay relay{100.0};
    double now = 100.0;
    std::deque<NetSession> sessions;  // a deque: references stay valid as it grows
    std::vector<std::unique_ptr<WorldState>> worlds;
    std::function<void()> after_polls;  // what the window does in each frame once the sessions polled
    const NetSession* target = nullptr;  // whom the forger aims at
    std::string forged;                  // its line; empty: nothing forged
    bool once = false;                   // one line in all, else around each answer of the wait
    int forged_sent = 0;

    NetSession& open(const std::string& name, bool host, const std::string& hello) {
        NetOpenResult r = new_net_session(name, host, hello, relay.address(), now);
        if (!r.session) throw std::runtime_error(r.error);
        sessions.push_back(std::move(*r.session));
        worlds.push_back(std::make_unique<WorldState>());
        return sessions.back();
    }
    void forge() {
        UdpSocket relays_own = relay.socket();
        udp_send(relays_own, session_address(*target), forged);
        ++forged_sent;
    }
    // One frame: the clock moves, every session polls (a waiting one sends
    // its hello), the forged line, the relay served, the forged line.
    void frame() {
        now += HELLO_FRAME;
        for (size_t i = 0; i < sessions.size(); ++i) poll_net_session_at(sessions[i], now, float(HELLO_FRAME), *worlds[i]);
        if (after_polls) after_polls();
        const bool waits = target && !forged.empty() && !target->joined && !target->ended;
        if (waits && (!once || forged_sent == 0)) forge();
        relay.serve(now);
        if (waits && !once) forge();
    }
    bool run_until(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += HELLO_FRAME) {
            frame();
            if (done()) return true;
        }
        return false;
    }
};

bool each_sees_the_other(const NetSession& host, const NetSession& joiner) {
    return host.joined && joiner.joined && host.members.size() == 1 && joiner.members.size() == 1;
}

int failed_checks() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

// One case: the window, the forger aimed at the host (else the joiner),
// `forged` its line (empty: no forger), sent once or sprayed. Reports what
// it saw on one line.
void expect_forged_answers_ignored(HelloWindow window, bool at_host, const std::string& forged, bool once) {
    SCOPED_TRACE(std::string(window_name(window)) + ", forged " + (once ? "once" : "sprayed") + " at the " +
                 (at_host ? "host" : "joiner") + ": \"" + forged + "\"");
    const int failed_before = failed_checks();
    HelloParty party;
    party.once = once;
    NetSession& host = party.open("Hostess", true, write_make_line(PARTY_TOKEN));
    host.token = PARTY_TOKEN;
    ASSERT_TRUE(party.run_until([&] { return host.joined; }, BACK_WITHIN)) << host.status;
    const std::string code = host.code;
    ASSERT_EQ(code.size(), 6u);
    host.events.clear();
    if (window == HelloWindow::FIRST_JOIN) party.forged = forged;  // from the joiner's first hello on
    NetSession& joiner = party.open("Alder", false, write_join_line(code));
    joiner.code = code;
    if (window == HelloWindow::FIRST_JOIN) party.target = &joiner;
    double window_start = party.now;
    bool back = party.run_until([&] { return each_sees_the_other(host, joiner); }, BACK_WITHIN);

    if (window != HelloWindow::FIRST_JOIN) {
        ASSERT_TRUE(back) << "the party did not form: host " << host.status << ", joiner " << joiner.status;
        host.events.clear();
        joiner.events.clear();
        party.target = at_host ? &host : &joiner;
        party.forged = forged;
        if (window == HelloWindow::JOINER_LINK_LOST) {
            // The relay's lines to the joiner are lost until it says it lost its link.
            party.relay.deaf = session_address(joiner);
            party.after_polls = [&] {
                if (joiner.reconnecting) party.relay.deaf.reset();
            };
        } else if (window == HelloWindow::RESTART_AT_ONCE) {
            party.relay.restart(party.now);
        } else {
            party.relay.down = true;
            double both_lost_at = -1;
            bool restarted = false;
            party.after_polls = [&, both_lost_at, restarted]() mutable {
                if (restarted || !host.reconnecting || !joiner.reconnecting) return;
                if (both_lost_at < 0) both_lost_at = party.now;
                if (party.now - both_lost_at >= OUTAGE_AFTER_LOST - 1e-9) {
                    party.relay.restart(party.now);
                    restarted = true;
                }
            };
        }
        // Out of the party first (the window opens), then back in it.
        const bool left = party.run_until([&] { return !party.target->joined; }, 10.0);
        ASSERT_TRUE(left) << "the window did not open";
        window_start = party.now;
        back = party.run_until([&] { return each_sees_the_other(host, joiner); }, BACK_WITHIN);
    }
    EXPECT_TRUE(back) << "not back together within " << BACK_WITHIN << " s of the clock: host " << host.status
                      << ", joiner " << joiner.status;
    const double back_after = party.now - window_start;
    for (int f = 0; f < 60; ++f) party.frame();  // 3 s of play, the forger still aiming while its target waits
    party.after_polls = nullptr;

    for (NetSession* s : {&host, &joiner}) {
        const bool is_host = s == &host;
        const char* who = is_host ? "host" : "joiner";
        EXPECT_TRUE(s->joined && !s->ended && !s->reconnecting) << who << ": " << s->status;
        EXPECT_EQ(s->members.size(), 1u) << who << " does not see exactly the other";
        if (s->members.size() == 1) {
            const SessionMember& other = s->members[0];
            EXPECT_EQ(other.shown.member_id, is_host ? 1 : 0) << who;
            EXPECT_EQ(other.shown.name, is_host ? "Alder" : "Hostess") << who;
            EXPECT_GT(other.last_update, party.now - 1.0) << who << ": no state line heard in the last second";
        }
        std::vector<std::string> notices;
        for (const NetEvent& e : s->events) notices.push_back(e.text);
        EXPECT_EQ(notices, window_notices(window, is_host)) << who << "'s notices";
        const std::string relays_key = party.relay.key_of(session_address(*s));
        EXPECT_FALSE(relays_key.empty()) << "the relay holds no " << who;
        EXPECT_EQ(s->key, relays_key) << who << "'s key is not the one the relay gave it";
    }
    EXPECT_EQ(host.code, code) << "the host's code moved";
    EXPECT_EQ(host.hello, write_make_line(PARTY_TOKEN, code)) << "the host asks for another code";
    EXPECT_EQ(party.relay.code_of(session_address(host)), code) << "the relay holds the host under another code";
    EXPECT_EQ(joiner.token, PARTY_TOKEN);
    EXPECT_EQ(joiner.own_id, 1);
    const std::optional<std::string> own = own_join_answer(party.relay, party.now, MADE_UP_CODE);
    EXPECT_EQ(own, std::string(LINE_NO_LOBBY)) << "a forger's own \"JN " << MADE_UP_CODE << "\"";

    const int failed = failed_checks() - failed_before;
    std::printf("%s %s, at the %s, \"%s\" %s (%d sent): %s after %.2f s; host %s \"%s\" %s; joiner %s \"%s\" %s; own JN %s: "
                "\"%s\"\n",
                failed ? "FAILED" : "held", window_name(window), at_host ? "host" : "joiner", forged.c_str(),
                once ? "once" : "sprayed", party.forged_sent, back ? "back" : "NOT BACK", back_after, host.code.c_str(),
                host.status.c_str(), joined_texts(host.events).c_str(), joiner.joined ? "joined" : "not joined",
                joiner.status.c_str(), joined_texts(joiner.events).c_str(), MADE_UP_CODE,
                own.value_or("(no answer)").c_str());
}

// The case without a forger, then every form, sprayed and once.
void expect_window_holds(HelloWindow window, bool at_host) {
    expect_forged_answers_ignored(window, at_host, "", false);
    for (const std::string& line : forged_answers())
        for (bool once : {false, true}) expect_forged_answers_ignored(window, at_host, line, once);
}

}  // namespace

TEST(RelayForgery, AnswersForgedAtAJoinersFirstJoinLetItJoin) {
    expect_window_holds(HelloWindow::FIRST_JOIN, false);
}

TEST(RelayForgery, AnswersForgedAtAJoinerReconnectingAfterALostLinkLetItBackIn) {
    expect_window_holds(HelloWindow::JOINER_LINK_LOST, false);
}

TEST(RelayForgery, AnswersForgedAtAJoinerReconnectingAfterARelayRestartLetItBackIn) {
    expect_window_holds(HelloWindow::RESTART_AT_ONCE, false);
    expect_window_holds(HelloWindow::RESTART_AFTER_OUTAGE, false);
}

TEST(RelayForgery, AnswersForgedAtAHostReconnectingAfterARelayRestartLeaveItsCode) {
    expect_window_holds(HelloWindow::RESTART_AT_ONCE, true);
    expect_window_holds(HelloWindow::RESTART_AFTER_OUTAGE, true);
}
