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
// for the next 30 s.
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
#include <set>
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

    void take(uint64_t frame) {
        char buffer[2048];
        while (auto got = udp_receive(front_, buffer, sizeof buffer))
            launch(frame, path_for(got->from), true, std::string(buffer, got->size));
        for (size_t i = 0; i < paths_.size(); ++i)
            while (auto got = udp_receive(paths_[i].socket, buffer, sizeof buffer)) {
                if (!(got->from == relay_)) continue;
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
    // session on `port`, and the different member keys they carried.
    struct Admissions {
        size_t answers = 0;
        std::set<std::string> keys;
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
        p.admissions.keys.insert(text.substr(text.rfind(' ') + 1));
    }

    UdpAddress relay_;
    uint64_t delay_frames_;
    int copies_;
    UdpSocket front_;
    UdpAddress front_address_;
    std::vector<Path> paths_;
    std::deque<InFlight> queue_;
};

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
};

std::string joined_texts(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += "\n  " + t;
    return texts.empty() ? " (none)" : all;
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
        Player& host = party.open("Hostess", true, write_make_line(4242));
        host.session.token = 4242;
        ASSERT_TRUE(party.run_until([&] { return host.session.joined; }, JOIN_WITHIN)) << host.session.status;
        const std::string code = host.session.code;
        ASSERT_EQ(code.size(), 6u);

        Player& joiner = party.open("Alder", false, write_join_line(code));
        joiner.session.code = code;
        const double opened = party.now;
        auto both_see = [&] { return host.session.members.size() == 1 && joiner.session.members.size() == 1; };
        if (!party.run_until(both_see, JOIN_WITHIN)) {
            ADD_FAILURE() << "host: " << host.session.status << ", " << host.session.members.size()
                          << " members; joiner: " << joiner.session.status << ", " << joiner.session.members.size()
                          << " members\nhost events:" << joined_texts(host.events)
                          << "\njoiner events:" << joined_texts(joiner.events);
            continue;
        }
        const double seen_after = party.now - opened;
        std::printf("%s: both see each other %.2f s after the joiner's first hello (%.2f round trips)\n", c.name,
                    seen_after, seen_after / c.round_trip);
        EXPECT_LE(seen_after, see_each_other_within(c.round_trip));

        // 30 s of party: both joined, each showing the other every frame and
        // hearing its state lines.
        size_t frames_apart = 0, frames_unheard = 0;
        const double hold_end = party.now + HOLD_SECONDS;
        while (party.now < hold_end) {
            party.step();
            for (Player* p : {&host, &joiner}) {
                const NetSession& s = p->session;
                if (!s.joined || s.reconnecting || s.ended || s.members.size() != 1 || p->world->party.size() != 1)
                    ++frames_apart;
                else if (s.members[0].last_update < party.now - (c.round_trip + 1.0))
                    ++frames_unheard;
            }
        }
        EXPECT_EQ(frames_apart, 0u) << "frames in which a player was not joined or did not show the other";
        EXPECT_EQ(frames_unheard, 0u) << "frames in which a player had not heard the other for a second";

        // One admission each: whatever answers crossed, a single key.
        for (Player* p : {&host, &joiner}) {
            const SlowLink::Admissions a = party.link.admissions(udp_local_address(p->session.socket)->port);
            std::printf("  %s: %zu admitting answers, %zu keys\n", p->name.c_str(), a.answers, a.keys.size());
            EXPECT_GE(a.answers, 1u) << p->name;
            EXPECT_EQ(a.keys.size(), 1u) << p->name << " was given a new key while its answer was on the way";
            EXPECT_TRUE(a.keys.count(p->session.key)) << p->name << " holds a key the relay never gave";
        }
        // Each was told of the other once, and of nothing else: no reconnect,
        // no lost link, nobody leaving.
        EXPECT_EQ(host.events, std::vector<std::string>{"Alder joined the party"})
            << "host events:" << joined_texts(host.events);
        EXPECT_EQ(joiner.events, std::vector<std::string>{"You joined Hostess's party"})
            << "joiner events:" << joined_texts(joiner.events);
    }
}
