// The party session against the relay on 127.0.0.1 (ephemeral ports), and
// against a scripted peer for the lines a relay sends only in rare cases.
// Session clocks are the test's own. The relay that a party's frames drive
// serves in the test's own thread between frames, so what a frame sees
// never depends on how soon another thread was scheduled; only the clocked
// relay of the keep-alive tests runs in a thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "game/tables.h"
#include "game/world.h"
#include "net/net_session.h"
#include "net/protocol_lines.h"
#include "net/relay_server.h"

namespace {

// A relay on a loopback port (ephemeral at first) that can be stopped and
// started again on the same port, as a restarted relay would be. It serves
// when the test calls serve(): every datagram waiting, as the relay loop
// would, and its answers are in the sessions' sockets when serve() returns
// (loopback delivers as it sends).
class RestartableRelay {
public:
    explicit RestartableRelay(RelayConfig config = {}) : config_(std::move(config)) {
        start(udp_ipv4(127, 0, 0, 1, 0));
    }
    ~RestartableRelay() { udp_close(socket_); }
    void restart() {
        udp_close(socket_);
        start(address_);
    }
    UdpAddress address() const { return address_; }
    void serve() {
        constexpr double NOW = 1000.0;  // the relay's clock stands still
        char buffer[RELAY_RECEIVE_BYTES];
        out_.clear();
        while (auto got = udp_receive(socket_, buffer, sizeof buffer))
            if (!got->truncated) relay_receive(*state_, NOW, got->from, std::string_view(buffer, got->size), out_);
        if (relay_sweep_due(*state_, NOW)) relay_sweep(*state_, NOW, out_);
        for (const RelaySend& send : out_) udp_send(socket_, send.to, send.text);
    }

private:
    void start(const UdpAddress& where) {
        std::string error;
        auto s = udp_open(where, error);
        if (!s) throw std::runtime_error(error);
        socket_ = *s;
        address_ = *udp_local_address(socket_);
        udp_set_receive_timeout(socket_, 0);  // serve() takes what waits, never waits
        state_ = std::make_unique<RelayState>(new_relay_state(1000.0, config_));
    }
    RelayConfig config_;
    UdpSocket socket_;
    UdpAddress address_;
    std::unique_ptr<RelayState> state_;
    std::vector<RelaySend> out_;
};

// Sessions that share one test clock; each has its own world.
struct Party {
    double now = 100.0;
    std::vector<NetSession> sessions;
    std::vector<std::unique_ptr<WorldState>> worlds;
    // The relay served after every frame in the test's thread; without one
    // (a relay thread) each frame of run_until is followed by a short pause.
    RestartableRelay* relay = nullptr;

    NetSession& add(const std::string& name, bool host, const std::string& hello, const UdpAddress& server) {
        NetOpenResult r = new_net_session(name, host, hello, server, now);
        if (!r.session) throw std::runtime_error(r.error);
        if (host) r.session->token = 4242;
        sessions.push_back(std::move(*r.session));
        worlds.push_back(std::make_unique<WorldState>());
        return sessions.back();
    }
    // One frame for everyone: the clock moves by dt.
    void frame(float dt = 0.05f) {
        now += dt;
        for (size_t i = 0; i < sessions.size(); ++i) poll_net_session_at(sessions[i], now, dt, *worlds[i]);
        if (relay) relay->serve();
    }
    // Frames until `done`: the relay served between them, or short real
    // pauses while a relay thread answers.
    bool run_until(const std::function<bool()>& done, int frames = 300) {
        for (int i = 0; i < frames; ++i) {
            frame();
            if (done()) return true;
            if (!relay) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return false;
    }
};

bool has_event(const NetSession& s, std::string_view text, uint8_t kind) {
    return std::any_of(s.events.begin(), s.events.end(),
                       [&](const NetEvent& e) { return e.text == text && e.kind == kind; });
}

size_t count_event(const NetSession& s, std::string_view text) {
    return size_t(std::count_if(s.events.begin(), s.events.end(), [&](const NetEvent& e) { return e.text == text; }));
}

const char* const NAMES[] = {"Hostess", "Alder", "Brin", "Corwen"};

// A host and three joiners on one relay, each joiner coming once the one
// before it has settled in (its JOIN_SETTLE_SECONDS over), everyone seeing
// everyone. A newcomer's clock is held (its polls take no time) until it has
// heard everyone already there, however slowly the relay thread answers
// (for 4.5 s of real time at least): they then fall within its first
// second, as they would on a quick link.
void open_full_party(Party& party, const UdpAddress& relay) {
    NetSession& host = party.add(NAMES[0], true, write_make_line(4242), relay);
    ASSERT_TRUE(party.run_until([&] { return host.joined; }));
    EXPECT_EQ(host.status, "Lobby open");
    ASSERT_EQ(host.code.size(), 6u);
    EXPECT_EQ(host.hello, "MK 4242 " + host.code);
    const std::string code = host.code;
    for (size_t i = 1; i < 4; ++i) {
        party.add(NAMES[i], false, write_join_line(code), relay).code = code;
        ASSERT_TRUE(party.run_until([&] { return party.sessions[i].joined; })) << NAMES[i];
        // The others' clocks move a frame every tenth round, so that they
        // send their lines but never fall silent for MEMBER_LOST_SECONDS.
        const double held = party.now;
        bool heard = false;
        for (int k = 0; k < 1500 && !heard; ++k) {
            if (k % 10 == 0) party.now += 0.05;
            for (size_t m = 0; m < party.sessions.size(); ++m)
                poll_net_session_at(party.sessions[m], m == i ? held : party.now, 0.05f, *party.worlds[m]);
            heard = party.sessions[i].members.size() == i;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        ASSERT_TRUE(heard) << NAMES[i] << " did not hear the party";
        for (int k = 0; k < int(JOIN_SETTLE_SECONDS / 0.05) + 2; ++k) party.frame();
        EXPECT_EQ(party.sessions[i].settle_left, 0.0) << NAMES[i];
    }
    ASSERT_TRUE(party.run_until([&] {
        return std::all_of(party.sessions.begin(), party.sessions.end(),
                           [](const NetSession& s) { return s.members.size() == 3; });
    }));
}

// The relay's clock above stands still, so its state lines "per second"
// are a member's state lines for the whole test: a party that takes many
// frames to form needs more than a second's worth.
RelayConfig state_lines_unbounded() {
    RelayConfig config;
    config.limits.state_lines_per_second = 1000000;
    return config;
}

TEST(NetSessionRelay, FourPlayersJoinLeaveAndTheHostCloses) {
    RestartableRelay relay(state_lines_unbounded());
    Party party;
    party.relay = &relay;
    // A helper's failed ASSERT returns from the helper only: the party may
    // then be short of members, and the lines below would read past it.
    ASSERT_NO_FATAL_FAILURE(open_full_party(party, relay.address()));
    for (size_t i = 0; i < 4; ++i) {
        const NetSession& s = party.sessions[i];
        SCOPED_TRACE(s.name);
        if (i > 0) {
            EXPECT_EQ(s.status, "Joined");
            EXPECT_EQ(s.own_id, i);
            EXPECT_EQ(s.token, 4242u);  // the host's token comes back in "OK"
        }
        // Each member is announced to those who were there before it; a
        // joiner is told that it joined the host's party, and nothing of the
        // others that were there before it.
        for (size_t j = 0; j < 4; ++j) {
            if (j == i) continue;
            const std::string joined = std::string(NAMES[j]) + " joined the party";
            EXPECT_EQ(count_event(s, joined), j > i ? 1u : 0u) << NAMES[j];
        }
        EXPECT_EQ(count_event(s, std::string("You joined ") + NAMES[0] + "'s party"), i > 0 ? 1u : 0u);
        EXPECT_EQ(s.events.size(), i == 0 ? 3u : 1u + (3u - i));
        // Everyone starts in the same place, so the world shows all three others.
        EXPECT_EQ(party.worlds[i]->party.size(), 3u);
    }
    for (NetSession& s : party.sessions) s.events.clear();

    send_lobby_leave(party.sessions[3]);
    party.sessions.pop_back();
    party.worlds.pop_back();
    ASSERT_TRUE(party.run_until([&] { return party.sessions[1].members.size() == 2; }));
    ASSERT_TRUE(party.run_until([&] { return party.sessions[0].members.size() == 2; }));
    for (const NetSession& s : party.sessions) EXPECT_TRUE(has_event(s, "Corwen left the party", NET_MEMBER_LEFT));

    send_lobby_leave(party.sessions[0]);
    // In the poll that reads "GONE" the world's party list is already empty.
    NetSession& joiner = party.sessions[1];
    WorldState& world = *party.worlds[1];
    bool closed = false;
    for (int i = 0; i < 300 && !closed; ++i) {
        relay.serve();
        party.now += 0.05;
        poll_net_session_at(joiner, party.now, 0.05f, world);
        closed = joiner.ended;
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(joiner.status, "The host closed the lobby.");
    EXPECT_TRUE(has_event(joiner, "The host closed the lobby.", NET_WARNING));
    EXPECT_TRUE(joiner.members.empty());
    EXPECT_TRUE(world.party.empty());
    EXPECT_FALSE(joiner.joined);
}

TEST(NetSessionRelay, RelayRestartReconnectsUnderTheSameCode) {
    RestartableRelay relay;
    Party party;
    party.relay = &relay;
    NetSession& host0 = party.add("Hostess", true, write_make_line(4242), relay.address());
    ASSERT_TRUE(party.run_until([&] { return host0.joined; }));
    const std::string first_code = host0.code;
    party.add("Alder", false, write_join_line(first_code), relay.address()).code = first_code;
    ASSERT_TRUE(party.run_until([&] { return party.sessions[1].members.size() == 1; }));
    const std::string code = party.sessions[0].code;
    for (NetSession& s : party.sessions) s.events.clear();

    relay.restart();  // a relay that knows nobody, on the same address
    bool host_saw = false, joiner_saw = false;
    ASSERT_TRUE(party.run_until(
        [&] {
            host_saw |= party.sessions[0].status == "Reconnecting\u2026";
            joiner_saw |= party.sessions[1].status == "Reconnecting\u2026";
            return has_event(party.sessions[0], "Reconnected", NET_GOOD_NEWS) &&
                   has_event(party.sessions[1], "Reconnected", NET_GOOD_NEWS);
        },
        600));
    EXPECT_TRUE(host_saw);
    EXPECT_TRUE(joiner_saw);
    for (const NetSession& s : party.sessions) {
        EXPECT_TRUE(s.joined);
        EXPECT_FALSE(s.reconnecting);
        EXPECT_FALSE(s.ended);
        EXPECT_EQ(s.code, code);
        EXPECT_EQ(s.token, 4242u);
        EXPECT_EQ(count_event(s, "Reconnected"), 1u);
    }
}

// A party on the host's PC: while the joiner's link is down the host's game
// starts again, and its relay with it, and the host opens a new lobby (a new
// token) on the same port. The joiner's reconnecting "JN *" lands in that
// lobby; it leaves it with the key that lobby gave it, so the relay really
// frees its place there: the next player to join gets the id it held, and
// the host never sees it.
TEST(NetSessionRelay, AJoinerPutIntoAnotherLobbyLeavesItForGood) {
    RelayConfig config = state_lines_unbounded();
    config.limits.make_from_loopback_only = true;  // the relay inside a hosting game
    RestartableRelay relay(config);
    Party party;
    party.relay = &relay;
    party.add("Hostess", true, write_make_line(4242), relay.address());
    ASSERT_TRUE(party.run_until([&] { return party.sessions[0].joined; }));
    party.add("Alder", false, write_join_line("*"), relay.address());
    ASSERT_TRUE(party.run_until([&] { return party.sessions[1].members.size() == 1; }));
    ASSERT_EQ(party.sessions[1].own_id, 1);

    // The host's game goes away and comes back hosting a new party.
    party.sessions.erase(party.sessions.begin());
    party.worlds.erase(party.worlds.begin());
    relay.restart();
    party.add("Hostess", true, write_make_line(5151), relay.address()).token = 5151;
    const size_t joiner = 0, host = 1;
    ASSERT_TRUE(party.run_until([&] { return party.sessions[joiner].ended; }, 600));
    EXPECT_EQ(party.sessions[joiner].status, TEXT_LOBBY_REPLACED);
    EXPECT_TRUE(party.sessions[host].joined);

    party.add("Brin", false, write_join_line("*"), relay.address());
    ASSERT_TRUE(party.run_until([&] { return party.sessions[2].members.size() == 1; }));
    EXPECT_EQ(party.sessions[2].token, 5151u);
    EXPECT_EQ(party.sessions[2].own_id, 1) << "the place the reconnecting joiner was given is free again";
    ASSERT_TRUE(party.run_until([&] { return party.sessions[host].members.size() == 1; }));
    EXPECT_EQ(party.sessions[host].members[0].shown.name, "Brin");
    EXPECT_EQ(count_event(party.sessions[host], "Alder joined the party"), 0u);
}

// A scripted peer on 127.0.0.1 that stands in for the relay.
struct ScriptedPeer {
    UdpSocket socket;
    UdpAddress address;
    std::optional<UdpAddress> session;  // learnt from the first line received

    ScriptedPeer() {
        std::string error;
        socket = *udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        address = *udp_local_address(socket);
        udp_set_receive_timeout(socket, 1);
    }
    ~ScriptedPeer() { udp_close(socket); }
    // Every line waiting now.
    std::vector<std::string> drain(int wait_ms = 20) {
        std::vector<std::string> lines;
        udp_set_receive_timeout(socket, wait_ms);
        char buffer[2048];
        while (auto got = udp_receive(socket, buffer, sizeof buffer)) {
            session = got->from;
            lines.emplace_back(buffer, got->size);
            udp_set_receive_timeout(socket, 1);
        }
        return lines;
    }
    void say(std::string_view line) { udp_send(socket, *session, line); }
};

constexpr float CAPPED_FRAME_STEP = 1.0f / 30.0f;  // seconds: the step the game loop gives a slow frame

// A session that talks to a scripted peer, polled with the test's clock.
struct Scripted {
    ScriptedPeer peer;
    WorldState world;
    NetSession session;
    double now = 50.0;

    Scripted(bool host, std::string hello) {
        NetOpenResult r = new_net_session("Tester", host, hello, peer.address, now);
        session = std::move(*r.session);
        poll(0.0f);  // the first hello goes out at once
        peer.drain();
    }
    void poll(float dt = 0.05f) {
        now += dt;
        poll_net_session_at(session, now, dt, world);
    }
    // One slow frame: the clock moves by `seconds`, the session gets the capped step.
    void slow_poll(double seconds) {
        now += seconds;
        poll_net_session_at(session, now, CAPPED_FRAME_STEP, world);
    }
    // The peer says the lines as a relay writes them (an answer to the hello,
    // "OK", "NO", "CODE" or "PF", with the session's attempt after its tag);
    // the session reads them in one poll.
    void hear(std::initializer_list<std::string_view> lines) {
        for (std::string_view l : lines) peer.say(as_answer(l));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        poll();
    }
    // The same with the lines as they are, as a forger writes them.
    void hear_raw(std::initializer_list<std::string_view> lines) {
        for (std::string_view l : lines) peer.say(l);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        poll();
    }
    std::string as_answer(std::string_view line) const {
        for (std::string_view tag : {"OK", "NO", "CODE", "PF"})
            if (line.substr(0, tag.size()) == tag && (line.size() == tag.size() || line[tag.size()] == ' '))
                return write_hello_answer(line, session.attempt_value, session.attempt);
        return std::string(line);
    }
    // The hello the session sends now, with the stand-in or `proof`.
    std::string hello_sent(std::string_view proof = PROOF_STAND_IN) const {
        return write_hello_line(proof, session.attempt_value, session.attempt, session.hello);
    }
};

TEST(NetSessionScripted, NoServerHelloEveryHalfSecondThenGivesUp) {
    struct Case {
        std::string code;
        std::string_view message;
    };
    const Case cases[] = {
        {"ABCDEF", "Can't reach the multiplayer server."},
        {"DALSAJW", "Can't reach the host's PC. The host must open UDP port 47778 on their router."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ScriptedPeer silent;
        Party party;
        NetSession& s = party.add("Tester", false, "JN " + c.code, silent.address);
        s.code = c.code;
        std::vector<double> hello_times;
        const float dt = 0.125f;  // exact in binary, so the half-second beats are exact
        double ended_at = 0;
        for (int i = 0; i <= 12 * 8; ++i) {
            poll_net_session_at(s, party.now, i == 0 ? 0.0f : dt, *party.worlds[0]);
            for (const std::string& line : silent.drain(2)) {
                EXPECT_EQ(line, write_hello_line(PROOF_STAND_IN, s.attempt_value, 1, "JN " + c.code));
                hello_times.push_back(party.now - 100.0);
            }
            if (s.ended && ended_at == 0) ended_at = party.now - 100.0;
            party.now += dt;
        }
        ASSERT_EQ(hello_times.size(), 21u);  // 0, 0.5 .. 10.0
        for (size_t k = 0; k < hello_times.size(); ++k) EXPECT_DOUBLE_EQ(hello_times[k], 0.5 * double(k));
        EXPECT_DOUBLE_EQ(ended_at, 10.125);
        EXPECT_EQ(s.status, c.message);
    }
}

TEST(NetSessionScripted, VoiceQueueHoldsAtMost64FromOthers) {
    Scripted t(true, "MK 1");
    t.hear({"CODE ABCDEF", "D V 0 own-voice", "D V 4 bad-id", "D V 1"});
    EXPECT_TRUE(t.session.voice_queue.empty());  // own id, id 4, no payload
    for (int i = 0; i < 70; ++i) t.peer.say("D V " + std::to_string(1 + i % 3) + " p" + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    t.poll();
    ASSERT_EQ(t.session.voice_queue.size(), VOICE_QUEUE_MAX);
    EXPECT_EQ(t.session.voice_queue.front().payload, "p0");
    EXPECT_EQ(t.session.voice_queue.back().payload, "p63");
    EXPECT_EQ(t.session.voice_queue[1].sender, 2);
    t.session.voice_queue.clear();  // the game loop takes them
    t.hear({"D V 3 again"});
    EXPECT_EQ(t.session.voice_queue.size(), 1u);
}

bool has_control(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = uint8_t(text[i]);
        if (b < 0x20 || b == 0x7F) return true;
        if (b == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) >= 0x80 && uint8_t(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

TEST(NetSessionScripted, RelayTextsAreCleanedAndCapped) {
    {
        Scripted t(false, "JN ABCDEF");
        t.hear({"OK 1 7", "KICK Bad\x1b[31mname\x07 here\xC2\x9B"});
        EXPECT_TRUE(t.session.ended);
        EXPECT_EQ(t.session.status, "Bad[31mname here");
        ASSERT_EQ(t.session.events.size(), 1u);
        EXPECT_EQ(t.session.events[0].kind, NET_REFUSED);
        EXPECT_FALSE(has_control(t.session.events[0].text));
    }
    {
        Scripted t(false, "JN ABCDEF");
        t.hear({"NO " + std::string(400, 'x') + "\x01"});
        EXPECT_TRUE(t.session.ended);
        EXPECT_EQ(t.session.status, std::string(SHOWN_TEXT_MAX, 'x'));
    }
    {
        Scripted t(true, "MK 9");
        t.session.token = 9;
        t.hear({"CODE AB\x01\x1b" "CD\xC2\x9B" "EF"});
        EXPECT_EQ(t.session.code, "ABCDEF");
        EXPECT_EQ(t.session.hello, "MK 9 ABCDEF");
        EXPECT_EQ(t.session.status, "Lobby open");
    }
}

// A relay's texts are a stranger's text (a game can be pointed at any
// relay): what the player reads of "NO", "KICK", "CODE" and an announcement
// loses Unicode's format characters as well as control characters. U+202E
// would turn the rest of a line around, U+200B hide where a word ends,
// U+2066..U+2069 isolate a stretch, U+00AD and U+FEFF hide in it.
TEST(NetSessionScripted, RelayTextsLoseFormatCharacters) {
    struct Case {
        const char* what;
        bool host;
        std::vector<std::string> lines;  // heard in order
        std::string status;
        std::string code = "", title = "", body = "";  // empty: not looked at
    };
    const Case cases[] = {
        {"NO", false, {"NO You are \u202Ebanned\u202C. Visit \u200Bevil\u2066.\u2069example"}, "You are banned. Visit evil.example"},
        {"KICK", false, {"OK 1 7", "KICK Bad\u00ADname\uFEFF, \u202Dgo\u202C."}, "Badname, go."},
        {"CODE", true, {"CODE AB\u200BCD\u2060EF"}, "Lobby open", "ABCDEF"},
        {"an announcement", false, {"OK 1 7", "D AN 30 Ser\u202Ever news|Back at \u2067noon\u2069"}, "Joined", "", "Server news",
         "Back at noon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scripted t(c.host, c.host ? "MK 9" : "JN ABCDEF");
        t.session.token = 9;
        for (const std::string& line : c.lines) t.hear({line});
        EXPECT_EQ(t.session.status, c.status);
        for (const NetEvent& e : t.session.events) EXPECT_EQ(e.text, c.status);
        if (!c.code.empty()) {
            EXPECT_EQ(t.session.code, c.code);
        }
        if (!c.title.empty()) {
            ASSERT_TRUE(t.session.announcement);
            EXPECT_EQ(t.session.announcement->title, c.title);
            EXPECT_EQ(t.session.announcement->body, c.body);
        }
    }
}

// An answer to the hello counts only as the answer to this attempt: while
// the hello waits, "OK", "NO", "CODE" and "PF" act only with the session's
// attempt value and number after their tag. Without them, with a value one
// character off, another attempt's number or a made-up value (what a
// forger who writes the relay's address on a datagram can send), they
// change nothing and do not count as hearing the relay; nor does any other
// line before the relay has admitted the session.
TEST(NetSessionScripted, AnAnswerCountsOnlyWithTheHellosAttempt) {
    for (const bool reconnecting : {false, true}) {
        SCOPED_TRACE(reconnecting ? "reconnecting" : "first join");
        Scripted t(false, "JN ABCDEF");
        if (reconnecting) {
            t.hear({"OK 1 7 ABCDEFGHJKLMN"});
            ASSERT_TRUE(t.session.joined);
            t.hear({"WHO ABCDEFGHJKLMN"});
            ASSERT_TRUE(t.session.reconnecting);
            ASSERT_EQ(t.session.attempt, 2u);
        }
        const std::string value = t.session.attempt_value;
        std::string near = value;
        near.back() = near.back() == 'A' ? 'B' : 'A';
        const std::string number = std::to_string(t.session.attempt);
        const std::string other = std::to_string(t.session.attempt + 1);
        const std::string made_up = "PQRSTUVWXYZ23";
        std::vector<std::string> forged;
        for (const std::string& echo : {std::string(), value + " " + other, near + " " + number, made_up + " " + number,
                                        made_up + " 1", number})
            for (const char* answer : {"NO Banned.", "OK 1 999 ABCDEFGHJKLMN", "CODE ZZZZZZ ABCDEFGHJKLMN", "PF ABCDEFGH"}) {
                const std::string_view a = answer;
                const size_t space = a.find(' ');
                forged.push_back(std::string(a.substr(0, space)) + (echo.empty() ? "" : " " + echo) +
                                 std::string(a.substr(space)));
            }
        if (!reconnecting)
            for (const char* line : {"KICK Go away.", "GONE", "WHO", "D BYE 0", "D P 0 Ghost 1 1 0 0 3 0 0 0 80", "KA"})
                forged.push_back(line);
        const double heard_at = t.session.last_receive;
        const std::string status = t.session.status;
        for (const std::string& line : forged) {
            SCOPED_TRACE(line);
            t.hear_raw({line});
            EXPECT_FALSE(t.session.joined || t.session.ended);
            EXPECT_EQ(t.session.status, status);
            EXPECT_TRUE(t.session.proof.empty());
            EXPECT_TRUE(t.session.members.empty());
            EXPECT_EQ(t.session.refusals, 0);
            EXPECT_DOUBLE_EQ(t.session.last_receive, heard_at) << "a forged line counted as hearing the relay";
        }
        t.session.events.clear();
        t.hear({"OK 1 7 ABCDEFGHJKLMP"});  // the real answer, with the attempt
        EXPECT_TRUE(t.session.joined);
        EXPECT_EQ(t.session.key, "ABCDEFGHJKLMP");
        EXPECT_EQ(t.session.token, 7u);
    }
}

// A joined session whose keep-alive goes unanswered sends it again at once
// once 2.5 s of silence have passed (a few datagrams lost in a row on a slow
// link), then every 0.3 s, not every 2 s; 6 s of silence still lose the
// link, and an answer brings the 2-s beat back.
TEST(NetSessionScripted, AnOverdueKeepAliveGoesAgainQuickly) {
    Scripted t(false, "JN ABCDEF");
    t.hear({"OK 1 7 ABCDEFGHJKLMN"});
    ASSERT_TRUE(t.session.joined);
    const double joined_at = t.now;
    auto keepalive_times = [&](int polls) {
        std::vector<double> at;
        const double from = t.now;
        for (int i = 0; i < polls; ++i) {
            t.poll(0.125f);
            for (const std::string& line : t.peer.drain(1))
                if (line == "M ABCDEFGHJKLMN KA") at.push_back(t.now - from);
        }
        return at;
    };
    // The first "KA" went in the "OK"'s poll (read by the first drain, at
    // 0.125 s); the next 2 s on; from 2.5 s of silence (the poll that counts
    // more than 2.5 s: 2.625) at once, then at the first poll 0.3 s or more
    // after each (polls 0.125 s apart: every 0.375 s).
    std::vector<double> expected = {0.125, 2.0};
    for (double at = 2.625; at < 5.9; at += 0.375) expected.push_back(at);
    EXPECT_EQ(keepalive_times(47), expected) << "seconds after the OK";  // to 5.875 s
    EXPECT_NEAR(t.now - joined_at, 5.875, 1e-9);
    EXPECT_TRUE(t.session.joined);
    t.hear({"M ABCDEFGHJKLMN KA"});  // an answer: the beat is 2 s again
    // The quick wait running at the answer ends first, then 2 s; to 2.5 s on
    // the silence is not overdue yet.
    const std::vector<double> after = keepalive_times(20);
    ASSERT_EQ(after.size(), 2u) << "keep-alives in the 2.5 s after the answer";
    EXPECT_LE(after[0], 0.375);
    EXPECT_DOUBLE_EQ(after[1] - after[0], 2.0);
    // Silence on: the link is lost after 6 s of it, as before.
    for (int i = 0; i < 40 && t.session.joined; ++i) t.poll(0.125f);
    EXPECT_FALSE(t.session.joined);
    EXPECT_TRUE(has_event(t.session, TEXT_LINK_LOST, NET_WARNING));
}

TEST(NetSessionScripted, ReconnectingJoinerRefusesAnotherLobby) {
    Scripted t(false, "JN ABCDEF");
    t.hear({"OK 2 77"});
    ASSERT_TRUE(t.session.joined);
    t.hear({"WHO"});
    EXPECT_TRUE(t.session.reconnecting);
    EXPECT_EQ(t.session.status, "Reconnecting\u2026");
    EXPECT_TRUE(t.session.events.empty());  // "WHO" tells nothing more
    t.hear({"NO No lobby with that code."});
    EXPECT_FALSE(t.session.ended);  // ignored while reconnecting
    t.peer.drain();
    t.hear({"OK 1 78"});  // a stranger's lobby took the code
    EXPECT_TRUE(t.session.ended);
    EXPECT_FALSE(t.session.joined);
    EXPECT_EQ(t.session.status, TEXT_LOBBY_REPLACED);
    EXPECT_EQ(t.session.token, 77u);
    const auto sent = t.peer.drain();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "LV"), sent.end());

    Scripted back(false, "JN ABCDEF");
    back.hear({"OK 2 77", "WHO"});
    back.hear({"OK 3 77"});
    EXPECT_TRUE(back.session.joined);
    EXPECT_FALSE(has_event(back.session, "Reconnected", NET_GOOD_NEWS));  // not by the reply itself
    back.hear({"KA"});
    EXPECT_TRUE(has_event(back.session, "Reconnected", NET_GOOD_NEWS));
    EXPECT_EQ(back.session.own_id, 3);
}

TEST(NetSessionScripted, OnlyTheHostsBelievableDepthIsFollowed) {
    struct Case {
        std::string line;
        std::optional<uint32_t> follow;
    };
    const Case cases[] = {
        {"D P 0 Hostess 1 2 0 0 4000000000 0 0 0 100", std::nullopt},
        {"D P 0 Hostess 1 2 0 0 4e9 0 0 0 100", std::nullopt},
        {"D P 0 Hostess 1 2 0 0 1000 0 0 0 100", std::nullopt},
        {"D P 0 Hostess 1 2 0 0 999 0 0 0 100", 999u},
        {"D P 0 Hostess 1 2 0 0 12.9 0 0 0 100", 12u},
        {"D P 2 Alder 1 2 0 0 5 0 0 0 100", std::nullopt},  // not the host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Scripted t(false, "JN ABCDEF");
        t.hear({"OK 1 7", c.line});
        ASSERT_EQ(t.session.members.size(), 1u);
        EXPECT_EQ(host_depth_to_follow(t.session), c.follow);
    }
}

// The members learn of a joiner from its first state line. The
// joiner itself is the one who joined: the host it finds there is not
// announced as joining (it is told whose party it joined, however late the
// host's first line comes), nor is anyone else heard in its first second;
// whoever comes after that is.
TEST(NetSessionScripted, AJoinerIsAnnouncedToThoseAlreadyThere) {
    {
        Scripted t(false, "JN ABCDEF");
        t.hear({"OK 2 7", "D P 1 Alder 1 2 0 0 0 1 0 0 100"});
        t.hear({"D P 0 Hostess 1 2 0 0 0 1 0 0 100"});
        ASSERT_EQ(t.session.members.size(), 2u);
        ASSERT_EQ(t.session.events.size(), 1u);
        EXPECT_EQ(t.session.events[0].text, "You joined Hostess's party");
        EXPECT_EQ(t.session.events[0].kind, NET_GOOD_NEWS);
        t.session.events.clear();
        for (int i = 0; i < 20; ++i) t.poll();  // a second of 0.05 s frames
        t.hear({"D P 3 Corwen 1 2 0 0 0 1 0 0 100"});
        ASSERT_EQ(t.session.events.size(), 1u);
        EXPECT_EQ(t.session.events[0].text, "Corwen joined the party");
    }
    {
        // The first second counts at most a state-line period a poll: one
        // long frame (a place loading) does not spend it.
        Scripted t(false, "JN ABCDEF");
        t.hear({"OK 2 7"});
        t.slow_poll(6.0);
        t.hear({"D P 1 Alder 1 2 0 0 0 1 0 0 100"});
        EXPECT_TRUE(t.session.events.empty());
        // A host heard only later still started the party.
        for (int i = 0; i < 40; ++i) t.poll();
        t.hear({"D P 0 Hostess 1 2 0 0 0 1 0 0 100"});
        ASSERT_EQ(t.session.events.size(), 1u);
        EXPECT_EQ(t.session.events[0].text, "You joined Hostess's party");
    }
    {
        // To a host, everyone joined its party.
        Scripted t(true, "MK 1");
        t.hear({"CODE ABCDEF", "D P 1 Alder 1 2 0 0 0 1 0 0 100"});
        ASSERT_EQ(t.session.events.size(), 1u);
        EXPECT_EQ(t.session.events[0].text, "Alder joined the party");
    }
}

TEST(NetSessionScripted, MemberUpdatesSnapSmoothAndTimeOut) {
    Scripted t(false, "JN ABCDEF");
    t.world.depth = 3;
    t.world.in_village = 0;
    t.hear({"OK 1 7", "D P 0 Hostess 10 10 0 0 3 0 0 0.5 80 A 9 250 0.5 0 0 0 0"});
    ASSERT_EQ(t.session.members.size(), 1u);
    const PartyMember& m = t.session.members[0].shown;
    EXPECT_FLOAT_EQ(m.shown_position.x, 10.0f);
    EXPECT_EQ(m.held_weapon, 0u);  // a weapon above 4 reads as 0
    EXPECT_FLOAT_EQ(m.max_health, 250.0f);
    ASSERT_EQ(t.world.party.size(), 1u);
    // A small step is eased in, a long one is drawn at once.
    t.hear({"D P 0 Hostess 11 10 0 0 3 0 0 0 80"});
    EXPECT_GT(m.shown_position.x, 10.0f);
    EXPECT_LT(m.shown_position.x, 11.0f);
    EXPECT_GT(m.walk_blend, 0.0f);
    EXPECT_FLOAT_EQ(m.max_health, 100.0f);  // no extension: defaults
    t.hear({"D P 0 Hostess 20 10 0 0 3 0 0 0 80"});
    EXPECT_FLOAT_EQ(m.shown_position.x, 20.0f);
    EXPECT_FLOAT_EQ(m.walk_blend, 0.0f);
    // Another depth: still a member, not in this world's party list.
    t.hear({"D P 0 Hostess 20 10 0 0 4 0 0 0 80"});
    EXPECT_EQ(t.session.members.size(), 1u);
    EXPECT_TRUE(t.world.party.empty());
    // Eight seconds of silence from the member (the relay's keep-alive answers keep the link).
    for (int i = 0; i < 4; ++i) {
        t.peer.say("KA");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        t.poll(2.05f);
    }
    EXPECT_TRUE(t.session.members.empty());
    EXPECT_TRUE(has_event(t.session, "Hostess lost connection", NET_WARNING));
    EXPECT_TRUE(t.session.joined);
}

// Worked by hand for one 0.05 s frame: the follow share is 1 − e^(−0.7) =
// 0.503415 and the walk blend keeps e^(−0.6) = 0.548812 of its old value.
// A 0.1-unit step is eased to 0.0503415 (pace 0.0503415 / (0.05 × 2.8) =
// 0.359582, blend 0.451188 × 0.359582 = 0.162239, phase 7 × 0.0503415 =
// 0.352390); a turn from 0.5 to 6.0 rad goes the short way, −0.783185 rad
// eased to −0.394267; a rise to 2 units eases to 1.006829. The second frame,
// with no new line, eases the 0.0496585 left by the same share.
TEST(NetSessionScripted, MembersAreEasedAtTheirRates) {
    Scripted t(false, "JN ABCDEF");
    t.world.depth = 3;
    t.world.in_village = 0;
    t.hear({"OK 1 7", "D P 0 Hostess 10 10 0 0.5 3 0 0 0 80"});
    ASSERT_EQ(t.session.members.size(), 1u);
    const PartyMember& m = t.session.members[0].shown;
    ASSERT_FLOAT_EQ(m.shown_position.x, 10.0f);
    ASSERT_FLOAT_EQ(m.shown_yaw, 0.5f);
    t.hear({"D P 0 Hostess 10.1 10 2 6.0 3 0 0 0 80"});
    EXPECT_NEAR(m.shown_position.x, 10.0503415f, 1e-5f);
    EXPECT_NEAR(m.shown_position.y, 10.0f, 1e-6f);
    EXPECT_NEAR(m.shown_height, 1.006829f, 1e-5f);
    EXPECT_NEAR(m.shown_yaw, 0.105733f, 1e-5f);
    EXPECT_NEAR(m.walk_blend, 0.162239f, 1e-5f);
    EXPECT_NEAR(m.walk_phase, 0.352390f, 1e-5f);
    t.poll(0.05f);
    EXPECT_NEAR(m.shown_position.x, 10.0753403f, 1e-5f);
    EXPECT_NEAR(m.walk_blend, 0.169604f, 1e-5f);
    EXPECT_NEAR(m.walk_phase, 0.527382f, 1e-5f);
}

// A member's cast is shown for the 0.48 s a cast lasts, counted from the
// clock its line gave, and ends then even when no later line comes (the
// member's lines lost or its game stalled): the session runs the clock on
// by the frame's step. Frames of 1/60 s after the line's own 0.05 s poll.
TEST(NetSessionScripted, AMembersCastEndsOnTimeWhenItsLinesStop) {
    struct Case {
        uint8_t spell;
        float clock;  // seconds into the cast when the line was sent
    };
    const Case cases[] = {{SPELL_SOUL_BOLT, 0.0f}, {SPELL_GRAVE_LANCE, 0.2f}, {SPELL_SILVER_WARD, 0.4f}};
    constexpr float CAST_TIME = 0.48f;  // seconds
    constexpr float FRAME = 1.0f / 60.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spell " << int(c.spell) << " at " << c.clock);
        Scripted t(false, "JN ABCDEF");
        t.world.depth = 3;
        t.world.in_village = 0;
        const std::string line = "D P 0 Hostess 10 10 0 0 3 0 0 0 80 A 0 100 0 0 0 0 0 " + std::to_string(c.spell) +
                                 " " + std::to_string(c.clock) + " 10 10 0 14 10";
        t.hear({"OK 1 7", line});
        float since_line = 0.05f;  // the poll that read it
        float last_shown = -1.0f;
        float first_gone = -1.0f;
        while (since_line < 1.0f && first_gone < 0) {
            ASSERT_EQ(t.world.party.size(), 1u);
            const PartyMember& m = t.world.party[0];
            if (m.casting_spell == c.spell) last_shown = since_line;
            else if (m.casting_spell == 0xFF) first_gone = since_line;
            else FAIL() << "shows spell " << int(m.casting_spell);
            t.poll(FRAME);
            since_line += FRAME;
        }
        const float end = CAST_TIME - c.clock;  // after the line
        EXPECT_GE(last_shown, end - FRAME - 0.001f);
        EXPECT_LE(last_shown, end + 0.001f);
        ASSERT_GE(first_gone, 0.0f) << "still casting a second after the last line";
        EXPECT_LE(first_gone, end + FRAME + 0.001f);
    }
}

// Only the relay the session talks to is heard: another socket on the same
// host (same address, another port) that knows the session's port changes
// nothing with a state line, "GONE", "KICK" or "D BYE"; the same lines from
// the relay do take effect.
TEST(NetSessionScripted, LinesFromAnyOtherAddressChangeNothing) {
    Scripted t(false, "JN ABCDEF");
    t.world.depth = 3;
    t.world.in_village = 0;
    t.hear({"OK 1 7", "D P 0 Hostess 10 10 0 0 3 0 0 0 80"});
    ASSERT_TRUE(t.session.joined);
    ASSERT_EQ(t.session.members.size(), 1u);
    t.session.events.clear();
    ASSERT_TRUE(t.peer.session);
    ScriptedPeer stranger;
    stranger.session = t.peer.session;
    const double heard_at = t.session.last_receive;
    for (std::string_view line : {"D P 2 Stranger 12 10 0 0 3 0 0 0 80", "D P 0 Hostess 11 10 0 0 3 0 0 0 5",
                                  "D BYE 0", "KICK Go away", "GONE", "WHO"}) {
        SCOPED_TRACE(line);
        stranger.say(line);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        t.poll();
        EXPECT_TRUE(t.session.joined);
        EXPECT_FALSE(t.session.ended);
        EXPECT_FALSE(t.session.reconnecting);
        EXPECT_EQ(t.session.status, "Joined");
        EXPECT_TRUE(t.session.events.empty());
        ASSERT_EQ(t.session.members.size(), 1u);
        EXPECT_FLOAT_EQ(t.session.members[0].shown.health, 80.0f);
        EXPECT_FLOAT_EQ(t.session.members[0].received_x, 10.0f);
        EXPECT_EQ(t.world.party.size(), 1u);
        EXPECT_DOUBLE_EQ(t.session.last_receive, heard_at);
    }
    t.hear({"D P 2 Stranger 12 10 0 0 3 0 0 0 80"});
    EXPECT_EQ(t.session.members.size(), 2u);
    t.hear({"GONE"});
    EXPECT_TRUE(t.session.ended);
    EXPECT_TRUE(t.session.members.empty());
    EXPECT_TRUE(t.world.party.empty());
}

TEST(NetSessionScripted, SilenceLosesTheLinkAndRecoversOnTheNextLine) {
    Scripted t(false, "JN ABCDEF");
    t.hear({"OK 1 7"});
    t.peer.drain();
    for (int i = 0; i < 48; ++i) t.poll(0.125f);  // 6 s of frames: not yet
    EXPECT_TRUE(t.session.joined);
    t.poll(0.125f);
    EXPECT_FALSE(t.session.joined);
    EXPECT_TRUE(t.session.reconnecting);
    EXPECT_TRUE(has_event(t.session, "Connection lost. Reconnecting\u2026", NET_WARNING));
    auto sent = t.peer.drain();
    EXPECT_NE(std::find(sent.begin(), sent.end(), t.hello_sent()), sent.end());  // the hello at once
    // A reconnecting session never gives up.
    for (int i = 0; i < 30; ++i) t.poll(1.0f);
    EXPECT_FALSE(t.session.ended);
}

// An answer to the hello that comes once the session is joined (its hello,
// repeated while the first answer was on its way, answered again; or a
// refusal a relay sends when the lobby went meanwhile) changes nothing: the
// session took the first answer, and a joined one takes no other.
TEST(NetSessionScripted, AnAnswerToTheHelloOnceJoinedChangesNothing) {
    for (const char* late : {"NO No lobby with that code.", "OK 2 8", "PF ABCDEFGH", "CODE ZZZZZZ"}) {
        SCOPED_TRACE(late);
        Scripted t(false, "JN ABCDEF");
        t.hear({"OK 1 7", "D P 0 Hostess 10 10 0 0 3 0 0 0 80"});
        ASSERT_EQ(t.session.members.size(), 1u);
        t.session.events.clear();
        t.hear({late});
        EXPECT_TRUE(t.session.joined && !t.session.ended && !t.session.reconnecting);
        EXPECT_EQ(t.session.status, "Joined");
        EXPECT_EQ(t.session.own_id, 1);
        EXPECT_EQ(t.session.token, 7u);
        EXPECT_TRUE(t.session.proof.empty());
        EXPECT_EQ(t.session.members.size(), 1u);
        EXPECT_TRUE(t.session.events.empty());
    }
}

// With a relay that keys its members, the session keys every member line,
// takes the new key of a second admission, and stays joined through a "NO"
// (which such a relay never sends a joined member: only a forged line could
// bring one).
TEST(NetSessionScripted, AKeyedMemberKeysItsLinesAndIgnoresANoOnceJoined) {
    Scripted t(false, "JN ABCDEF");
    t.hear({"OK 1 7 ABCDEFGHJKLMN", "M ABCDEFGHJKLMN D P 0 Hostess 10 10 0 0 3 0 0 0 80"});
    ASSERT_TRUE(t.session.joined);
    EXPECT_EQ(t.session.key, "ABCDEFGHJKLMN");
    t.poll(2.1f);
    bool keyed_state = false, keyed_keepalive = false;
    for (const std::string& line : t.peer.drain()) {
        EXPECT_EQ(line.rfind("M ABCDEFGHJKLMN ", 0), 0u) << line;
        keyed_state = keyed_state || line.rfind("M ABCDEFGHJKLMN D P 1 Tester ", 0) == 0;
        keyed_keepalive = keyed_keepalive || line == "M ABCDEFGHJKLMN KA";
    }
    EXPECT_TRUE(keyed_state && keyed_keepalive);
    t.hear({"NO This server needs a newer version of the game. Please update it."});
    EXPECT_TRUE(t.session.joined && !t.session.ended);
    EXPECT_EQ(t.session.members.size(), 1u);
    send_lobby_leave(t.session);
    const auto left = t.peer.drain();
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.back(), "M ABCDEFGHJKLMN LV");
}

// Proofs ("PF <proof>") and member keys ("CODE <code> <key>", "OK <id>
// <token> <key>") are taken only when every character is an upper-case
// letter or a digit 2 to 9; a text with a 0, a 1, a lower-case letter or a
// character just outside those ranges is no proof (nothing is sent for it)
// and no key (the session joins and sends its lines without one).
TEST(NetSessionScripted, OnlyProofsAndKeysOfTheAlphabetAreTaken) {
    struct Case {
        std::string text;
        bool taken;
    };
    const Case proofs[] = {{"AZ29AZ29", true},   {"ABCDEFG0", false}, {"1BCDEFGH", false}, {"ABCDEFGh", false},
                           {"@BCDEFGH", false},  {"ABCDEFG[", false}, {"ABCDEF:H", false}};
    for (const Case& c : proofs) {
        SCOPED_TRACE("PF " + c.text);
        Scripted t(false, "JN ABCDEF");
        t.hear({"PF " + c.text});
        EXPECT_EQ(t.session.proof, c.taken ? c.text : "");
        const auto sent = t.peer.drain();
        EXPECT_EQ(sent, c.taken ? std::vector<std::string>{t.hello_sent(c.text)} : std::vector<std::string>{});
    }
    const Case keys[] = {{"AZ29AZ29AZ29A", true},  {"ABCDEFGHJKLM0", false}, {"1BCDEFGHJKLMN", false},
                         {"ABCDEFGHJKLMn", false}, {"@BCDEFGHJKLMN", false}, {"ABCDEFGHJKLM[", false},
                         {"ABCDE:GHJKLMN", false}};
    for (const Case& c : keys)
        for (const bool host : {true, false}) {
            SCOPED_TRACE((host ? "CODE ABCDEF " : "OK 1 7 ") + c.text);
            Scripted t(host, host ? "MK 7" : "JN ABCDEF");
            t.session.token = 7;
            t.hear({(host ? "CODE ABCDEF " : "OK 1 7 ") + c.text});
            ASSERT_TRUE(t.session.joined);
            EXPECT_EQ(t.session.key, c.taken ? c.text : "");
            t.peer.drain();
            send_lobby_leave(t.session);
            EXPECT_EQ(t.peer.drain(), std::vector<std::string>{c.taken ? "M " + c.text + " LV" : "LV"});
        }
}

// A session that holds a key acts only on "M <its key> <line>", "WHO <its
// key>" and, while its hello waits, the hello's answers. Anything else from
// the relay's address and port (which a forger can write on a datagram)
// changes nothing and does not count as hearing the relay, so forged lines
// cannot hold up a dead link either; a key one character off is another key.
TEST(NetSessionScripted, AKeyedSessionActsOnlyOnLinesWithItsKey) {
    const std::string key = "ABCDEFGHJKLMN", near = "ABCDEFGHJKLMP";
    Scripted t(false, "JN ABCDEF");
    t.hear({"OK 1 7 " + key, "M " + key + " D P 0 Hostess 10 10 0 0 3 0 0 0 80"});
    ASSERT_TRUE(t.session.joined);
    ASSERT_EQ(t.session.members.size(), 1u);
    t.session.events.clear();
    const double heard_at = t.session.last_receive;
    for (const std::string& line :
         {std::string("GONE"), std::string("KICK Go away"), std::string("WHO"), std::string("WHO ") + near,
          std::string("D BYE 0"), std::string("D P 2 Ghost 12 10 0 0 3 0 0 0 80"), std::string("KA"),
          std::string("RPOK"), std::string("OK 2 7 ") + near, std::string("NO Go away"), std::string("PF ABCDEFGH"),
          "M " + near + " GONE", "M " + near + " D BYE 0", "M " + key, "M " + key.substr(0, 12) + " GONE"}) {
        SCOPED_TRACE(line);
        t.hear({line});
        EXPECT_TRUE(t.session.joined && !t.session.ended && !t.session.reconnecting);
        EXPECT_EQ(t.session.status, "Joined");
        EXPECT_TRUE(t.session.events.empty());
        EXPECT_EQ(t.session.members.size(), 1u);
        EXPECT_EQ(t.session.key, key);
        EXPECT_EQ(t.session.own_id, 1);
        EXPECT_DOUBLE_EQ(t.session.last_receive, heard_at) << "a forged line counted as hearing the relay";
    }
    t.hear({"M " + key + " KA"});
    EXPECT_GT(t.session.last_receive, heard_at);
    t.hear({"M " + key + " D BYE 0"});
    EXPECT_TRUE(t.session.members.empty());
    EXPECT_TRUE(has_event(t.session, "Hostess left the party", NET_MEMBER_LEFT));
    t.hear({"WHO " + key});
    EXPECT_TRUE(t.session.reconnecting && !t.session.joined);

    // A host takes a code only as the answer to its hello, never once joined.
    Scripted h(true, "MK 4242");
    h.session.token = 4242;
    h.hear({"CODE QQQQQQ " + key});
    ASSERT_TRUE(h.session.joined);
    h.hear({"CODE ZZZZZZ " + near});
    EXPECT_EQ(h.session.code, "QQQQQQ");
    EXPECT_EQ(h.session.hello, "MK 4242 QQQQQQ");
    EXPECT_EQ(h.session.key, key);
}

// A poll that found nothing after a long wait (a loading step while the relay
// happened to be quiet) stands for one unanswered keep-alive, 2 s of silence,
// whatever its length: the link holds when the relay answers the next poll.
// Silence that goes on still loses the link, at the fourth such poll.
TEST(NetSessionScripted, OneLongQuietPollIsNotALostLink) {
    Scripted t(false, "JN ABCDEF");
    t.hear({"OK 1 7"});
    ASSERT_TRUE(t.session.joined);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        t.slow_poll(30.0);  // nothing arrives
        ASSERT_TRUE(t.session.joined);
        t.hear({"KA"});  // the relay answers again
    }
    EXPECT_FALSE(t.session.reconnecting);
    EXPECT_TRUE(t.session.events.empty());
    // Quiet slow polls in a row: 2, 4, then 6 s of silence, not more than 6.
    for (int i = 0; i < 3; ++i) t.slow_poll(30.0);
    EXPECT_TRUE(t.session.joined);
    t.slow_poll(30.0);
    EXPECT_FALSE(t.session.joined);
    EXPECT_TRUE(t.session.reconnecting);
    EXPECT_EQ(count_event(t.session, TEXT_LINK_LOST), 1u);
}

TEST(NetSessionScripted, PortMappingResultGivesTheCodeAndMessage) {
    Scripted t(true, "MK 1");
    auto slot = std::make_shared<PortMapResult>();
    t.session.self_hosted = true;
    t.session.port_map = slot;
    t.poll();
    EXPECT_TRUE(t.session.code.empty());  // not ready yet
    {
        std::lock_guard<std::mutex> hold(slot->lock);
        slot->address = (192u << 24) | (168u << 16) | (1u << 8) | 20u;
        slot->outcome = PORT_NOT_MAPPED;
    }
    t.poll();
    EXPECT_EQ(t.session.code, "DALSAJW");
    EXPECT_EQ(t.session.port_status,
              "Offline from the internet: only friends on your Wi-Fi can join (forward UDP 47778 for others).");
    EXPECT_TRUE(has_event(t.session, t.session.port_status, NET_WARNING));
    EXPECT_EQ(slot->outcome, PORT_NOT_READY);  // taken
    EXPECT_FALSE(t.session.port_map);
    // A self-hosted lobby keeps its own code when the relay answers.
    t.hear({"CODE QQQQQQ"});
    EXPECT_EQ(t.session.code, "DALSAJW");
    EXPECT_TRUE(t.session.joined);
}

std::vector<std::string> state_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind("D P ", 0) == 0) out.push_back(l);
    return out;
}

TEST(NetSessionScripted, StateLinesOnlyWhenJoinedAndTwentyASecond) {
    Scripted t(false, "JN ABCDEF");
    for (int i = 0; i < 5; ++i) t.poll(0.02f);
    EXPECT_TRUE(state_lines(t.peer.drain()).empty());
    t.hear({"OK 2 7"});  // the first line goes out in the poll that finds the session joined
    auto sent = state_lines(t.peer.drain());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("D P 2 Tester ", 0), 0u);
    // The timer restarts at 0.05 s when a line goes, so frames of 1/32 s
    // send every second frame: 0.625 s of frames give 10 lines, not 12.
    for (int i = 0; i < 20; ++i) t.poll(0.03125f);
    EXPECT_EQ(state_lines(t.peer.drain()).size(), 10u);
}

TEST(NetSessionScripted, StateLineCarriesTheWardAndTheCastOnlyWhileTheyLast) {
    struct Case {
        uint8_t last_spell;
        float cooldown;
        uint8_t dead;
        float invuln;
        float ward;                    // expected field 20
        std::optional<uint8_t> spell;  // expected cast group
    };
    const Case cases[] = {
        {SPELL_SILVER_WARD, 0.0f, 0, 3.5f, 2.0f, std::nullopt},
        {SPELL_SILVER_WARD, 0.2f, 0, 1.25f, 1.25f, SPELL_SILVER_WARD},
        {1, 0.2f, 0, 1.25f, 0.0f, 1},
        {1, 0.2f, 1, 0.0f, 0.0f, std::nullopt},  // fallen: no cast shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.last_spell));
        Scripted t(true, "MK 1");
        t.world.player.last_spell = c.last_spell;
        t.world.player.spell_cooldown = c.cooldown;
        t.world.player.dead = c.dead;
        t.world.player.invuln_timer = c.invuln;
        t.world.player.swing_time = 0.5f;
        t.world.player.swing_timer = 0.25f;
        t.hear({"CODE ABCDEF"});
        const auto sent = state_lines(t.peer.drain());
        ASSERT_EQ(sent.size(), 1u);
        const auto line = read_state_line(sent[0], 9);
        ASSERT_TRUE(line);
        EXPECT_FLOAT_EQ(line->ward, c.ward);
        EXPECT_FLOAT_EQ(line->attack, 0.5f);
        if (c.spell) {
            EXPECT_EQ(line->spell, *c.spell);
            EXPECT_NEAR(line->cast_clock, 0.48f - c.cooldown, 0.001f);
        } else {
            EXPECT_EQ(line->spell, 255);
        }
    }
}

TEST(PortMapping, MessagesByOutcomeAndAddress) {
    auto ip = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; };
    const uint32_t lan = ip(192, 168, 0, 7);
    const std::string offline =
        "Offline from the internet: only friends on your Wi-Fi can join (forward UDP 47778 for others).";
    const std::string blocked =
        "Your router blocked auto-open. Forward UDP 47778 to this PC (192.168.0.7) in your router, then friends can join.";
    struct Case {
        uint8_t outcome;
        uint32_t address;
        std::string message;
    };
    const Case cases[] = {
        {PORT_MAPPED, ip(8, 8, 8, 8), "Port opened automatically. Friends anywhere can join."},
        {PORT_NOT_MAPPED, ip(10, 1, 2, 3), offline},
        {PORT_NOT_MAPPED, ip(172, 16, 0, 1), offline},
        {PORT_NOT_MAPPED, ip(172, 31, 255, 1), offline},
        {PORT_NOT_MAPPED, ip(172, 15, 0, 1), blocked},
        {PORT_NOT_MAPPED, ip(172, 32, 0, 1), blocked},
        {PORT_NOT_MAPPED, ip(192, 168, 1, 20), offline},
        {PORT_NOT_MAPPED, ip(192, 169, 1, 20), blocked},
        {PORT_NOT_MAPPED, ip(127, 0, 0, 1), blocked},
        {PORT_NOT_MAPPED, ip(11, 0, 0, 1), blocked},
    };
    for (const Case& c : cases) EXPECT_EQ(port_map_message(c.outcome, c.address, lan), c.message) << c.address;
}

TEST(Joining, TypedCodesAndPrefixes) {
    struct Case {
        std::string typed;
        std::string code;         // empty: refused
        std::string hello;
    };
    const Case cases[] = {
        {"abc-def", "ABCDEF", "JN ABCDEF"},
        {" qr st\xC3\xA9uv ", "QRSTUV", "JN QRSTUV"},
        {"DALSAJWX", "DALSAJW", "JN *"},
        {"dalsajw", "DALSAJW", "JN *"},
        {"EALSAJW", "", ""},  // seven characters, not a host code
        {"DALSAJ1", "", ""},
        {"ABCDE", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NetOpenResult r = join_by_code("Tester", c.typed);
        if (c.code.empty()) {
            EXPECT_FALSE(r.session);
            EXPECT_EQ(r.error, "Codes have 6 characters (online) or 7 (self-hosted).");
            continue;
        }
        ASSERT_TRUE(r.session) << r.error;
        EXPECT_EQ(r.session->code, c.code);
        EXPECT_EQ(r.session->hello, c.hello);
        EXPECT_EQ(r.session->status, "Joining\u2026");
        EXPECT_EQ(r.session->own_id, UNKNOWN_MEMBER_ID);
        if (c.hello == "JN *") {
            EXPECT_EQ(r.session->server, udp_ipv4(192, 168, 1, 20, 47778));
        }
    }
    EXPECT_EQ(strip_join_prefix("join:join:ABCDEF"), "ABCDEF");
    EXPECT_EQ(strip_join_prefix("ABCjoin:"), "ABCjoin:");
    EXPECT_EQ(strip_join_prefix("join:"), "");
}

}  // namespace

namespace {

// A relay whose clock is the test's: it drops members silent for 10 s of
// that clock, as a real relay would while a frame takes long.
struct ClockedRelay {
    std::atomic<double> clock{100.0};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> clock_reads{0};  // the relay loop reads its clock once or twice a turn
    std::atomic<uint64_t> received{0};
    UdpSocket socket;
    UdpAddress address;
    std::unique_ptr<RelayState> state;
    std::thread thread;
    ClockedRelay() {
        std::string error;
        socket = *udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        address = *udp_local_address(socket);
        state = std::make_unique<RelayState>(new_relay_state(clock.load(), RelayConfig{}));
        RelayLoopOptions options;
        options.clock = [this] {
            clock_reads.fetch_add(1);
            return clock.load();
        };
        options.received = &received;
        options.receive_timeout_ms = 5;
        thread = std::thread([this, options] { run_relay_loop(socket, *state, stop, options); });
    }
    ~ClockedRelay() { halt(); }
    // Waits (at most 2 s) until the relay has read and answered every datagram
    // sent to it so far, however busy the machine: five clock reads with no
    // datagram received hold two whole turns that found nothing to read, and
    // the second of those began after this call.
    void settle() {
        if (!thread.joinable()) return;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        uint64_t reads = clock_reads.load(), got = received.load();
        while (std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const uint64_t reads_now = clock_reads.load();
            const uint64_t got_now = received.load();
            if (got_now != got) {
                got = got_now;
                reads = reads_now;
            } else if (reads_now >= reads + 5) {
                return;
            }
        }
    }
    void halt() {
        if (!thread.joinable()) return;
        stop.store(true);
        thread.join();
        udp_close(socket);
    }
};

// Frames that each take `seconds` of the clock; the sessions get the capped step.
void slow_frames(Party& party, ClockedRelay& relay, double seconds, int count) {
    for (int i = 0; i < count; ++i) {
        party.now += seconds;
        relay.clock.store(party.now);
        for (size_t k = 0; k < party.sessions.size(); ++k)
            poll_net_session_at(party.sessions[k], party.now, CAPPED_FRAME_STEP, *party.worlds[k]);
        relay.settle();  // the relay answers meanwhile
    }
}

}  // namespace

TEST(NetSessionRelay, FramesOfEightSecondsKeepThePartyJoined) {
    ClockedRelay relay;
    Party party;
    NetSession& host = party.add(NAMES[0], true, write_make_line(4242), relay.address);
    slow_frames(party, relay, 8.0, 3);  // the hello, its proof, the answer
    ASSERT_TRUE(host.joined);
    party.add(NAMES[1], false, write_join_line(host.code), relay.address);
    slow_frames(party, relay, 8.0, 4);
    ASSERT_TRUE(party.sessions[1].joined);
    for (const NetSession& s : party.sessions) EXPECT_EQ(s.events.size(), 1u) << s.name;  // "… joined the party"
    for (NetSession& s : party.sessions) s.events.clear();

    slow_frames(party, relay, 8.0, 8);  // a minute and more of 8-second frames
    for (const NetSession& s : party.sessions) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.joined);
        EXPECT_FALSE(s.reconnecting);
        ASSERT_EQ(s.members.size(), 1u);
        for (const NetEvent& e : s.events) ADD_FAILURE() << "event: " << e.text;
    }
    // A real loss still shows, a few unanswered keep-alives later.
    relay.halt();
    slow_frames(party, relay, 8.0, 5);
    for (const NetSession& s : party.sessions) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.reconnecting);
        EXPECT_EQ(count_event(s, TEXT_LINK_LOST), 1u);
    }
}

// Threads of this process, as the system lists them.
size_t process_threads() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// A host whose game loop is stuck in one step (no poll) for three times the
// relay's silence limit, while its joiner goes on polling. The relay's clock
// runs at 12.5 times real time; the worker's period is shrunk to match.
TEST(NetSessionRelay, KeepAliveWorkerHoldsAStuckHostInItsLobby) {
    constexpr double WORKER_PERIOD = 0.05;  // real seconds: 0.625 s of the relay's clock
    constexpr int STEPS = 60;
    constexpr double RELAY_STEP = 3 * RELAY_SILENCE_SECONDS / STEPS;  // relay seconds a step
    struct Case {
        bool worker;
        bool kept;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.worker ? "with the worker" : "without it");
        const size_t threads_before = process_threads();
        ClockedRelay relay;
        Party party;
        party.add(NAMES[0], true, write_make_line(4242), relay.address);
        // Started before the joiner is added, so the running worker moves with
        // its session when the list grows.
        if (c.worker) start_session_keepalive(party.sessions[0], WORKER_PERIOD);
        ASSERT_TRUE(party.run_until([&] { return party.sessions[0].joined; }));
        party.add(NAMES[1], false, write_join_line(party.sessions[0].code), relay.address);
        ASSERT_EQ(worker_thread_started(party.sessions[0].keepalive_worker), c.worker);
        ASSERT_TRUE(party.run_until([&] { return party.sessions[1].joined && party.sessions[0].members.size() == 1 &&
                   party.sessions[1].members.size() == 1; }));
        for (NetSession& s : party.sessions) s.events.clear();

        // The host does not poll; the joiner's frames go on. With the worker,
        // the relay's clock moves a step only once the worker has sent another
        // "KA", so a loaded machine that runs the worker late cannot make the
        // stall look longer to the relay than the worker's rounds.
        uint64_t sent_before = session_keepalives_sent(party.sessions[0]);
        for (int i = 0; i < STEPS; ++i) {
            relay.clock.store(relay.clock.load() + RELAY_STEP);
            party.now += RELAY_STEP;
            poll_net_session_at(party.sessions[1], party.now, CAPPED_FRAME_STEP, *party.worlds[1]);
            if (!c.worker) {
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                continue;
            }
            constexpr double LONGEST_WAIT = 10.0;  // real seconds for one "KA"
            for (const double start = net_clock_seconds();
                 session_keepalives_sent(party.sessions[0]) == sent_before &&
                 net_clock_seconds() - start < LONGEST_WAIT;)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_GT(session_keepalives_sent(party.sessions[0]), sent_before) << "step " << i;
            sent_before = session_keepalives_sent(party.sessions[0]);
            relay.settle();  // the relay has heard it at this step's clock
        }
        // The host's step ends; a few frames let the answers arrive.
        for (int i = 0; i < 5; ++i) {
            party.frame(CAPPED_FRAME_STEP);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        NetSession& host = party.sessions[0];
        NetSession& joiner = party.sessions[1];
        if (c.kept) {
            // At least one "KA" per silence limit of the stall.
            EXPECT_GE(session_keepalives_sent(host), 3u);
            EXPECT_TRUE(host.joined);
            EXPECT_TRUE(joiner.joined);
            EXPECT_FALSE(joiner.ended);
            EXPECT_EQ(joiner.members.size(), 1u);
            EXPECT_EQ(count_event(joiner, TEXT_HOST_CLOSED), 0u);
            for (const NetEvent& e : host.events) ADD_FAILURE() << "host event: " << e.text;
            // The joiner heard no state line from the stuck host for longer
            // than its member time-out, so it may have shown the host lost
            // and back; the lobby itself stayed.
        } else {
            EXPECT_EQ(session_keepalives_sent(host), 0u);
            EXPECT_TRUE(joiner.ended);
            EXPECT_EQ(count_event(joiner, TEXT_HOST_CLOSED), 1u);
        }
        // Closing the sessions joins the worker: no thread is left behind.
        party.sessions.clear();
        relay.halt();
        EXPECT_EQ(process_threads(), threads_before);
    }
}

namespace {

size_t count_lines(const std::vector<std::string>& lines, std::string_view line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

// The worker speaks for a joined session only. Its game loop stalls (no poll)
// three times: before the lobby has answered the hello, nothing goes out;
// joined, the worker's "KA"s do; after the session has ended, however it
// ended, nothing again.
TEST(NetSessionScripted, KeepAliveWorkerSendsOnlyWhileJoined) {
    constexpr double WORKER_PERIOD = 0.02;                     // real seconds
    constexpr auto STALL = std::chrono::milliseconds(200);     // ten periods without a poll
    // A "KA" the worker chose just before the poll: a generous wait, so that
    // a loaded machine's scheduler does not hold it back past the wait.
    constexpr auto IN_FLIGHT = std::chrono::milliseconds(500);
    constexpr double LONGEST_WAIT = 20.0;  // real seconds for three keep-alives that must come
    struct Case {
        const char* name;
        bool host;
        const char* hello;
        const char* accepted;
        std::vector<const char*> end;  // heard one after the other
    };
    const Case cases[] = {
        {"the host closed the lobby", false, "JN ABCDEF", "OK 1 7", {"GONE"}},
        {"kicked", false, "JN ABCDEF", "OK 1 7", {"KICK Be kind."}},
        {"its lobby gone while it reconnected", false, "JN ABCDEF", "OK 1 7", {"WHO", "OK 2 99"}},
        {"a kicked host", true, "MK 4242", "CODE QQQQQQ", {"KICK Be kind."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted t(c.host, c.hello);
        start_session_keepalive(t.session, WORKER_PERIOD);
        ASSERT_TRUE(worker_thread_started(t.session.keepalive_worker));

        std::this_thread::sleep_for(STALL);
        EXPECT_EQ(count_lines(t.peer.drain(), "KA"), 0u) << "before the lobby answered";
        EXPECT_EQ(session_keepalives_sent(t.session), 0u);

        t.hear({c.accepted});
        ASSERT_TRUE(t.session.joined);
        t.peer.drain();  // the loop's own first "KA" and state line
        const uint64_t joined_at = session_keepalives_sent(t.session);
        // Three periods' keep-alives, however long a loaded machine takes to
        // run the worker that many rounds.
        size_t heard = 0;
        for (const double start = net_clock_seconds();
             (session_keepalives_sent(t.session) - joined_at < 3 || heard < 3) &&
             net_clock_seconds() - start < LONGEST_WAIT;) {
            std::this_thread::sleep_for(STALL / 10);
            heard += count_lines(t.peer.drain(), "KA");
        }
        EXPECT_GE(session_keepalives_sent(t.session) - joined_at, 3u) << "while joined";
        EXPECT_GE(heard, 3u);

        for (const char* line : c.end) t.hear({line});
        ASSERT_TRUE(t.session.ended);
        std::this_thread::sleep_for(IN_FLIGHT);
        t.peer.drain();
        const uint64_t ended_at = session_keepalives_sent(t.session);
        std::this_thread::sleep_for(STALL);
        EXPECT_EQ(count_lines(t.peer.drain(), "KA"), 0u) << "after the end";
        EXPECT_EQ(session_keepalives_sent(t.session), ended_at);
    }
}

// While the game loop is stuck the worker speaks for it at most once a
// period: its first "KA" a period after the last poll it saw, each next one a
// period after its own last. Counted against the time the stall took on the
// clock the worker runs on, so a busy machine that wakes the worker late only
// makes it send fewer; one "KA" more may have been on its way as the last
// poll came.
TEST(NetSessionScripted, KeepAliveWorkerSendsAtMostOneAPeriodWhileTheLoopIsStuck) {
    constexpr double WORKER_PERIOD = 0.05;  // real seconds
    constexpr uint64_t STALL_SENDS = 6;     // the stall lasts until the worker has sent this many
    constexpr double STALL_MAX = 30.0;      // real seconds: a worker that stops sending ends it sooner
    Scripted t(false, "JN ABCDEF");
    start_session_keepalive(t.session, WORKER_PERIOD);
    ASSERT_TRUE(worker_thread_started(t.session.keepalive_worker));
    t.hear({"OK 1 7"});
    ASSERT_TRUE(t.session.joined);
    t.peer.drain();  // the loop's own first "KA" and state line
    const uint64_t before = session_keepalives_sent(t.session);
    const double stuck_from = net_clock_seconds();
    t.poll();  // the last poll before the loop gets stuck: its own "KA" is not due
    while (session_keepalives_sent(t.session) - before < STALL_SENDS &&
           net_clock_seconds() - stuck_from < STALL_MAX)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const size_t heard = count_lines(t.peer.drain(), "KA");
    const uint64_t sent = session_keepalives_sent(t.session) - before;
    const double stuck_for = net_clock_seconds() - stuck_from;  // seconds
    ASSERT_GE(sent, STALL_SENDS) << "in " << stuck_for << " s";
    const uint64_t most = 1 + uint64_t(stuck_for / WORKER_PERIOD);
    EXPECT_LE(sent, most) << "in " << stuck_for << " s";
    EXPECT_LE(heard, most) << "in " << stuck_for << " s";
    EXPECT_GE(heard, STALL_SENDS);  // every one sent went out
}

TEST(NetSessionScripted, RefusedReconnectBacksOffButNeverGivesUp) {
    Scripted t(false, "JN ABCDEF");
    t.hear({"OK 1 7", "WHO"});
    ASSERT_TRUE(t.session.reconnecting);
    // A minute of frames, every hello answered "NO" (the lobby is gone).
    std::vector<double> hellos;
    for (int i = 0; i < 240; ++i) {
        t.poll(0.25f);
        for (const std::string& line : t.peer.drain(1)) {
            if (line != t.hello_sent()) continue;
            hellos.push_back(t.now);
            t.peer.say(t.as_answer("NO No lobby with that code."));
        }
    }
    EXPECT_FALSE(t.session.ended);
    ASSERT_GE(hellos.size(), 6u);
    // The relay allows ten refused joins a minute to an address, shared with
    // everyone behind it: one reconnecting player takes few of them.
    EXPECT_LE(hellos.size(), 14u);
    const double last_gap = hellos.back() - hellos[hellos.size() - 2];
    EXPECT_NEAR(last_gap, HELLO_BACKOFF_MAX, 0.3);
    // Ten minutes on, it still asks.
    for (int i = 0; i < 600; ++i) t.poll(1.0f);
    size_t late = 0;
    for (int i = 0; i < 40; ++i) {
        t.poll(0.25f);
        for (const std::string& line : t.peer.drain(1)) late += line == t.hello_sent() ? 1 : 0;
    }
    EXPECT_GE(late, 1u);
    EXPECT_FALSE(t.session.ended);
    // Once back in its lobby, a later reconnect starts at the half-second beat again.
    t.hear({"OK 1 7"});
    ASSERT_TRUE(t.session.joined);
    t.hear({"WHO"});
    t.peer.drain(1);
    size_t quick = 0;
    for (int i = 0; i < 21; ++i) {
        t.poll(0.05f);
        for (const std::string& line : t.peer.drain(1)) quick += line == t.hello_sent() ? 1 : 0;
    }
    EXPECT_GE(quick, 2u);
}

// Once the relay has answered with a proof it is reachable, and its answer
// to the proven hello is on its way however long the link takes: the proven
// hello goes at once, then after waits of 0.5, 1 and 2 s, then every 2 s.
// The same proof again (the relay's answer to a hello without it sent before the
// first answer came back) sends nothing; a fresh proof sends at once and
// starts the beat again.
TEST(NetSessionScripted, ProvenHellosBackOffToTwoSeconds) {
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host ? "host" : "joiner");
        const std::string hello = host ? "MK 1" : "JN ABCDEF";
        Scripted t(host, hello);
        const float dt = 0.125f;  // exact in binary, so the beats are exact
        std::vector<double> sent;  // seconds after the proof came
        double proof_came = 0;
        auto run = [&](int polls, const std::string& proven, const char* repeat_at_first_poll) {
            for (int i = 0; i < polls; ++i) {
                if (i == 1 && repeat_at_first_poll) {
                    t.peer.say(t.as_answer(repeat_at_first_poll));
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                t.poll(dt);
                for (const std::string& line : t.peer.drain(1)) {
                    EXPECT_EQ(line, proven);
                    sent.push_back(t.now - proof_came);
                }
            }
        };
        t.peer.say(t.as_answer("PF ABCDEFGH"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        proof_came = t.now + dt;
        // 7.5 s, the same proof heard again in the first second.
        run(61, t.hello_sent("ABCDEFGH"), "PF ABCDEFGH");
        EXPECT_EQ(sent, (std::vector<double>{0.0, 0.5, 1.5, 3.5, 5.5, 7.5}));
        EXPECT_FALSE(t.session.ended);

        sent.clear();
        t.peer.say(t.as_answer("PF 23456789ZZ"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        proof_came = t.now + dt;
        run(5, t.hello_sent("23456789ZZ"), nullptr);
        EXPECT_EQ(sent, (std::vector<double>{0.0, 0.5}));
    }
}

// The relay asks for proof of the session's address ("PF <proof>"): the
// hello goes again in the same poll as "PF <proof> <hello>", and every hello
// after it so until one is answered; a fresh proof replaces the one before.
// Once joined the session holds no proof, a "PF" then changes nothing, and a
// reconnect starts with the stand-in again. A "PF" that is not 8 to 16
// characters of [A-Z2-9] is ignored.
TEST(NetSessionScripted, AskedForProofTheHelloGoesAgainWithIt) {
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host ? "host" : "joiner");
        const std::string hello = host ? "MK 1" : "JN ABCDEF";
        Scripted t(host, hello);
        t.hear({"PF abcdefgh", "PF ABCDEFG", "PF ABCDEFGHJKLMNPQRS"});  // lower case, 7 and 17 characters
        EXPECT_TRUE(t.session.proof.empty());
        EXPECT_TRUE(t.peer.drain().empty()) << "nothing sent at once for a bad proof";

        t.hear({"PF ABCDEFGH"});
        EXPECT_EQ(t.peer.drain(), std::vector<std::string>{t.hello_sent("ABCDEFGH")}) << "at once, in the same poll";
        for (int i = 0; i < 10; ++i) t.poll(0.05f);  // half a second: the next hello
        EXPECT_EQ(t.peer.drain(), std::vector<std::string>{t.hello_sent("ABCDEFGH")});
        t.hear({"PF 23456789ZZ"});
        EXPECT_EQ(t.peer.drain(), std::vector<std::string>{t.hello_sent("23456789ZZ")});

        t.hear({host ? "CODE ABCDEF" : "OK 1 0"});
        ASSERT_TRUE(t.session.joined);
        EXPECT_TRUE(t.session.proof.empty());
        t.peer.drain();
        t.hear({"PF QQQQQQQQ"});
        EXPECT_TRUE(t.session.proof.empty()) << "a joined session is asked nothing";
        for (const std::string& line : t.peer.drain()) EXPECT_NE(line.substr(0, 3), "PF ") << line;

        t.hear({"WHO"});  // its membership is gone: it reconnects, a new attempt with the stand-in
        ASSERT_FALSE(t.session.joined);
        std::vector<std::string> sent = t.peer.drain();
        for (int i = 0; i < 12 && sent.empty(); ++i) {
            t.poll(0.05f);
            sent = t.peer.drain(2);
        }
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), t.hello_sent()) << "the stand-in again, and the new attempt's number";
        EXPECT_EQ(t.session.attempt, 2u);
    }
}
