// A party over a bad link: the relay core on a socket of 127.0.0.1, two of
// the game's party sessions (a host opening a lobby with "MK <token>", a
// joiner with "JN <code>", polled frame by frame), and between them and the
// relay a link the test owns. Each way it holds every datagram for a delay
// of its own, a further random delay for each (so that datagrams overtake
// each other), loses some, sends copies of every datagram later, can be cut,
// and can keep back a copy of a session's hello to hand it to the relay
// when the test says. What it does is one small record (LinkConfig), its
// draws from a generator seeded there, so every run repeats. The sessions
// speak to the link's front socket; the link speaks to the relay from a
// socket of its own for each session, so the relay sees each at an address
// and port of its own, as it would behind a router.
//
// A satellite link's round trip (about 0.6 s) is longer than the session's
// hello beat (0.5 s), so the relay hears a hello again before its answer
// has arrived; a link that duplicates or reorders datagrams brings a hello
// to the relay again at any round trip, even after the session has started
// using its key, and long after when a copy lingered on the way. The party
// must form once and hold: the joiner hears "You joined", the host "…
// joined the party", nobody reconnects, and each sees the other for the
// next 30 s; the relay gives each session one key for each of its attempts
// (its first hello, and each reconnect). A link cut for long enough to count
// as lost still brings each a reconnect with a new key, and the party holds
// again, even when a copy of a hello from before the cut reaches the relay
// afterwards. On a slow link that loses a datagram in ten, only a link
// that really stopped reads as lost.
//
// The sessions' clock and the relay's are the test's and move together a
// frame at a time; the link counts in the same frames. The relay serves in
// the test's own thread, every datagram waiting at its socket, as its loop
// would, so nothing here depends on how soon a thread was scheduled (a
// party of 40 s or so takes under a tenth of a second).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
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

// What the link does to the datagrams it carries. Delays count in whole
// frames (rounded).
struct LinkConfig {
    double to_relay = 0;    // seconds a datagram takes from a session to the relay
    double to_session = 0;  // seconds one takes from the relay to its session
    // Seconds each datagram (each copy) is held further, drawn for it from 0
    // to this: datagrams sent less than this apart may overtake each other.
    double extra_max = 0;
    double loss = 0;        // the share of datagrams lost, each way, drawn for each (0..1)
    int copies = 1;         // copies sent of every datagram not lost
    double copy_after = 0;  // seconds from one copy to the next
    uint32_t seed = 1;      // of the link's draws

    double round_trip() const { return to_relay + to_session; }
    // The longest a datagram's first copy takes there and an answer back.
    double longest_round_trip() const { return round_trip() + 2 * extra_max; }
};

// The same delay each way and nothing drawn: each way keeps its order, as a
// long but sound line does; with copies, each sent twice at once.
LinkConfig even_link(double round_trip, int copies = 1) {
    LinkConfig c;
    c.to_relay = c.to_session = round_trip / 2;
    c.copies = copies;
    return c;
}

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

// Whether a datagram from a session is a hello: a field "MK" or "JN" among
// its fields, however it is wrapped ("MK 41", "PF <proof> MK 41", or with
// the fields that bind it to its session before the request).
bool is_hello(const std::string& text) {
    for (std::string_view f : split_fields(text))
        if (f == "MK" || f == "JN") return true;
    return false;
}

// The link between the sessions and the relay. take() puts what waits on
// its sockets on its way, each datagram due some frames on as the config
// draws it; deliver() sends what is due, in the order it fell due (those
// due in the same frame in the order taken).
class TestLink {
public:
    TestLink(const UdpAddress& relay, const LinkConfig& config) : relay_(relay), config_(config), draws_(config.seed) {
        front_ = open_loopback_socket();
        front_address_ = *udp_local_address(front_);
    }
    ~TestLink() {
        udp_close(front_);
        for (Path& p : paths_) udp_close(p.socket);
    }
    TestLink(const TestLink&) = delete;
    TestLink& operator=(const TestLink&) = delete;

    UdpAddress address() const { return front_address_; }
    const LinkConfig& config() const { return config_; }

    // While cut, whatever comes in is lost (what is on its way still arrives).
    bool cut = false;

    void take(uint64_t frame) {
        char buffer[2048];
        while (auto got = udp_receive(front_, buffer, sizeof buffer)) {
            if (cut) continue;
            const size_t path = path_for(got->from);
            std::string text(buffer, got->size);
            if (is_hello(text)) paths_[path].last_hello = text;
            launch(frame, path, true, text);
        }
        for (size_t i = 0; i < paths_.size(); ++i)
            while (auto got = udp_receive(paths_[i].socket, buffer, sizeof buffer)) {
                if (!(got->from == relay_) || cut) continue;
                std::string text(buffer, got->size);
                note_admission(paths_[i], frame, text);
                launch(frame, i, false, text);
            }
    }
    void deliver(uint64_t frame) {
        while (!queue_.empty() && queue_.begin()->first <= frame) {
            const InFlight& d = queue_.begin()->second;
            if (d.to_relay) udp_send(paths_[d.path].socket, relay_, d.bytes);
            else udp_send(front_, paths_[d.path].session, d.bytes);
            queue_.erase(queue_.begin());
        }
    }

    // Keeps back a copy of the last hello each session has sent through the
    // link so far; how many sessions had sent one.
    size_t hold_last_hellos() {
        held_.clear();
        for (size_t i = 0; i < paths_.size(); ++i)
            if (!paths_[i].last_hello.empty()) held_.push_back(InFlight{i, true, paths_[i].last_hello});
        return held_.size();
    }
    // Puts the copies kept back on their way to the relay, due after the
    // delay towards it (none lost, none drawn).
    void release_held(uint64_t frame) {
        for (InFlight& d : held_) queue_.emplace(frame + frames(config_.to_relay), std::move(d));
        held_.clear();
    }

    // The relay's admitting answers ("CODE" and "OK") sent towards the
    // session on `port`, and the different member keys they carried, in the
    // order they first came, with the frame each first came in.
    struct Admissions {
        size_t answers = 0;
        std::vector<std::string> keys;
        std::vector<uint64_t> key_frames;
    };
    Admissions admissions(uint16_t port) const {
        for (const Path& p : paths_)
            if (p.session.port == port) return p.admissions;
        return {};
    }

private:
    struct Path {
        UdpAddress session;      // where the session sends from
        UdpSocket socket;        // where the relay sees it
        Admissions admissions;
        std::string last_hello;  // the last hello the session sent
    };
    struct InFlight {
        size_t path = 0;
        bool to_relay = false;
        std::string bytes;
    };

    static uint64_t frames(double seconds) { return uint64_t(std::lround(seconds / FRAME)); }
    // The draws take the generator's own numbers (the same with every
    // standard library), not a distribution's.
    bool draw_lost() { return config_.loss > 0 && double(draws_()) < config_.loss * 4294967296.0; }
    uint64_t draw_extra_frames() {
        const uint64_t most = frames(config_.extra_max);
        return most == 0 ? 0 : draws_() % (most + 1);
    }

    size_t path_for(const UdpAddress& session) {
        for (size_t i = 0; i < paths_.size(); ++i)
            if (paths_[i].session == session) return i;
        paths_.push_back(Path{session, open_loopback_socket(), {}, {}});
        return paths_.size() - 1;
    }
    void launch(uint64_t frame, size_t path, bool to_relay, const std::string& bytes) {
        if (draw_lost()) return;
        const double delay = to_relay ? config_.to_relay : config_.to_session;
        for (int k = 0; k < config_.copies; ++k) {
            const uint64_t due = frame + frames(delay + k * config_.copy_after) + draw_extra_frames();
            queue_.emplace(due, InFlight{path, to_relay, bytes});
        }
    }
    // "CODE … <key>" and "OK … <key>": the key is the last field.
    static void note_admission(Path& p, uint64_t frame, const std::string& text) {
        const bool code = text.rfind("CODE ", 0) == 0, ok = text.rfind("OK ", 0) == 0;
        if (!code && !ok) return;
        ++p.admissions.answers;
        std::string key = text.substr(text.rfind(' ') + 1);
        auto& keys = p.admissions.keys;
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
        keys.push_back(std::move(key));
        p.admissions.key_frames.push_back(frame);
    }

    UdpAddress relay_;
    LinkConfig config_;
    std::mt19937 draws_;
    UdpSocket front_;
    UdpAddress front_address_;
    std::vector<Path> paths_;
    std::multimap<uint64_t, InFlight> queue_;  // by the frame each is due
    std::vector<InFlight> held_;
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
    // Times the session started reconnecting (a lost link, or "WHO"), seen
    // frame by frame as a joined session no longer joined and not ended:
    // each is an attempt of its own, with a key of its own. (Its
    // `reconnecting` can stay up from one such fall to the next, when no
    // line came after the answer that joined it again.)
    size_t reconnects = 0;
    std::vector<uint64_t> reconnect_frames;  // the frame of each
    bool was_joined = false;
};

// The relay, the link and the players, one frame at a time: what is due
// reaches the relay and the sessions, the relay answers, every session polls,
// and what they sent goes on its way.
struct LinkParty {
    double now = 100.0;  // seconds, the sessions' clock and the relay's
    uint64_t frame = 0;
    ServedRelay relay{now};
    TestLink link;
    std::deque<Player> players;  // a deque: references stay valid as it grows

    explicit LinkParty(const LinkConfig& config) : link(relay.address(), config) {}

    Player& open(const std::string& name, bool host, const std::string& hello) {
        NetOpenResult r = new_net_session(name, host, hello, link.address(), now);
        if (!r.session) throw std::runtime_error(r.error);
        Player& p = players.emplace_back();
        p.session = std::move(*r.session);
        p.name = name;
        return p;
    }
    Player& open_host() {
        Player& host = open("Hostess", true, write_make_line(4242));
        host.session.token = 4242;
        return host;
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
            if (p.was_joined && !p.session.joined && !p.session.ended) {
                ++p.reconnects;
                p.reconnect_frames.push_back(frame);
            }
            p.was_joined = p.session.joined;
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
    void run_for(double seconds) {
        run_until([] { return false; }, seconds);
    }
    // The relay's admitting answers towards a player.
    TestLink::Admissions admissions(const Player& p) const {
        return link.admissions(udp_local_address(p.session.socket)->port);
    }
};

// Frames as seconds from the party's start: " (at 1.25, 7.40 s)".
std::string seconds_of(const std::vector<uint64_t>& frames) {
    std::string text;
    for (uint64_t f : frames) {
        char one[32];
        std::snprintf(one, sizeof one, "%s%.2f", text.empty() ? " (at " : ", ", double(f) * FRAME);
        text += one;
    }
    return text.empty() ? text : text + " s)";
}

// A player's keys and attempts, as a failure message shows them: when each
// key came and each reconnect began tells a key taken away (a new key, and
// the reconnect 6 s or so after it) from a link read as lost (the reconnect
// first).
std::string keys_and_attempts(const LinkParty& party, const Player& p) {
    const TestLink::Admissions a = party.admissions(p);
    return p.name + ": " + std::to_string(a.answers) + " admitting answers, " + std::to_string(a.keys.size()) +
           " keys" + seconds_of(a.key_frames) + ", " + std::to_string(p.reconnects) + " reconnects" +
           seconds_of(p.reconnect_frames);
}

// A host whose lobby is open and a joiner who has joined it, each showing
// the other. Fails (and says how things stand) when they do not within
// JOIN_WITHIN; else the seconds from the joiner's first hello.
std::optional<double> form_party(LinkParty& party, Player*& host, Player*& joiner) {
    host = &party.open_host();
    if (!party.run_until([&] { return host->session.joined; }, JOIN_WITHIN)) {
        ADD_FAILURE() << "no lobby: " << host->session.status << "; " << keys_and_attempts(party, *host);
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
                      << " members\n" << keys_and_attempts(party, h) << "\n" << keys_and_attempts(party, j)
                      << "\nhost events:" << joined_texts(h.events) << "\njoiner events:" << joined_texts(j.events);
        return std::nullopt;
    }
    return party.now - opened;
}

// Frames of a party that holds: both joined, each showing the other and
// having heard its state line within the link's longest round trip and a
// second.
struct Hold {
    size_t frames_apart = 0;    // a player not joined, or not showing the other
    size_t frames_unheard = 0;  // a player that had not heard the other for that long
};
Hold hold_party(LinkParty& party, Player& host, Player& joiner, double seconds) {
    const double heard_within = party.link.config().longest_round_trip() + 1.0;
    Hold h;
    for (const double end = party.now + seconds; party.now < end;) {
        party.step();
        for (Player* p : {&host, &joiner}) {
            const NetSession& s = p->session;
            if (!s.joined || s.reconnecting || s.ended || s.members.size() != 1 || p->world->party.size() != 1)
                ++h.frames_apart;
            else if (s.members[0].last_update < party.now - heard_within)
                ++h.frames_unheard;
        }
    }
    return h;
}

const std::vector<std::string> HOST_JOIN_EVENTS = {"Alder joined the party"};
const std::vector<std::string> JOINER_JOIN_EVENTS = {"You joined Hostess's party"};

// The party formed over the link, then watched for HOLD_SECONDS: whole in
// every frame, one key for each session (it never had to reconnect), and
// nothing told either player but the join. With `join_bound`, both see each
// other within that many seconds of the joiner's first hello.
void expect_party_forms_and_holds(const LinkConfig& config, const std::string& name,
                                  std::optional<double> join_bound) {
    LinkParty party(config);
    Player *host = nullptr, *joiner = nullptr;
    const std::optional<double> seen_after = form_party(party, host, joiner);
    if (!seen_after) return;
    std::printf("%s: both see each other %.2f s after the joiner's first hello (%.2f round trips)\n", name.c_str(),
                *seen_after, *seen_after / config.round_trip());
    if (join_bound) {
        EXPECT_LE(*seen_after, *join_bound);
    }

    const Hold held = hold_party(party, *host, *joiner, HOLD_SECONDS);
    EXPECT_EQ(held.frames_apart, 0u) << "frames in which a player was not joined or did not show the other";
    EXPECT_EQ(held.frames_unheard, 0u) << "frames in which a player had not heard the other for a while";

    // One admission for each attempt: whatever answers and copies crossed,
    // a single key, and no attempt but the first.
    for (const Player* p : {host, joiner}) {
        const TestLink::Admissions a = party.admissions(*p);
        std::printf("  %s\n", keys_and_attempts(party, *p).c_str());
        EXPECT_GE(a.answers, 1u) << p->name;
        EXPECT_EQ(p->reconnects, 0u) << p->name << " had to reconnect";
        EXPECT_EQ(a.keys.size(), 1 + p->reconnects)
            << p->name << " was given a key its session did not ask for (" << a.keys.size() << " keys, "
            << 1 + p->reconnects << " attempts)";
        EXPECT_EQ(a.keys.empty() ? "" : a.keys.back(), p->session.key) << p->name;
    }
    // Each was told of the other once, and of nothing else: no reconnect,
    // no lost link, nobody leaving.
    EXPECT_EQ(host->events, HOST_JOIN_EVENTS) << "host events:" << joined_texts(host->events);
    EXPECT_EQ(joiner->events, JOINER_JOIN_EVENTS) << "joiner events:" << joined_texts(joiner->events);
}

// The link cut for CUT_SECONDS, long enough for both sessions to count the
// link lost (6 s of silence) and short enough for the relay to hold both
// members still (10 s): each reconnects once and its proven hello, repeated
// over the slow or duplicating link, brings one new key, which voids the
// first; then the party holds for 30 s again with nothing more to tell.
// With `late_hello`, the link keeps back a copy of the last hello each
// session sent before the cut (its first attempt's, proven) and hands both
// to the relay once the party is back.
constexpr double CUT_SECONDS = 7.0;
constexpr double BACK_WITHIN = 10.0;  // seconds after the cut ends; seen: 2.05 at 0.6 s, 0.80 with duplicates, 4.70 at 1.5 s
void expect_one_reconnect_after_cut(const LinkConfig& config, const std::string& name, bool late_hello) {
    LinkParty party(config);
    Player *host = nullptr, *joiner = nullptr;
    if (!form_party(party, host, joiner)) return;
    hold_party(party, *host, *joiner, 5.0);
    EXPECT_EQ(host->events, HOST_JOIN_EVENTS) << "host events:" << joined_texts(host->events);
    EXPECT_EQ(joiner->events, JOINER_JOIN_EVENTS) << "joiner events:" << joined_texts(joiner->events);
    const std::vector<std::string> first_keys = {host->session.key, joiner->session.key};
    for (Player* p : {host, joiner}) p->events.clear();
    if (late_hello) {
        ASSERT_EQ(party.link.hold_last_hellos(), 2u) << "a hello of each session kept back";
    }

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
    std::printf("%s: both back %.2f s after the cut\n", name.c_str(), party.now - back_from);
    hold_party(party, *host, *joiner, 2.0);  // the members shown again, and heard
    for (Player* p : {host, joiner}) {
        auto count = [&](std::string_view text) { return std::count(p->events.begin(), p->events.end(), text); };
        EXPECT_EQ(count(TEXT_LINK_LOST), 1) << p->name << " events:" << joined_texts(p->events);
        EXPECT_EQ(count(TEXT_RECONNECTED), 1) << p->name << " events:" << joined_texts(p->events);
        p->events.clear();
    }
    // A copy of the first attempt's hello, which the relay answered long
    // ago, arrives after the second attempt's: it must change nothing.
    if (late_hello) party.link.release_held(party.frame);

    const Hold held = hold_party(party, *host, *joiner, HOLD_SECONDS);
    EXPECT_EQ(held.frames_apart, 0u) << "frames in which a player was not joined or did not show the other";
    EXPECT_EQ(held.frames_unheard, 0u) << "frames in which a player had not heard the other for a while";
    for (size_t i = 0; i < 2; ++i) {
        const Player& p = i == 0 ? *host : *joiner;
        const TestLink::Admissions a = party.admissions(p);
        std::printf("  %s\n", keys_and_attempts(party, p).c_str());
        EXPECT_EQ(p.reconnects, 1u) << p.name;
        EXPECT_EQ(a.keys.size(), 1 + p.reconnects) << p.name << ": one key for the join, one for each reconnect";
        EXPECT_EQ(a.keys.empty() ? "" : a.keys.front(), first_keys[i]) << p.name;
        EXPECT_EQ(a.keys.empty() ? "" : a.keys.back(), p.session.key) << p.name;
        EXPECT_NE(p.session.key, first_keys[i]) << p.name;
        EXPECT_TRUE(p.events.empty()) << p.name << " events:" << joined_texts(p.events);
    }
}

// A slow mobile link that loses a datagram in ten: 0.75 s each way and up
// to 0.5 s more for each datagram, so a keep-alive's answer comes 1.5 to
// 2.5 s after it went, and two or three in a row can go missing.
LinkConfig slow_lossy_link(uint32_t seed) {
    LinkConfig c;
    c.to_relay = c.to_session = 0.75;
    c.extra_max = 0.5;
    c.loss = 0.10;
    c.seed = seed;
    return c;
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
        expect_party_forms_and_holds(even_link(c.round_trip, c.copies), c.name, see_each_other_within(c.round_trip));
    }
}

// The cut also at the slow lossy link's round trip (below), whose
// keep-alive answers come late enough to be overdue now and then: a link
// that really stopped still reads as lost. Without that link's losses and
// draws: a datagram held up to 1.25 s into the cut, and a reconnect's two
// round trips of up to 2.5 s, would leave the relay's 10 s too short to
// hold both members for certain.
TEST(PartySlowLink, AfterTheLinkIsCutEachReconnectsOnceWithANewKey) {
    struct Case {
        const char* name;
        double round_trip;  // seconds
        int copies;
    };
    const Case cases[] = {{"0.6 s", 0.6, 1}, {"every datagram twice, 0.1 s", 0.1, 2}, {"1.5 s", 1.5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_one_reconnect_after_cut(even_link(c.round_trip, c.copies), c.name, false);
    }
}

// Every datagram, each way, arrives twice: once on time and once well after
// its answer has come back, so the relay hears each hello again after the
// session has begun to use the key it brought. A copy of a hello the relay
// has answered is that same hello: it gets the same key or nothing, and
// never voids the key the session uses.
TEST(PartySlowLink, LateCopiesOfEveryDatagramTakeNoKeyAway) {
    struct Case {
        const char* name;
        double round_trip;  // seconds
        double copy_late;   // seconds after the first copy
    };
    const Case cases[] = {
        {"0.1 s, every datagram again 0.3 s later", 0.1, 0.3},
        {"0.6 s, every datagram again 1.0 s later", 0.6, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkConfig link = even_link(c.round_trip, 2);
        link.copy_after = c.copy_late;
        // The first copy comes on time, so the join takes as long as on the
        // sound link.
        expect_party_forms_and_holds(link, c.name, see_each_other_within(c.round_trip));
    }
}

// Each datagram held a further random time (the link's seed draws it), so
// that a hello overtaken by later datagrams reaches the relay after the
// session's first keyed lines, as a bad mobile link reorders. Several seeds
// for each link; the join may take some round trips more, the rest holds.
TEST(PartySlowLink, ReorderedDatagramsTakeNoKeyAway) {
    struct Case {
        const char* name;
        double round_trip;  // seconds
        double extra_max;   // seconds each way, drawn for each datagram
    };
    const Case cases[] = {
        {"0.2 s, up to 1.0 s more", 0.2, 1.0},
        {"0.6 s, up to 1.5 s more", 0.6, 1.5},
    };
    constexpr uint32_t SEEDS = 5;
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= SEEDS; ++seed) {
            const std::string name = std::string(c.name) + ", seed " + std::to_string(seed);
            SCOPED_TRACE(name);
            LinkConfig link = even_link(c.round_trip);
            link.extra_max = c.extra_max;
            link.seed = seed;
            expect_party_forms_and_holds(link, name, std::nullopt);
        }
    }
}

// The cut again, and then a copy of the hello each session sent before it
// (its first attempt's, which the relay answered before the party formed)
// reaches the relay after both have reconnected: an older attempt's hello
// never voids the key of a newer attempt.
TEST(PartySlowLink, AnOlderAttemptsHelloAfterAReconnectTakesNoKeyAway) {
    struct Case {
        const char* name;
        double round_trip;  // seconds
        int copies;
    };
    const Case cases[] = {{"0.6 s", 0.6, 1}, {"every datagram twice, 0.1 s", 0.1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_one_reconnect_after_cut(even_link(c.round_trip, c.copies), c.name, true);
    }
}

// A host alone in its lobby hears the relay only through its keep-alives'
// answers, each 1.5 to 2.5 s after it went on the slow lossy link, so two
// or three lost in a row make 6 s of silence. A minute of it, twenty times
// (each its own seed), never reads as a lost link (a link that really
// stopped does: the cut at 1.5 s). Seen while the keep-alive kept its 2 s
// beat however long the relay had been silent: 8 of the 20 minutes told
// "Connection lost".
TEST(PartySlowLink, ALoneHostOnASlowLossyLinkKeepsItsLink) {
    constexpr uint32_t RUNS = 20;
    constexpr double RUN_SECONDS = 60.0;
    std::string faults;
    size_t failed = 0;
    for (uint32_t seed = 1; seed <= RUNS; ++seed) {
        LinkParty party(slow_lossy_link(seed));
        Player& host = party.open_host();
        party.run_for(RUN_SECONDS);
        const size_t keys = party.admissions(host).keys.size();
        if (host.session.joined && host.events.empty() && host.reconnects == 0 && keys == 1) continue;
        ++failed;
        faults += "\nseed " + std::to_string(seed) + ": " + std::string(host.session.joined ? "" : "no lobby; ") +
                  keys_and_attempts(party, host) + "; events:" + joined_texts(host.events);
    }
    std::printf("a lone host, %u minutes: %zu with a fault\n", RUNS, failed);
    EXPECT_EQ(failed, 0u) << "runs in which the host had no lobby, told of a lost link or took a second key:"
                          << faults;
}

// A party of two on the same link: the forwarded state lines come twenty a
// second, and a minute of it, twenty times, never reads as lost, nor does
// the host's wait for its joiner, heard through keep-alives alone.
TEST(PartySlowLink, APartyOnASlowLossyLinkKeepsItsLink) {
    constexpr uint32_t RUNS = 20;
    constexpr double RUN_SECONDS = 60.0;
    std::string faults;
    size_t failed = 0;
    for (uint32_t seed = 1; seed <= RUNS; ++seed) {
        const std::string name = "seed " + std::to_string(seed);
        LinkParty party(slow_lossy_link(seed));
        Player *host = nullptr, *joiner = nullptr;
        SCOPED_TRACE(name);
        if (!form_party(party, host, joiner)) {
            ++failed;
            faults += "\n" + name + ": no party";
            continue;
        }
        const Hold held = hold_party(party, *host, *joiner, RUN_SECONDS);
        std::string fault;
        if (held.frames_apart > 0) fault += " " + std::to_string(held.frames_apart) + " frames apart;";
        if (held.frames_unheard > 0) fault += " " + std::to_string(held.frames_unheard) + " frames unheard;";
        for (const Player* p : {host, joiner}) {
            const std::vector<std::string>& told = p == host ? HOST_JOIN_EVENTS : JOINER_JOIN_EVENTS;
            if (p->events != told || p->reconnects != 0 || party.admissions(*p).keys.size() != 1)
                fault += "\n " + keys_and_attempts(party, *p) + "; events:" + joined_texts(p->events);
        }
        if (fault.empty()) continue;
        ++failed;
        faults += "\n" + name + ":" + fault;
    }
    std::printf("a party of two, %u minutes: %zu with a fault\n", RUNS, failed);
    EXPECT_EQ(failed, 0u) << "runs in which the party came apart, a player told of a lost link or took a second key:"
                          << faults;
}
