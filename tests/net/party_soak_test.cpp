// The party soak: four party sessions and the relay core in one process, an
// hour of game time on an accelerated clock (no sleeping: the clock moves one
// frame per step). The sessions talk over real sockets on 127.0.0.1 to the
// test, which stands between them and the relay core as a bad network: 10% of
// the datagrams each way are lost, the rest arrive up to three frames late,
// so they overtake each other. Half-way the relay restarts: for three seconds
// whatever reaches it is lost, then a relay that knows nobody takes over on
// the same address.
//
// At the end every member is in the party and sees the three others within
// the smoothing distance of where they stand; nobody stayed lost; the heap in
// use did not grow over the hour. Prints the datagrams, reconnects, the
// longest absence and the peak memory (docs/fuzzing.md, "Party soak", keeps the figures).
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/world.h"
#include "net/net_session.h"
#include "net/protocol_lines.h"
#include "net/relay_core.h"
#include "platform/udp_socket.h"

namespace {

constexpr double GAME_SECONDS = 3600.0;
constexpr float FRAME = 0.05f;                 // seconds of game time per step
constexpr double LOSS = 0.10;                  // each way
constexpr int MAX_DELAY_FRAMES = 3;            // a datagram arrives 0..3 frames late
constexpr double RESTART_AT = 1800.0;          // seconds of game time
constexpr double RELAY_DOWN_SECONDS = 3.0;
constexpr double WARM_UP_SECONDS = 600.0;      // the heap is measured from here on
constexpr double HEAP_SAMPLE_SECONDS = 300.0;
constexpr size_t HEAP_GROWTH_ALLOWED = 256 * 1024;  // bytes, against a leak of a few bytes a datagram
// The session draws a member's jump longer than this at once; shorter moves
// are smoothed. Every view must end within it.
constexpr float SMOOTHING_DISTANCE = 4.0f;     // world units
constexpr float WALK_SPEED = 2.5f;             // world units per second
constexpr double LONGEST_ABSENCE_ALLOWED = 120.0;  // seconds a member may be missing from a view

const char* const NAMES[] = {"Hostess", "Alder", "Brin", "Corwen"};

size_t heap_in_use() { return mallinfo2().uordblks; }

long peak_memory_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Where member `i` stands at game time `t`: a circle of its own around the
// camp, walked at WALK_SPEED, with a rest from second 20 to 30 of every
// minute (so the hour ends with everyone walking).
Vec2 path_of(size_t i, double t) {
    const float radius = 6.0f + 2.0f * float(i);
    const double into_minute = std::fmod(t, 60.0);
    const double walked = std::floor(t / 60.0) * 50.0 +  // seconds spent walking
                          (into_minute < 20.0 ? into_minute : std::max(into_minute - 10.0, 20.0));
    const double angle = walked * WALK_SPEED / radius + 1.7 * double(i);
    return Vec2{40.0f + radius * float(std::cos(angle)), 30.0f + radius * float(std::sin(angle))};
}

struct InFlight {
    uint64_t due = 0;      // frame of arrival
    uint64_t sent = 0;     // order of sending, to count overtakes
    UdpAddress address;    // the sender (towards the relay) or the receiver (towards a member)
    std::string bytes;
};

struct Figures {
    uint64_t from_members = 0, to_members = 0;  // datagrams sent by the sessions / by the relay
    uint64_t lost = 0, lost_while_down = 0, overtaken = 0;
    uint64_t reconnects = 0, link_lost = 0, members_lost = 0, members_joined = 0;
    double longest_absence = 0;  // seconds
    float worst_end_distance = 0;
};

// The bad network between the sessions and the relay core, both ways.
class SoakNetwork {
public:
    explicit SoakNetwork(uint32_t seed) : rng_(seed) {
        std::string error;
        auto s = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        if (!s) throw std::runtime_error(error);
        socket_ = *s;
        if (!udp_set_nonblocking(socket_, error)) throw std::runtime_error(error);
        udp_set_buffer_sizes(socket_, 1 << 20);
        address_ = *udp_local_address(socket_);
        relay_ = std::make_unique<RelayState>(new_relay_state(0, RelayConfig{}));
        relay_->console = [](std::string_view) {};
    }
    ~SoakNetwork() { udp_close(socket_); }
    UdpAddress address() const { return address_; }

    // A relay that knows nobody; what was on its way is gone.
    void restart(double now) {
        relay_ = std::make_unique<RelayState>(new_relay_state(now, RelayConfig{}));
        relay_->console = [](std::string_view) {};
        towards_relay_.clear();
        towards_members_.clear();
    }

    // One frame of the network: what the sessions sent goes on its way, what
    // is due reaches the relay core, what the core sends goes on its way, and
    // what is due reaches the sessions.
    void step(uint64_t frame, double now, bool relay_down, Figures& f) {
        char buffer[2048];
        while (auto got = udp_receive(socket_, buffer, sizeof buffer)) {
            ++f.from_members;
            if (relay_down) {
                ++f.lost_while_down;
                continue;
            }
            launch(towards_relay_, frame, got->from, std::string(buffer, got->size), f);
        }
        std::vector<RelaySend> out;
        for (InFlight& d : take_due(towards_relay_, frame, f)) relay_receive(*relay_, now, d.address, d.bytes, out);
        if (relay_sweep_due(*relay_, now)) relay_sweep(*relay_, now, out);
        for (RelaySend& s : out) launch(towards_members_, frame, s.to, std::move(s.text), f);
        for (InFlight& d : take_due(towards_members_, frame, f)) {
            ++f.to_members;
            udp_send(socket_, d.address, d.bytes);
        }
    }

    size_t relay_lobbies() const { return relay_->lobbies.size(); }
    size_t relay_peers() const { return relay_->peers.size(); }

private:
    void launch(std::vector<InFlight>& queue, uint64_t frame, const UdpAddress& address, std::string bytes,
                Figures& f) {
        if (std::bernoulli_distribution(LOSS)(rng_)) {
            ++f.lost;
            return;
        }
        const uint64_t delay = std::uniform_int_distribution<int>(0, MAX_DELAY_FRAMES)(rng_);
        queue.push_back(InFlight{frame + delay, sent_++, address, std::move(bytes)});
    }
    // The datagrams due by `frame`, in a shuffled order; counts those that
    // arrive after a later-sent one to the same address.
    std::vector<InFlight> take_due(std::vector<InFlight>& queue, uint64_t frame, Figures& f) {
        auto late = std::stable_partition(queue.begin(), queue.end(), [&](const InFlight& d) { return d.due > frame; });
        std::vector<InFlight> due(std::make_move_iterator(late), std::make_move_iterator(queue.end()));
        queue.erase(late, queue.end());
        std::shuffle(due.begin(), due.end(), rng_);
        for (size_t i = 0; i < due.size(); ++i)
            for (size_t k = 0; k < i; ++k)
                if (due[k].address == due[i].address && due[k].sent > due[i].sent) {
                    ++f.overtaken;
                    break;
                }
        return due;
    }

    std::mt19937 rng_;
    UdpSocket socket_;
    UdpAddress address_;
    std::unique_ptr<RelayState> relay_;
    std::vector<InFlight> towards_relay_, towards_members_;
    uint64_t sent_ = 0;
};

struct Player {
    NetSession session;
    std::unique_ptr<WorldState> world;
    double missing_since = -1;  // game time since which the view lacks someone; -1: complete
};

void place(Player& p, size_t i, double t) {
    p.world->depth = 2;
    p.world->in_village = 0;
    p.world->player.player_pos = path_of(i, t);
    p.world->player.yaw = float(std::fmod(t * 0.3 + double(i), 6.0));
    p.world->player.health = 100;
    p.world->player.max_health = 100;
}

const SessionMember* member_named(const NetSession& s, const char* name) {
    for (const SessionMember& m : s.members)
        if (m.shown.name == name) return &m;
    return nullptr;
}

void take_events(Player& p, Figures& f) {
    for (const NetEvent& e : p.session.events) {
        if (e.text == TEXT_RECONNECTED) ++f.reconnects;
        if (e.text == TEXT_LINK_LOST) ++f.link_lost;
        if (e.text.ends_with(" lost connection")) ++f.members_lost;
        if (e.text.ends_with(" joined the party")) ++f.members_joined;
    }
    p.session.events.clear();  // as the game loop takes them each frame
}

}  // namespace

TEST(PartySoak, FourMembersHoldTogetherForAnHourOfLossReorderingAndARelayRestart) {
    const auto started = std::chrono::steady_clock::now();
    SoakNetwork net(4106);
    Figures f;
    std::vector<Player> players;
    double now = 0;
    uint64_t frame = 0;

    auto open = [&](size_t i, bool host, const std::string& hello) {
        NetOpenResult r = new_net_session(NAMES[i], host, hello, net.address(), now);
        ASSERT_TRUE(r.session) << r.error;
        players.push_back(Player{std::move(*r.session), std::make_unique<WorldState>()});
        place(players.back(), i, now);
    };
    auto run_frame = [&](bool relay_down) {
        ++frame;
        now = double(frame) * FRAME;
        for (size_t i = 0; i < players.size(); ++i) {
            place(players[i], i, now);
            poll_net_session_at(players[i].session, now, FRAME, *players[i].world);
            take_events(players[i], f);
        }
        net.step(frame, now, relay_down, f);
    };

    open(0, true, write_make_line(4242));
    players[0].session.token = 4242;
    for (int k = 0; k < 200 && !players[0].session.joined; ++k) run_frame(false);
    ASSERT_TRUE(players[0].session.joined) << players[0].session.status;
    const std::string code = players[0].session.code;
    ASSERT_EQ(code.size(), 6u);
    for (size_t i = 1; i < 4; ++i) {
        open(i, false, write_join_line(code));
        players.back().session.code = code;
    }

    std::vector<size_t> heap_samples;
    double next_heap_sample = WARM_UP_SECONDS;
    bool restarted = false;
    double down_until = -1;
    while (now < GAME_SECONDS) {
        if (!restarted && now >= RESTART_AT) {
            restarted = true;
            down_until = now + RELAY_DOWN_SECONDS;
        }
        const bool down = now < down_until;
        run_frame(down);
        if (restarted && down && now + FRAME >= down_until) net.restart(now);

        if (now >= 60.0) {  // after the first minute everyone should be together
            for (size_t i = 0; i < players.size(); ++i) {
                Player& p = players[i];
                bool complete = true;
                for (size_t k = 0; k < players.size(); ++k)
                    if (k != i && !member_named(p.session, NAMES[k])) complete = false;
                if (complete) {
                    if (p.missing_since >= 0) f.longest_absence = std::max(f.longest_absence, now - p.missing_since);
                    p.missing_since = -1;
                } else if (p.missing_since < 0) {
                    p.missing_since = now;
                }
            }
        }
        if (now >= next_heap_sample) {
            heap_samples.push_back(heap_in_use());
            next_heap_sample += HEAP_SAMPLE_SECONDS;
        }
    }

    // The views at the end.
    for (size_t i = 0; i < players.size(); ++i) {
        const Player& p = players[i];
        SCOPED_TRACE(NAMES[i]);
        EXPECT_TRUE(p.session.joined);
        EXPECT_FALSE(p.session.ended);
        EXPECT_FALSE(p.session.reconnecting);
        EXPECT_EQ(p.session.code, code);
        EXPECT_EQ(p.missing_since, -1) << "a member has been missing since " << p.missing_since << " s";
        EXPECT_EQ(p.session.members.size(), 3u);
        EXPECT_EQ(p.world->party.size(), 3u);
        for (size_t k = 0; k < players.size(); ++k) {
            if (k == i) continue;
            const SessionMember* m = member_named(p.session, NAMES[k]);
            ASSERT_NE(m, nullptr) << NAMES[k] << " is not in the party";
            const Vec2 truth = players[k].world->player.player_pos;
            const float d = std::hypot(m->shown.shown_position.x - truth.x, m->shown.shown_position.y - truth.y);
            f.worst_end_distance = std::max(f.worst_end_distance, d);
            EXPECT_LT(d, SMOOTHING_DISTANCE) << NAMES[k] << " drawn " << d << " units from where they stand";
        }
    }
    EXPECT_EQ(net.relay_lobbies(), 1u);
    EXPECT_EQ(net.relay_peers(), 4u);
    // Every member noticed the restart and came back from it.
    EXPECT_GE(f.reconnects, 4u);
    EXPECT_LT(f.longest_absence, LONGEST_ABSENCE_ALLOWED);

    // The heap in use after the warm-up does not grow (zero everywhere when a
    // sanitizer's allocator stands in for malloc: then there is nothing to compare).
    ASSERT_GE(heap_samples.size(), 10u);
    const size_t first = heap_samples.front();
    const size_t highest = *std::max_element(heap_samples.begin(), heap_samples.end());
    EXPECT_LE(highest, first + HEAP_GROWTH_ALLOWED) << "heap grew from " << first << " to " << highest << " bytes";

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("party soak: %.0f s of game time in %.1f s, %llu frames\n", now, wall, (unsigned long long)frame);
    std::printf("  datagrams: %llu from the members, %llu to them, %llu lost (10%%), %llu lost while the relay was down, "
                "%llu overtaken\n",
                (unsigned long long)f.from_members, (unsigned long long)f.to_members, (unsigned long long)f.lost,
                (unsigned long long)f.lost_while_down, (unsigned long long)f.overtaken);
    std::printf("  reconnects: %llu; link lost: %llu; members lost from a view: %llu, joined a view: %llu; "
                "longest absence %.1f s\n",
                (unsigned long long)f.reconnects, (unsigned long long)f.link_lost, (unsigned long long)f.members_lost,
                (unsigned long long)f.members_joined, f.longest_absence);
    std::printf("  views at the end: worst %.3f units from the truth (smoothing distance %.1f)\n", f.worst_end_distance,
                SMOOTHING_DISTANCE);
    std::printf("  heap in use: %zu bytes after %.0f s, at most %zu after; peak memory %ld KiB\n", first,
                WARM_UP_SECONDS, highest, peak_memory_kib());
}
