// The party members' knights: the pose rules, the down member lying along
// −F with its plate 0.57 above the feet, the party colours on the crest and
// cloth, the detail drop and what is skipped (off the map, out of reach).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/world.h"
#include "models/item_models.h"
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

// A member's bolt-like casts draw travelling rays, worked for a cast 0.24 s
// old (half its 0.48 s, so the trail's alpha is 0.5 × 0.65 = 0.325) from
// (60.5, 60.5) aimed along +x: the rays start 0.4 ahead, at 60.9, and their
// three sprites sit 0.24 × speed − 0.23 k along them (Soul Bolt at 13:
// 3.12, 2.89, 2.66; Grave Lance at 18: 4.32, 4.09, 3.86; Cinder Fan at 11.5:
// 2.76, 2.53, 2.30 on each of five rays turned by −0.34, −0.17, 0, 0.17 and
// 0.34), 0.72 above the ground, half sizes 0.2, 0.16 and 0.12 in the spell's
// colour; the leading sprite of each ray has a white-hot core of half size
// 0.065 in 1.5 × the colour, opaque. The member itself stands beyond the
// draw distance, so the glow batch holds the cast and nothing else.
TEST(PartyKnightScene, BoltCastsDrawRaysAtTheirSpeeds) {
    struct Case {
        uint8_t spell;
        float speed;
        int rays;
        uint8_t r, g, b;        // the spell's colour
        uint8_t cr, cg, cb;     // its core: 1.5 × the colour, capped
    };
    const Case cases[] = {
        {0, 13.0f, 1, 117, 156, 255, 176, 234, 255},
        {4, 18.0f, 1, 180, 144, 255, 255, 216, 255},
        {2, 11.5f, 5, 255, 150, 79, 255, 225, 118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.spell));
        WorldState w = open_world();
        PartyMember m = member_at(60.5f, 25.0f, 0);  // 35 from the eye: no figure
        m.casting_spell = c.spell;
        m.cast_clock = 0.24f;
        m.cast_origin = Vec2{60.5f, 60.5f};
        m.cast_aim = Vec2{1.0f, 0.0f};
        m.cast_target = m.cast_origin;
        w.party.push_back(m);
        Batches b;
        PartyPassView view{Vec3{60.5f, 1.6f, 58.5f}, TEST_RIGHT, TEST_UP, 30.0f, 0.0, nullptr, {}};
        draw_party_members(w, view, b.opaque, b.glow, b.plates);
        const std::vector<Sprite> sprites = sprites_of(b.glow);
        ASSERT_EQ(sprites.size(), size_t(4 * c.rays));
        auto found = [&](Vec3 at, float half, uint8_t r, uint8_t g, uint8_t bl, int alpha) {
            return std::any_of(sprites.begin(), sprites.end(), [&](const Sprite& s) {
                return std::fabs(s.centre.x - at.x) < 1e-3f && std::fabs(s.centre.y - at.y) < 1e-3f &&
                       std::fabs(s.centre.z - at.z) < 1e-3f && std::fabs(s.half - half) < 1e-4f &&
                       std::abs(int(s.r) - r) <= 1 && std::abs(int(s.g) - g) <= 1 && std::abs(int(s.b) - bl) <= 1 &&
                       std::abs(int(s.a) - alpha) <= 1;
            });
        };
        for (int j = 0; j < c.rays; ++j) {
            const float turn = (float(j) - 0.5f * float(c.rays - 1)) * 0.17f;
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(testing::Message() << "ray " << j << " sprite " << k);
                const float along = 0.24f * c.speed - 0.23f * float(k);
                const float x = 60.9f + along * std::cos(turn), z = 60.5f + along * std::sin(turn);
                const Vec3 at{x, ground_height(w.map, x, z) + 0.72f, z};
                EXPECT_TRUE(found(at, 0.2f - 0.04f * float(k), c.r, c.g, c.b, 83));  // 0.325 × 255
                if (k == 0) {
                    EXPECT_TRUE(found(at, 0.065f, c.cr, c.cg, c.cb, 255));
                }
            }
        }
    }
}

// What the off hand holds, the first rule that applies: the shield while
// the guard is up past 0.12 (the guard eased down by a cast), or always with
// the sword or the Moonblade unless drinking or casting; else the flask
// while drinking; else, with the Twin Fangs and no cast, the second blade.
// A cast 0.2 s old raises the hand by min(1, 0.2 / 0.08) × √(1 − 0.2 / 0.48)
// = 0.764: no shield of its own, and a full guard falls to
// 1 × (1 − 0.764) = 0.236, still above 0.12, a guard of 0.3 to 0.071,
// below it. A drink 0.5 s from its end has
// the flask fully up (0.5 / 0.13 > 1).
TEST(PartyKnightScene, TheOffHandHoldsShieldFlaskOrSecondBlade) {
    struct Case {
        const char* what;
        uint64_t weapon;
        float guard, drink;
        bool casting;
        bool shield, flask;
    };
    const Case cases[] = {
        {"sword", 0, 0, 0, false, true, false},
        {"moonblade", 4, 0, 0, false, true, false},
        {"axe", 1, 0, 0, false, false, false},
        {"axe, guard up", 1, 1, 0, false, true, false},
        {"axe, guard barely up", 1, 0.1f, 0, false, false, false},
        {"sword, drinking", 0, 0, 0.5f, false, false, true},
        {"axe, drinking", 1, 0, 0.5f, false, false, true},
        {"sword, guard up while drinking", 0, 1, 0.5f, false, true, false},
        {"sword, casting", 0, 0, 0, true, false, false},
        {"sword, guard up while casting", 0, 1, 0, true, true, false},
        {"axe, guard 0.3 while casting", 1, 0.3f, 0, true, false, false},  // eased to 0.071
        {"fangs", 2, 0, 0, false, false, false},
    };
    const Colour shield_rim{0.510f, 0.439f, 0.400f, 1.0f};
    const Colour flask{182 / 255.0f, 80 / 255.0f, 49 / 255.0f, 1.0f};
    PartyPassView view{Vec3{64.5f, 1.6f, 60.5f}, Vec3{0, 0, 1}, Vec3{0, 1, 0}, 40.0f, 0.0, nullptr, {}};
    auto figure = [&](const Case& c) {
        WorldState w = open_world();
        PartyMember m = member_at(60.5f, 60.5f, 0);
        m.held_weapon = c.weapon;
        m.guard_raise = c.guard;
        m.drink_timer = c.drink;
        if (c.casting) {
            m.casting_spell = 0;
            m.cast_clock = 0.2f;
            m.cast_origin = Vec2{60.5f, 60.5f};
            m.cast_target = m.cast_origin;
            m.cast_aim = Vec2{1.0f, 0.0f};
        }
        w.party.push_back(m);
        auto b = std::make_unique<Batches>();
        draw_party_members(w, view, b->opaque, b->glow, b->plates);
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto b = figure(c);
        EXPECT_EQ(!vertices_of_colour(b->opaque, shield_rim).empty(), c.shield);
        EXPECT_EQ(!vertices_of_colour(b->opaque, flask).empty(), c.flask);
    }
    // The Twin Fangs' second blade: the idle figure holds one more blade
    // than the casting one, whose off hand is busy with the sigil.
    MeshBatch blade = make_mesh_batch(8);  // a near figure's detail
    draw_weapon(blade, Vec3{0, 0, 0}, Vec3{0.8f, 0.6f, 0}, Vec3{0, 0, 1}, 2, 1.0f);
    const size_t one_blade = all_vertices(blade).size();
    ASSERT_GT(one_blade, 0u);
    const size_t idle = all_vertices(figure(Case{"", 2, 0, 0, false, false, false})->opaque).size();
    const size_t casting = all_vertices(figure(Case{"", 2, 0, 0, true, false, false})->opaque).size();
    EXPECT_EQ(idle, casting + one_blade);
}

// The other casts ring their centre with six sprites, worked for a cast
// 0.24 s old (f = 0.5): radius s × (1 − 0.5²) + 0.14 with s = 3 for
// Witchfire Nova (2.39), 0.81 for Mending Light (0.7475), 2.25 for Ember
// Seal (1.8275) and 1.15 for Frost Nova (1.0025); the sprites stand at the
// angles 0.5 + i·π/3, 0.065 + 0.08 + 0.63 × 0.5 = 0.46 above the ground at
// the centre, half size 0.12, in the spell's colour with alpha
// 0.5 × 0.58 = 0.29. The Ember Seal rings its target, 3 ahead of the
// caster; the others ring the caster.
TEST(PartyKnightScene, AreaCastsRingTheirCentreWithSixSprites) {
    struct Case {
        uint8_t spell;
        float radius;
        bool at_target;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {1, 2.39f, false, 104, 247, 160},
        {3, 0.7475f, false, 251, 211, 125},
        {5, 1.8275f, true, 255, 107, 85},
        {9, 1.0025f, false, 160, 240, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.spell));
        WorldState w = open_world();
        PartyMember m = member_at(60.5f, 25.0f, 0);  // beyond the draw distance: no figure
        m.casting_spell = c.spell;
        m.cast_clock = 0.24f;
        m.cast_origin = Vec2{60.5f, 60.5f};
        m.cast_aim = Vec2{1.0f, 0.0f};
        m.cast_target = Vec2{63.5f, 60.5f};
        w.party.push_back(m);
        Batches b;
        PartyPassView view{Vec3{60.5f, 1.6f, 58.5f}, TEST_RIGHT, TEST_UP, 30.0f, 0.0, nullptr, {}};
        draw_party_members(w, view, b.opaque, b.glow, b.plates);
        const Vec2 centre = c.at_target ? Vec2{63.5f, 60.5f} : Vec2{60.5f, 60.5f};
        const float y = ground_height(w.map, centre.x, centre.y) + 0.46f;
        // The ring's sprites come last, after the sigil on the ground: four
        // corners each, in the spell's colour at alpha 74 (0.29 × 255).
        const std::vector<Vertex> glow = all_vertices(b.glow);
        ASSERT_GE(glow.size(), 24u);
        const std::vector<Vertex> ring(glow.end() - 24, glow.end());
        for (const Vertex& v : ring) {
            EXPECT_LE(std::abs(int(v.r) - c.r), 1);
            EXPECT_LE(std::abs(int(v.g) - c.g), 1);
            EXPECT_LE(std::abs(int(v.b) - c.b), 1);
            EXPECT_LE(std::abs(int(v.a) - 74), 1);
        }
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const float a = 0.5f + float(i) * 1.0471976f;
            const Vec3 want{centre.x + c.radius * std::cos(a), y, centre.y + c.radius * std::sin(a)};
            bool found = false;
            for (size_t q = 0; q + 3 < ring.size(); q += 4) {
                const Vec3 mid{(ring[q].x + ring[q + 2].x) * 0.5f, (ring[q].y + ring[q + 2].y) * 0.5f,
                               (ring[q].z + ring[q + 2].z) * 0.5f};
                const float half = (ring[q + 1].x - ring[q].x) * 0.5f;
                found = found || (std::fabs(mid.x - want.x) < 1e-3f && std::fabs(mid.y - want.y) < 1e-3f &&
                                  std::fabs(mid.z - want.z) < 1e-3f && std::fabs(half - 0.12f) < 1e-4f);
            }
            EXPECT_TRUE(found);
        }
    }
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
