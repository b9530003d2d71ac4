// A steady party costs the frame no allocation: a joiner hearing a member's
// state lines and sending its own, through 127.0.0.1, polled with the test's
// clock. The stand-in relay is a bare socket read in this thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/world.h"
#include "net/net_session.h"
#include "net/protocol_lines.h"
#include "platform/udp_socket.h"
#include "tests/support/allocation_counter.h"

namespace {

// A member whose name is long enough to need storage of its own.
constexpr const char* LONG_NAME = "Hollowmarchkeepe";
static_assert(std::char_traits<char>::length(LONG_NAME) == 16);

struct Peer {
    UdpSocket socket;
    UdpAddress address;
    UdpAddress session;
    char buffer[2048];

    Peer() {
        std::string error;
        socket = *udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        address = *udp_local_address(socket);
    }
    ~Peer() { udp_close(socket); }
    // Reads what the session sent; gives the number of datagrams.
    int drain(int wait_ms) {
        udp_set_receive_timeout(socket, wait_ms);
        int count = 0;
        while (auto got = udp_receive(socket, buffer, sizeof buffer)) {
            session = got->from;
            ++count;
            udp_set_receive_timeout(socket, 1);
        }
        return count;
    }
};

}  // namespace

TEST(NetSessionAllocation, SteadyPartyFramesAllocateNothing) {
    Peer peer;
    WorldState world;
    world.depth = 3;
    world.in_village = 0;
    world.player.player_pos = Vec2{5, 6};
    double now = 10.0;
    static constexpr std::string_view KEY = "ABCDEFGHJKLMN";  // the member key the relay gives
    NetOpenResult opened = new_net_session("Wandererofthefen", false, "JN ABCDEF", peer.address, now);
    ASSERT_TRUE(opened.session) << opened.error;
    NetSession& session = *opened.session;
    const auto poll = [&](float dt) {
        now += dt;
        poll_net_session_at(session, now, dt, world);
    };
    poll(0);
    ASSERT_GE(peer.drain(200), 1);  // the hello

    // Lines written before counting: the member walks and swings, casting now and then.
    std::vector<std::string> lines;
    for (int i = 0; i < 240; ++i) {
        StateLine line;
        line.id = 0;
        line.name = LONG_NAME;
        line.x = 5.0f + 0.05f * float(i);
        line.z = 6.0f;
        line.yaw = 0.01f * float(i);
        line.depth = 3;
        line.attack = float(i % 10) / 10.0f;
        line.health = 80.0f;
        if (i % 40 < 10) {
            line.spell = 2;
            line.cast_clock = 0.04f * float(i % 10);
        }
        lines.push_back(write_member_line(KEY, write_state_line(line)));  // as the relay forwards it
    }
    udp_send(peer.socket, peer.session, write_hello_answer("OK 1 7 " + std::string(KEY), session.attempt_value, session.attempt));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto frame = [&](int i) {
        udp_send(peer.socket, peer.session, lines[size_t(i)]);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world.player.player_pos.x += 0.02f;
        world.player.swing_timer = float(i % 7) * 0.05f;
        world.player.swing_time = 0.4f;
        poll(0.02f);
        peer.drain(0);
    };
    for (int i = 0; i < 40; ++i) frame(i);  // settles: joined, the member seen, storage grown
    ASSERT_TRUE(session.joined);
    ASSERT_EQ(session.members.size(), 1u);
    ASSERT_EQ(world.party.size(), 1u);
    EXPECT_EQ(world.party[0].name, LONG_NAME);
    session.events.clear();
    session.events.shrink_to_fit();

    const size_t before = heap_allocations();
    for (int i = 40; i < 240; ++i) frame(i);
    const size_t during = heap_allocations() - before;

    EXPECT_EQ(during, 0u);
    // The frames did their work: the member followed the lines and stayed.
    ASSERT_EQ(world.party.size(), 1u);
    EXPECT_GT(world.party[0].shown_position.x, 5.0f + 0.05f * 200.0f);
    EXPECT_TRUE(session.events.empty());
}
