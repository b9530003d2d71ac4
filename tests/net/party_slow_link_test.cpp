// A party over a slow or duplicating link: the relay core on a socket of
// 127.0.0.1, two of the game's party sessions (a host opening a lobby with
// "MK <token>", a joiner with "JN <code>", polled frame by frame), and
// between them and the relay a link the test owns: every datagram, each
// way, is held for half the round trip and then sent on, once or twice.
// The sessions speak to the link's front socket; the link speaks to the
// relay from a socket of its own for each session, so the relay sees each
// at an address and port of its own, as it would behind a router.
//
// A satellite link's round trip (about 0.6 s) is longer than the session's
// hello beat (0.5 s), so the relay hears a hello again before its answer
// has arrived; a link that duplicates datagrams does the same at any round
// trip. The party must form once and hold: the joiner hears "You joined",
// the host "… joined the party", nobody reconnects, and each sees the other
// for the next 30 s. A link cut for long enough to count as lost still
// brings each a reconnect with a new key, and the party holds again.
//
// The sessions' clock and the relay's are the test's and move together a
// frame at a time; the link counts in the same frames. The relay serves in
// the test's own thread, every datagram waiting at its socket, as its loop
// would, so nothing here depends on how soon a thread was scheduled (and
// the four parties of 40 s or so take about a third of a second).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/world.h"
#include "net/net_session.h"
#include "net/protocol_lines.h"
#include "net/relay_core.h"
#include "platform/udp_socket.h"

namespace {

constexpr double FRAME = 0.05;        // seconds of the clock a frame
constexpr double JOIN_WITHIN = 15.0;  // seconds of the clock for the host's lobby, and then for the joiner
constexpr double HOLD_SECONDS = 30.0; // the party watched once both see each other

// With the link's delays both see each other about three round trips after
// the joiner's first hello (its plain hello and the proof: one; the proven
// hello and "OK": two; its first state line through the relay to the host:
// three); seen: 3.08 round trips at 0.6 s, 3.04 at 1.2 s, 3.02 at 2.0 s,
// 3.5 with every datagram twice at 0.1 s (a frame more). The bound leaves a
// round trip and a second beyond that: a join that needed its proven hello
// again would take a round trip and a beat more.
double see_each_other_within(double round_trip) { return 4.0 * round_trip + 1.0; }

UdpSocket open_loopback_socket() {
    std::string error;
    auto s = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
    if (!s) throw std::runtime_error(error);
    if (!udp_set_nonblocking(*s, error)) throw std::runtime_error(error);
    udp_set_buffer_sizes(*s, 1 << 20);
    return *s;
}

// The relay on a socket of 127.0.0.1 at an ephemeral port, served when the
// test says: every datagram waiting is handed to the core at the clock
// given, the periodic step runs when due, and what the core sends goes out.
class ServedRelay {
public:
    explicit ServedRelay(double now) : state_(new_relay_state(now, RelayConfig{})) {
        socket_ = open_loopback_socket();
        address_ = *udp_local_address(socket_);
        state_.console = [](std::string_view) {};
    }
    ~ServedRelay() { udp_close(socket_); }
    ServedRelay(const ServedRelay&) = delete;
    ServedRelay& operator=(const ServedRelay&) = delete;
    UdpAddress address() const { return address_; }
    void serve(double now) {
        char buffer[RELAY_RECEIVE_BYTES];
        out_.clear();
        while (auto got = udp_receive(socket_, buffer, sizeof buffer))
            if (!got->truncated) relay_receive(state_, now, got->from, std::string_view(buffer, got->size), out_);
        if (relay_sweep_due(state_, now)) relay_sweep(state_, now, out_);
        for (const RelaySend& s : out_) udp_send(socket_, s.to, s.text);
    }

private:
    RelayState state_;
    UdpSocket socket_;
    UdpAddress address_;
    std::vector<RelaySend> out_;
};

// The link between the sessions and the relay. take() puts what waits on
// its sockets on its way, due `delay_frames` frames on; deliver() sends
// what is due. The delay is the same for every datagram, so each way keeps
// its order, as a long but sound line does.
class SlowLink {
public:
    SlowLink(const UdpAddress& relay, double round_trip, int copies)
        : relay_(relay), delay_frames_(uint64_t(std::lround(round_trip / 2 / FRAME))), copies_(copies) {
        front_ = open_loopback_socket();
        front_address_ = *udp_local_address(front_);
    }
    ~SlowLink() {
        udp_close(front_);
        for (Path& p : paths_) udp_close(p.socket);
    }
    SlowLink(const SlowLink&) = delete;
    SlowLink& operator=(const SlowLink&) = delete;

    UdpAddress address() const { return front_address_; }

    // While cut, whatever comes in is lost (what is on its way still arrives).
    bool cut = false;

    void take(uint64_t frame) {
        char buffer[2048];
        while (auto got = udp_receive(front_, buffer, sizeof buffer))
            if (!cut) launch(frame, path_for(got->from), true, std::string(buffer, got->size));
        for (size_t i = 0; i < paths_.size(); ++i)
            while (auto got = udp_receive(paths_[i].socket, buffer, sizeof buffer)) {
                if (!(got->from == relay_) || cut) continue;
                std::string text(buffer, got->size);
                note_admission(paths_[i], text);
                launch(frame, i, false, std::move(text));
            }
    }
    void deliver(uint64_t frame) {
        while (!queue_.empty() && queue_.front().due <= frame) {
            const InFlight& d = queue_.front();
            if (d.to_relay) udp_send(paths_[d.path].socket, relay_, d.bytes);
            else udp_send(front_, paths_[d.path].session, d.bytes);
            queue_.pop_front();
        }
    }

    // The relay's admitting answers ("CODE" and "OK") sent towards the
    // session on `port`, and the different member keys they carried, in the
    // order they first came.
    struct Admissions {
        size_t answers = 0;
        std::vector<std::string> keys;
    };
    Admissions admissions(uint16_t port) const {
        for (const Path& p : paths_)
            if (p.session.port == port) return p.admissions;
        return {};
    }

private:
    struct Path {
        UdpAddress session;  // where the session sends from
        UdpSocket socket;    // where the relay sees it
        Admissions admissions;
    };
    struct InFlight {
        uint64_t due = 0;  // frame
        size_t path = 0;
        bool to_relay = false;
        std::string bytes;
    };

    size_t path_for(const UdpAddress& session) {
        for (size_t i = 0; i < paths_.size(); ++i)
            if (paths_[i].session == session) return i;
        paths_.push_back(Path{session, open_loopback_socket(), {}});
        return paths_.size() - 1;
    }
    void launch(uint64_t frame, size_t path, bool to_relay, std::string bytes) {
        for (int k = 0; k < copies_; ++k) queue_.push_back(InFlight{frame + delay_frames_, path, to_relay, bytes});
    }
    // "CODE <code> <key>" and "OK <id> <token> <key>": the key is the last field.
    static void note_admission(Path& p, const std::string& text) {
        const bool code = text.rfind("CODE ", 0) == 0, ok = text.rfind("OK ", 0) == 0;
        if (!code && !ok) return;
        ++p.admissions.answers;
        std::string key = text.substr(text.rfind(' ') + 1);
        auto& keys = p.admissions.keys;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    }

    UdpAddress relay_;
    uint64_t delay_frames_;
    int copies_;
    UdpSocket front_;
    UdpAddress front_address_;
    std::vector<Path> paths_;
    std::deque<InFlight> queue_;
};

std::string joined_texts(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += "\n  " + t;
    return texts.empty() ? " (none)" : all;
}

struct Player {
    NetSession session;
    std::unique_ptr<WorldState> world = std::make_unique<WorldState>();
    std::vector<std::string> events;  // every event's text, in order
    std::string name;
};

// The relay, the link and the players, one frame at a time: what is due
// reaches the relay and the sessions, the relay answers, every session polls,
// and what they sent goes on its way.
struct SlowParty {
    double now = 100.0;  // seconds, the sessions' clock and the relay's
    uint64_t frame = 0;
    ServedRelay relay{now};
    SlowLink link;
    std::deque<Player> players;  // a deque: references stay valid as it grows

    SlowParty(double round_trip, int copies) : link(relay.address(), round_trip, copies) {}

    Player& open(const std::string& name, bool host, const std::string& hello) {
        NetOpenResult r = new_net_session(name, host, hello, link.address(), now);
        if (!r.session) throw std::runtime_error(r.error);
        players.push_back(Player{std::move(*r.session), std::make_unique<WorldState>(), {}, name});
        return players.back();
    }
    void step() {
        ++frame;
        now += FRAME;
        link.deliver(frame);
        relay.serve(now);  // loopback: what was sent waits at the socket, and the answers at the link's
        link.take(frame);
        for (Player& p : players) {
            p.world->depth = 1;
            poll_net_session_at(p.session, now, float(FRAME), *p.world);
            for (const NetEvent& e : p.session.events) p.events.push_back(e.text);
            p.session.events.clear();  // as the game loop takes them each frame
        }
        link.take(frame);
    }
    // Frames until `done`, for at most `seconds` of the clock; whether it came.
    template <class Done>
    bool run_until(Done done, double seconds) {
        for (double end = now + seconds; now < end;) {
            step();
            if (done()) return true;
        }
        return false;
    }
    // The relay's admitting answers towards a player.
    SlowLink::Admissions admissions(const Player& p) const {
        return link.admissions(udp_local_address(p.session.socket)->port);
    }
};

// A host whose lobby is open and a joiner who has joined it, each showing
// the other. Fails (and says how things stand) when they do not within
// JOIN_WITHIN; else the seconds from the joiner's first hello.
std::optional<double> form_party(SlowParty& party, Player*& host, Player*& joiner) {
    host = &party.open("Hostess", true, write_make_line(4242));
    host->session.token = 4242;
    if (!party.run_until([&] { return host->session.joined; }, JOIN_WITHIN)) {
        ADD_FAILURE() << "no lobby: " << host->session.status;
        return std::nullopt;
    }
    const std::string code = host->session.code;
    joiner = &party.open("Alder", false, write_join_line(code));
    joiner->session.code = code;
    const double opened = party.now;
    Player& h = *host;
    Player& j = *joiner;
    if (!party.run_until([&] { return h.session.members.size() == 1 && j.session.members.size() == 1; },
                         JOIN_WITHIN)) {
        ADD_FAILURE() << "host: " << h.session.status << ", " << h.session.members.size()
                      << " members; joiner: " << j.session.status << ", " << j.session.members.size()
                      << " members\nhost events:" << joined_texts(h.events)
                      << "\njoiner events:" << joined_texts(j.events);
        return std::nullopt;
    }
    return party.now - opened;
}

// Frames of a party that holds: both joined, each showing the other and
// having heard its state line within a round trip and a second.
struct Hold {
    size_t frames_apart = 0;    // a player not joined, or not showing the other
    size_t frames_unheard = 0;  // a player that had not heard the other for that long
};
Hold hold_party(SlowParty& party, Player& host, Player& joiner, double seconds, double round_trip) {
    Hold h;
    for (const double end = party.now + seconds; party.now < end;) {
        party.step();
        for (Player* p : {&host, &joiner}) {
            const NetSession& s = p->session;
            if (!s.joined || s.reconnecting || s.ended || s.members.size() != 1 || p->world->party.size() != 1)
                ++h.frames_apart;
            else if (s.members[0].last_update < party.now - (round_trip + 1.0))
                ++h.frames_unheard;
        }
    }
    return h;
}

}  // namespace

// Round trips longer than the hello's beat, and a link that sends every
// datagram twice: the party forms once and holds for 30 s.
TEST(PartySlowLink, TheJoinerJoinsOnceAndThePartyHolds) {
    struct Case {
        const char* name;
        double round_trip;  // seconds
        int copies;         // of every datagram, each way
    };
    const Case cases[] = {
        {"a satellite link, 0.6 s", 0.6, 1},
        {"1.2 s", 1.2, 1},
        {"2.0 s", 2.0, 1},
        {"every datagram twice, 0.1 s", 0.1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowParty party(c.round_trip, c.copies);
        Player *host = nullptr, *joiner = nullptr;
        const std::optional<double> seen_after = form_party(party, host, joiner);
        if (!seen_after) continue;
        std::printf("%s: both see each other %.2f s after the joiner's first hello (%.2f round trips)\n", c.name,
                    *seen_after, *seen_after / c.round_trip);
        EXPECT_LE(*seen_after, see_each_other_within(c.round_trip));

        const Hold held = hold_party(party, *host, *joiner, HOLD_SECONDS, c.round_trip);
        EXPECT_EQ(held.frames_apart, 0u) << "frames in which a player was not joined or did not show the other";
        EXPECT_EQ(held.frames_unheard, 0u) << "frames in which a player had not heard the other for a while";

        // One admission each: whatever answers crossed, a single key.
        for (const Player* p : {host, joiner}) {
            const SlowLink::Admissions a = party.admissions(*p);
            std::printf("  %s: %zu admitting answers, %zu keys\n", p->name.c_str(), a.answers, a.keys.size());
            EXPECT_GE(a.answers, 1u) << p->name;
            EXPECT_EQ(a.keys.size(), 1u) << p->name << " was given a new key while its answer was on the way";
            EXPECT_EQ(a.keys.empty() ? "" : a.keys.back(), p->session.key) << p->name;
        }
        // Each was told of the other once, and of nothing else: no reconnect,
        // no lost link, nobody leaving.
        EXPECT_EQ(host->events, std::vector<std::string>{"Alder joined the party"})
            << "host events:" << joined_texts(host->events);
        EXPECT_EQ(joiner->events, std::vector<std::string>{"You joined Hostess's party"})
            << "joiner events:" << joined_texts(joiner->events);
    }
}

// The link cut for 7 s, long enough for both sessions to count the link
// lost (6 s of silence) and short enough for the relay to hold both members
// still (10 s): each reconnects once and its proven hello, repeated over
// the slow or duplicating link, brings one new key, which voids the first;
// then the party holds for 30 s again with nothing more to tell.
TEST(PartySlowLink, AfterTheLinkIsCutEachReconnectsOnceWithANewKey) {
    constexpr double CUT_SECONDS = 7.0;
    constexpr double BACK_WITHIN = 10.0;  // seconds after the cut ends; seen: 2.05 at 0.6 s, 0.70 with duplicates
    struct Case {
        const char* name;
        double round_trip;  // seconds
        int copies;
    };
    const Case cases[] = {{"0.6 s", 0.6, 1}, {"every datagram twice, 0.1 s", 0.1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowParty party(c.round_trip, c.copies);
        Player *host = nullptr, *joiner = nullptr;
        if (!form_party(party, host, joiner)) continue;
        hold_party(party, *host, *joiner, 5.0, c.round_trip);
        const std::vector<std::string> first_keys = {host->session.key, joiner->session.key};
        for (Player* p : {host, joiner}) p->events.clear();

        party.link.cut = true;
        bool both_lost = false;
        for (const double end = party.now + CUT_SECONDS; party.now < end;) {
            party.step();
            both_lost = both_lost || (host->session.reconnecting && joiner->session.reconnecting);
        }
        EXPECT_TRUE(both_lost) << "the cut must be long enough for both to count the link lost";
        party.link.cut = false;
        const double back_from = party.now;
        auto back = [&] {
            for (const Player* p : {host, joiner}) {
                const NetSession& s = p->session;
                if (!s.joined || s.reconnecting || s.members.size() != 1) return false;
            }
            return true;
        };
        ASSERT_TRUE(party.run_until(back, BACK_WITHIN))
            << "host: " << host->session.status << "; joiner: " << joiner->session.status;
        std::printf("%s: both back %.2f s after the cut\n", c.name, party.now - back_from);
        hold_party(party, *host, *joiner, 2.0, c.round_trip);  // the members shown again, and heard
        for (Player* p : {host, joiner}) {
            auto count = [&](std::string_view text) { return std::count(p->events.begin(), p->events.end(), text); };
            EXPECT_EQ(count(TEXT_LINK_LOST), 1) << p->name << " events:" << joined_texts(p->events);
            EXPECT_EQ(count(TEXT_RECONNECTED), 1) << p->name << " events:" << joined_texts(p->events);
            p->events.clear();
        }

        const Hold held = hold_party(party, *host, *joiner, HOLD_SECONDS, c.round_trip);
        EXPECT_EQ(held.frames_apart, 0u);
        EXPECT_EQ(held.frames_unheard, 0u);
        for (size_t i = 0; i < 2; ++i) {
            const Player& p = i == 0 ? *host : *joiner;
            const SlowLink::Admissions a = party.admissions(p);
            std::printf("  %s: %zu admitting answers, %zu keys\n", p.name.c_str(), a.answers, a.keys.size());
            ASSERT_EQ(a.keys.size(), 2u) << p.name << ": one key for the join, one for the reconnect";
            EXPECT_EQ(a.keys.front(), first_keys[i]) << p.name;
            EXPECT_EQ(a.keys.back(), p.session.key) << p.name;
            EXPECT_NE(p.session.key, first_keys[i]) << p.name;
            EXPECT_TRUE(p.events.empty()) << p.name << " events:" << joined_texts(p.events);
        }
    }
}
