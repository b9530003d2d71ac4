// Following the host down, the member cell rule and facing the party.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "game/descent.h"
#include "game/player.h"
#include "game/world.h"
#include "net/net_session.h"
#include "shell/party_step.h"
#include "village/village_home.h"
#include "village/village_layout.h"

namespace {

SessionMember host_at(uint32_t depth, uint8_t id = 0, bool village = false) {
    SessionMember m;
    m.shown.name = "Hosta";
    m.shown.member_id = id;
    m.shown.depth = depth;
    m.shown.in_village = village;
    m.last_update = 5.0;
    return m;
}

NetSession joiner_with(const SessionMember& host) {
    NetSession s;
    s.is_host = false;
    s.own_id = 2;
    s.members.push_back(host);
    return s;
}

WorldState village_world() {
    WorldState w = new_game_state(11);
    w.depth = 0;
    w.in_village = 1;
    layout_village(w);
    w.player.player_pos = w.map.start;
    return w;
}

}  // namespace

TEST(FollowHost, JoinerInTheVillageGoesDownToTheHost) {
    WorldState w = village_world();
    w.player.souls = 77;
    w.player.health = 10;
    w.kills = 9;
    w.village.inv[0] = 4;
    const NetSession s = joiner_with(host_at(3));
    ASSERT_TRUE(follow_host_down(w, s));
    EXPECT_EQ(w.depth, 3u);
    EXPECT_EQ(w.in_village, 0);
    EXPECT_EQ(w.kills, 0u);
    EXPECT_EQ(w.player.health, w.player.max_health);
    EXPECT_EQ(w.village.souls_at_departure, 77u);
    EXPECT_EQ(w.village.inv_at_departure[0], 4u);
    EXPECT_EQ(w.toast, "You follow the host down.");
    // Once there, nothing more happens.
    EXPECT_FALSE(follow_host_down(w, s));
    EXPECT_EQ(w.depth, 3u);
}

TEST(FollowHost, TavernIsLeftFirst) {
    WorldState w = village_world();
    w.village.in_tavern = 1;
    ASSERT_TRUE(follow_host_down(w, joiner_with(host_at(1))));
    EXPECT_EQ(w.village.in_tavern, 0);
    EXPECT_EQ(w.depth, 1u);
    bool door_sound = false;
    for (const SoundEvent& e : w.sounds) door_sound |= e.id == SOUND_REWARD;
    EXPECT_TRUE(door_sound);
}

TEST(FollowHost, OnlyTheTrustedHostAndSaneDepthsAreFollowed) {
    struct Case { SessionMember host; bool host_session; bool dead; const char* why; };
    const Case cases[] = {
        {host_at(4000000000u), false, false, "a depth of 4e9 from the network"},
        {host_at(1000), false, false, "deeper than 999"},
        {host_at(5, 1), false, false, "member 1 is not the host"},
        {host_at(5, 0, true), false, false, "the host is in the village"},
        {host_at(5), true, false, "this player hosts"},
        {host_at(5), false, true, "this player is dead"},
        {host_at(0), false, false, "depth 0"},
    };
    for (const Case& c : cases) {
        WorldState w = village_world();
        NetSession s = joiner_with(c.host);
        s.is_host = c.host_session;
        w.player.dead = c.dead;
        EXPECT_FALSE(follow_host_down(w, s)) << c.why;
        EXPECT_EQ(w.in_village, 1) << c.why;
        EXPECT_EQ(w.depth, 0u) << c.why;
    }
    // A member never heard from is not followed either.
    SessionMember silent = host_at(2);
    silent.last_update = 0;
    WorldState w = village_world();
    EXPECT_FALSE(follow_host_down(w, joiner_with(silent)));
}

TEST(FollowHost, ShallowerJoinerStepsDownDeeperStays) {
    WorldState w = new_game_state(12);  // depth 1
    ASSERT_TRUE(follow_host_down(w, joiner_with(host_at(2))));
    EXPECT_EQ(w.depth, 2u);
    WorldState deep = new_game_state(13);
    deep.depth = 3;
    EXPECT_FALSE(follow_host_down(deep, joiner_with(host_at(2))));
    EXPECT_EQ(deep.depth, 3u);
}

TEST(PartyMemberCell, PositionsOffTheMapHaveNoCell) {
    struct Case { float x, y; std::optional<size_t> cell; };
    const Case cases[] = {
        {0.5f, 0.5f, 0u},
        {10.9f, 2.0f, 10u + 2u * MAP_WIDTH},
        {191.99f, 167.99f, 191u + 167u * MAP_WIDTH},
        {192.0f, 5.0f, std::nullopt},
        {5.0f, 168.0f, std::nullopt},
        {-0.01f, 5.0f, std::nullopt},
        {1e30f, 1e30f, std::nullopt},
        {-4e9f, 3.0f, std::nullopt},
        {std::nanf(""), 3.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        PartyMember m;
        m.shown_position = Vec2{c.x, c.y};
        EXPECT_EQ(party_member_cell(m), c.cell) << c.x << "," << c.y;
    }
}

TEST(FacingParty, TurnsTowardsTheFirstMemberAndPlacesBesideIt) {
    WorldState w = new_game_state(14);
    face_first_party_member(w, true);  // no members: nothing changes
    const Vec2 start = w.player.player_pos;
    PartyMember m;
    m.shown_position = Vec2{start.x, start.y + 4};
    w.party.push_back(m);
    face_first_party_member(w, false);
    EXPECT_NEAR(w.player.yaw, 1.5707963f, 1e-5f);
    face_first_party_member(w, true);
    EXPECT_FLOAT_EQ(w.player.player_pos.x, start.x + 2.2f);
    EXPECT_FLOAT_EQ(w.player.player_pos.y, start.y + 4 + 1.2f);
    EXPECT_NEAR(w.player.yaw, std::atan2(-1.2f, -2.2f), 1e-5f);
}

TEST(FacingParty, OnlyVillagersCloseAndInFrontCrowdTheView) {
    WorldState w = new_game_state(15);
    w.village.villagers.clear();
    w.player.player_pos = Vec2{10, 10};
    w.player.yaw = 0;  // facing +x
    EXPECT_FALSE(villager_close_in_view(w));
    struct Case {
        float x, z;
        bool crowded;
    };
    const Case cases[] = {
        {13.0f, 10.0f, true},    // straight ahead, 3 units
        {16.9f, 10.0f, true},    // straight ahead, just inside the range
        {17.1f, 10.0f, false},   // straight ahead, just beyond it
        {13.0f, 13.5f, true},    // 49 degrees off the facing
        {12.0f, 13.5f, false},   // 60 degrees off
        {10.0f, 12.0f, false},   // beside, 2 units
        {7.0f, 10.0f, false},    // behind
        {10.0f, 10.0f, true},    // standing on the player
    };
    for (const Case& c : cases) {
        Villager v;
        v.x = c.x;
        v.z = c.z;
        w.village.villagers.assign(1, v);
        EXPECT_EQ(villager_close_in_view(w), c.crowded) << c.x << "," << c.z;
    }
}

// A joiner comes in beside the host's point, never inside the host's knight:
// far enough that no part of the figure reaches its eye, on free ground, each
// member on a side of its own, turning past blocked ground.
TEST(JoinerStart, BesideTheHostClearOfItsFigure) {
    WorldState w = village_world();
    const Vec2 host = w.map.start;
    auto distance = [&](Vec2 p) { return std::hypot(p.x - host.x, p.y - host.y); };
    std::vector<Vec2> seen;
    for (uint8_t id : {uint8_t(1), uint8_t(2), uint8_t(3), UNKNOWN_MEMBER_ID}) {
        SCOPED_TRACE(int(id));
        const Vec2 p = joiner_start_point(w.map, host, id);
        EXPECT_GT(distance(p), KNIGHT_FIGURE_REACH + PLAYER_RADIUS);
        EXPECT_NEAR(distance(p), JOINER_SPACING, 1e-4f);
        EXPECT_TRUE(circle_is_free(w.map, p.x, p.y, PLAYER_RADIUS));
        seen.push_back(p);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_NE(seen[0], seen[2]);

    // Walls all round but one side: that side, whatever the id.
    WorldState room = new_game_state(11);
    std::fill(room.map.floor.begin(), room.map.floor.end(), uint8_t(0));
    const Vec2 centre{40.5f, 40.5f};
    for (int x = 40; x <= 44; ++x) room.map.floor[cell_index(x, 40)] = 1;  // a passage towards +x only
    for (uint8_t id : {uint8_t(1), uint8_t(2), uint8_t(3)}) {
        const Vec2 p = joiner_start_point(room.map, centre, id);
        EXPECT_NEAR(p.x, centre.x + JOINER_SPACING, 1e-4f) << int(id);
        EXPECT_NEAR(p.y, centre.y, 1e-4f) << int(id);
    }
    // Nowhere free beside it: the host's point itself.
    std::fill(room.map.floor.begin(), room.map.floor.end(), uint8_t(0));
    room.map.floor[cell_index(40, 40)] = 1;
    EXPECT_EQ(joiner_start_point(room.map, centre, 1), centre);
}

// Following the host down: the joiner comes in beside the depth's start,
// where the host came in, with the view worked out from there.
TEST(JoinerStart, FollowingTheHostDownLandsBesideItsStart) {
    WorldState w = village_world();
    const NetSession s = joiner_with(host_at(2));
    ASSERT_TRUE(follow_host_down(w, s));
    const Vec2 p = w.player.player_pos, start = w.map.start;
    EXPECT_GT(std::hypot(p.x - start.x, p.y - start.y), KNIGHT_FIGURE_REACH + PLAYER_RADIUS);
    EXPECT_TRUE(circle_is_free(w.map, p.x, p.y, PLAYER_RADIUS));
    EXPECT_EQ(w.fov_pos, p);
}

// Following a host that went down through the portal (depth 1, where the
// portal leads itself): the joiner is put beside the host too, where it
// stands and facing its way, not left at the start the portal gave it.
TEST(JoinerStart, FollowingTheHostIntoDepthOneLandsBesideIt) {
    WorldState probe = village_world();
    leave_village(probe);  // the depth the host walked into
    ASSERT_EQ(probe.depth, 1u);
    SessionMember host = host_at(1);
    host.received_x = probe.map.start.x;
    host.received_z = probe.map.start.y;
    host.received_yaw = 0.75f;

    WorldState w = village_world();
    ASSERT_TRUE(follow_host_down(w, joiner_with(host)));
    ASSERT_EQ(w.depth, 1u);
    ASSERT_EQ(w.map.start, probe.map.start);
    const Vec2 p = w.player.player_pos, start = w.map.start;
    EXPECT_GT(std::hypot(p.x - start.x, p.y - start.y), KNIGHT_FIGURE_REACH + PLAYER_RADIUS);
    EXPECT_TRUE(circle_is_free(w.map, p.x, p.y, PLAYER_RADIUS));
    EXPECT_FLOAT_EQ(w.player.yaw, 0.75f);
    EXPECT_EQ(w.fov_pos, p);
}

// The host has walked on from the start: the joiner comes in beside the
// host as it stands. A host said to stand in rock (or nowhere) is taken to
// stand at the start.
TEST(JoinerStart, BesideTheHostWhereItStands) {
    WorldState probe = village_world();
    leave_village(probe);  // the depth 1 the joiner will follow the host into
    const Vec2 start = probe.map.start;
    Vec2 walked = start;
    for (float d = 6.0f; d < 30.0f && walked == start; d += 1.0f)
        for (float a = 0; a < 6.28f; a += 0.5f) {
            const Vec2 q{start.x + d * std::cos(a), start.y + d * std::sin(a)};
            if (circle_is_free(probe.map, q.x, q.y, 1.0f)) {
                walked = q;
                break;
            }
        }
    ASSERT_NE(walked, start);
    struct Case { Vec2 said; Vec2 expected_host; };
    const Case cases[] = {
        {walked, walked},
        {Vec2{-5.0f, -5.0f}, start},
        {Vec2{std::nanf(""), 3.0f}, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.said.x << "," << c.said.y);
        SessionMember host = host_at(1);
        host.received_x = c.said.x;
        host.received_z = c.said.y;
        WorldState w = village_world();
        ASSERT_TRUE(follow_host_down(w, joiner_with(host)));
        const Vec2 p = w.player.player_pos;
        const float apart = std::hypot(p.x - c.expected_host.x, p.y - c.expected_host.y);
        EXPECT_GE(apart, JOINER_SPACING - 1e-4f);
        EXPECT_LE(apart, 2 * JOINER_SPACING + 1e-4f);
        EXPECT_TRUE(circle_is_free(w.map, p.x, p.y, PLAYER_RADIUS));
    }
}

// Other members stand beside the host already: the joiner keeps clear of
// each of them as well (by JOINER_SPACING while it can, by two body radii at
// the least), on free ground.
TEST(JoinerStart, ClearOfEveryMemberThere) {
    WorldState w = village_world();
    const Vec2 host = w.map.start;
    auto apart = [](Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    // A member on id 1's own side: id 1 turns on to the next free side.
    const Vec2 other = joiner_start_point(w.map, host, 1);
    const Vec2 members[] = {host, other};
    const Vec2 p = joiner_start_point(w.map, host, 1, members);
    EXPECT_NEAR(apart(p, host), JOINER_SPACING, 1e-4f);
    EXPECT_GE(apart(p, other), JOINER_SPACING);
    EXPECT_TRUE(circle_is_free(w.map, p.x, p.y, PLAYER_RADIUS));

    // Members all round the host at every eighth, on both rings: the
    // joiner still stands two body radii clear of every one of them.
    std::vector<Vec2> crowd{host};
    for (float ring : {JOINER_SPACING, 2 * JOINER_SPACING})
        for (int k = 0; k < 8; ++k) {
            const float a = 0.785398163f * float(k);
            crowd.push_back(Vec2{host.x + ring * std::cos(a), host.y + ring * std::sin(a)});
        }
    const Vec2 q = joiner_start_point(w.map, host, 2, crowd);
    for (const Vec2& m : crowd) EXPECT_GE(apart(q, m), MEMBER_MIN_APART) << m.x << "," << m.y;
    EXPECT_TRUE(circle_is_free(w.map, q.x, q.y, PLAYER_RADIUS));

    // A wall between the host and a side: that side is not taken.
    WorldState room = new_game_state(11);
    std::fill(room.map.floor.begin(), room.map.floor.end(), uint8_t(0));
    for (int x = 38; x <= 44; ++x) room.map.floor[cell_index(x, 40)] = 1;  // the host's row
    for (int x = 38; x <= 44; ++x) room.map.floor[cell_index(x, 43)] = 1;  // a row past rock towards +y
    const Vec2 centre{40.5f, 40.5f};
    const Vec2 r = joiner_start_point(room.map, centre, 1);  // id 1's side is +y
    EXPECT_NEAR(r.y, centre.y, 1e-4f);
    EXPECT_TRUE(line_is_clear(room.map, centre.x, centre.y, r.x, r.y));
}
