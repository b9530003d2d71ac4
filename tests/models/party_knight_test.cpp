// The party members' knights: the pose rules, the down member lying along
// −F with its plate 0.57 above the feet, the party colours on the crest and
// cloth, the detail drop and what is skipped (off the map, out of reach).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/world.h"
#include "models/party_knight.h"
#include "tests/models/batch_probe.h"

namespace {

PartyMember member_at(float x, float z, float yaw, uint8_t id = 0) {
    PartyMember m;
    m.name = "Hosta";
    m.member_id = id;
    m.shown_position = Vec2{x, z};
    m.shown_yaw = yaw;
    m.health = 80;
    m.max_health = 100;
    return m;
}

void expect_near(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// An open place: every cell floor, nothing blocking sight.
WorldState open_world() {
    WorldState w = new_game_state(3);
    std::fill(w.map.floor.begin(), w.map.floor.end(), uint8_t(1));
    std::fill(w.map.blocked.begin(), w.map.blocked.end(), uint8_t(0));
    return w;
}

struct Batches {
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    std::vector<NamePlateAnchor> plates;
};

}  // namespace

TEST(PartyKnightPose, StandingRollingAndDown) {
    // Time 0 and id 0: no idle bob, so B is 0 and points are exact.
    PartyMember m = member_at(10, 20, 0);
    KnightPose stand = knight_pose(m, 1.5f, 0.0);
    EXPECT_FALSE(stand.down);
    expect_near(knight_pose_point(stand, 1.36f, 0.2f), Vec3{10.2f, 1.5f + 1.36f, 20}, "standing head");
    EXPECT_FLOAT_EQ(knight_plate_height(stand), 1.77f);

    // Facing +z: forward is (0, 0, 1), the side (−sin, 0, cos) = (−1, 0, 0).
    KnightPose turned = knight_pose(member_at(10, 20, 1.5707964f), 0, 0.0);
    expect_near(turned.side, Vec3{-1, 0, 0}, "side");
    expect_near(knight_pose_point(turned, 1.0f, 0.5f), Vec3{10, 1.0f, 20.5f}, "turned point");

    // The middle of the roll: m = 1, the body drops 0.49 and leans forward 0.26 per unit of height.
    m.dodge_timer = 0.17f;
    KnightPose roll = knight_pose(m, 0, 0.0);
    EXPECT_NEAR(roll.roll, 1.0f, 1e-6f);
    EXPECT_NEAR(roll.body, -0.49f, 1e-6f);
    EXPECT_NEAR(roll.knee, 0.06f + 0.32f * 0.49f, 1e-6f);
    expect_near(knight_pose_point(roll, 1.0f, 0), Vec3{10 + 0.26f * 0.51f, 0.51f, 20}, "rolling chest");

    // Health exactly 0 is down: lying on its back along −F.
    m.dodge_timer = 0;
    m.health = 0;
    KnightPose down = knight_pose(m, 1.5f, 0.0);
    EXPECT_TRUE(down.down);
    expect_near(knight_pose_point(down, 1.36f, 0), Vec3{10 - 1.36f, 1.5f + 0.16f, 20}, "down head");
    expect_near(knight_pose_point(down, 0.73f, 0.5f), Vec3{10 + 0.5f - 0.73f, 1.5f + 0.28f, 20}, "down hip");
    expect_near(knight_pose_point(down, 0.5f, -1.0f), Vec3{10 - 1.5f, 1.5f + 0.04f, 20}, "lowest point");
    EXPECT_FLOAT_EQ(knight_plate_height(down), 0.57f);

    // Two members side by side sway out of step when idle.
    const float a = knight_pose(member_at(0, 0, 0, 0), 0, 0.5).bob, b = knight_pose(member_at(0, 0, 0, 1), 0, 0.5).bob;
    EXPECT_NE(a, b);
    EXPECT_NEAR(a, 0.007f * std::sin(1.85f * 0.5f), 1e-6f);
}

TEST(PartyKnightScene, DownMemberPlateAndColours) {
    WorldState w = open_world();
    PartyMember m = member_at(60.5f, 60.5f, 0, 6);  // id 6: the colour of id 2
    m.health = 0;
    w.party.push_back(m);
    Batches b;
    PartyPassView view{Vec3{64.5f, 1.6f, 60.5f}, Vec3{0, 0, 1}, Vec3{0, 1, 0}, 40.0f, 0.0, nullptr, {}};
    draw_party_members(w, view, b.opaque, b.glow, b.plates);
    ASSERT_EQ(b.plates.size(), 1u);
    const float ground = ground_height(w.map, 60.5f, 60.5f);
    EXPECT_EQ(b.plates[0].name, w.party[0].name);
    EXPECT_EQ(b.plates[0].member_id, w.party[0].member_id);
    EXPECT_FLOAT_EQ(b.plates[0].point.x, 60.5f);
    EXPECT_NEAR(b.plates[0].point.y, ground + 0.57f, 1e-5f);
    // The cloth in the colour of id 2 × 0.82; a down member has no helmet crest.
    const Colour green = member_colour(2);
    EXPECT_FALSE(vertices_of_colour(b.opaque, scale_colour(green, 0.82f)).empty());
    EXPECT_TRUE(vertices_of_colour(b.opaque, green).empty());
    // Lying along −F (yaw 0: −x): the figure spans far behind the feet, low.
    const std::vector<Vertex> all = all_vertices(b.opaque);
    float min_x = 1e9f, max_y = -1e9f;
    for (const Vertex& v : all) {
        min_x = std::min(min_x, v.x);
        max_y = std::max(max_y, v.y);
    }
    EXPECT_LT(min_x, 60.5f - 1.3f);
    EXPECT_LT(max_y, ground + 0.6f);

    // Standing: the crest shows in the party colour, the plate at B + 1.77.
    w.party[0].health = 50;
    draw_party_members(w, view, b.opaque, b.glow, b.plates);
    ASSERT_EQ(b.plates.size(), 1u);
    EXPECT_NEAR(b.plates[0].point.y, ground + 1.77f, 0.01f);
    EXPECT_FALSE(vertices_of_colour(b.opaque, green).empty());
}

TEST(PartyKnightScene, SkipsWhatMustNotBeDrawn) {
    WorldState w = open_world();
    Batches b;
    PartyPassView view{Vec3{64.5f, 1.6f, 60.5f}, Vec3{0, 0, 1}, Vec3{0, 1, 0}, 40.0f, 0.0, nullptr, {}};
    // Off the map (from the network): nothing, not even a shadow.
    w.party.push_back(member_at(-5000, 4e9f, 0));
    w.party.push_back(member_at(1e30f, 60, 0));
    draw_party_members(w, view, b.opaque, b.glow, b.plates);
    EXPECT_TRUE(all_vertices(b.opaque).empty());
    EXPECT_TRUE(all_vertices(b.glow).empty());
    EXPECT_TRUE(b.plates.empty());

    // Beyond the draw distance: nothing; too close for a plate: a figure without one.
    w.party.assign({member_at(64.5f + 45, 60.5f, 0)});
    draw_party_members(w, view, b.opaque, b.glow, b.plates);
    EXPECT_TRUE(all_vertices(b.opaque).empty());
    w.party.assign({member_at(64.9f, 60.5f, 0)});
    draw_party_members(w, view, b.opaque, b.glow, b.plates);
    EXPECT_FALSE(all_vertices(b.opaque).empty());
    EXPECT_TRUE(b.plates.empty());
    EXPECT_EQ(b.opaque.detail, 10u);  // put back after the member
    EXPECT_EQ(b.opaque.moving, 0.0f);
}

TEST(PartyKnightScene, FarFiguresAreCheaper) {
    WorldState w = open_world();
    PartyPassView view{Vec3{64.5f, 1.6f, 60.5f}, Vec3{0, 0, 1}, Vec3{0, 1, 0}, 40.0f, 0.0, nullptr, {}};
    auto vertices_at = [&](float distance) {
        Batches b;
        w.party.assign({member_at(64.5f - distance, 60.5f, 0)});
        draw_party_members(w, view, b.opaque, b.glow, b.plates);
        return all_vertices(b.opaque).size();
    };
    const size_t near = vertices_at(5), far = vertices_at(12);
    EXPECT_GT(near, 0u);
    EXPECT_GT(far, 0u);
    EXPECT_LT(far * 2, near);
}

// KNIGHT_FIGURE_REACH is the farthest the figure reaches across the ground:
// no vertex of any pose (every weapon at rest, through the swing, guarding,
// drinking, casting, rolling, lying down) lies farther from the feet, and the
// longest reach is not far short of it.
TEST(PartyKnightScene, NoPoseReachesBeyondTheFiguresReach) {
    WorldState w = open_world();
    PartyPassView view{Vec3{64.5f, 1.6f, 60.5f}, Vec3{0, 0, 1}, Vec3{0, 1, 0}, 40.0f, 0.0, nullptr, {}};
    const Vec2 feet{60.5f, 60.5f};
    float farthest = 0;
    auto measure = [&](const PartyMember& m) {
        w.party.assign(1, m);
        Batches b;
        draw_party_members(w, view, b.opaque, b.glow, b.plates);
        const std::vector<Vertex> all = all_vertices(b.opaque);
        ASSERT_FALSE(all.empty());
        for (const Vertex& v : all) farthest = std::max(farthest, std::hypot(v.x - feet.x, v.z - feet.y));
    };
    for (uint64_t weapon = 0; weapon < 5; ++weapon) {
        for (float yaw : {0.0f, 2.3f}) {
            PartyMember m = member_at(feet.x, feet.y, yaw);
            m.held_weapon = weapon;
            m.walk_blend = 1;
            m.walk_phase = 1.2f;
            measure(m);
            for (float left = 1.0f; left > 0; left -= 0.125f) {
                m.swing_left = left;
                measure(m);
            }
            m.swing_left = 0;
            m.guard_raise = 1;
            measure(m);
            m.guard_raise = 0;
            m.drink_timer = 0.1f;
            measure(m);
            m.drink_timer = 0;
            m.casting_spell = 1;
            for (float clock : {0.05f, 0.2f, 0.4f}) {
                m.cast_clock = clock;
                measure(m);
            }
            m.casting_spell = 0xFF;
            m.dodge_timer = 0.17f;
            measure(m);
            m.dodge_timer = 0;
            m.health = 0;
            measure(m);
        }
    }
    EXPECT_LE(farthest, KNIGHT_FIGURE_REACH);
    EXPECT_GT(farthest, KNIGHT_FIGURE_REACH - 0.25f);
}
