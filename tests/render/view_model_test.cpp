// The first-person view model without a window: the sway, the swing poses,
// the trail, the cast pulse, what each hand shows, the book's entry quads and
// the spell-book page layout as the 2D layer is asked to draw it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/boons.h"
#include "game/depth_map.h"
#include "game/terrain.h"
#include "game/world.h"
#include "mesh/primitives.h"
#include "render/book_pages.h"
#include "render/frame_camera.h"
#include "render/view_model.h"
#include "tests/models/batch_probe.h"

namespace {

WorldState small_world() {
    WorldState world;
    world.map = new_map_grid(1);
    world.player.player_pos = {10, 10};
    world.player.yaw = 0.3f;
    world.player.pitch = -0.1f;
    world.clock = 3.0f;
    return world;
}

FrameCamera camera_of(const WorldState& world) { return build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f); }

struct Built {
    MeshBatch solid = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    MeshBatch world_glow = make_mesh_batch(10);
    ViewModelFrame frame;
};

void build(WorldState& world, Built& out) {
    out.solid.moving = MOVING_SURFACE;
    draw_view_model(world, camera_of(world), 1280, 720, out.solid, out.glow, out.world_glow, out.frame);
}

float distance(Vec3 a, Vec3 b) { return length(a - b); }

}  // namespace

TEST(ViewModel, SwingStartsAndEndsAtTheRestPose) {
    WorldState world = small_world();
    const FrameCamera cam = camera_of(world);
    const ViewSway sway = view_sway(world.player, cam.world_time);
    const HandPose rest = right_hand_pose(world.player, cam, sway, false);
    struct Case { uint8_t weapon, step; };
    const Case cases[] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 1}, {3, 0}, {3, 2}, {4, 1}};
    for (const Case& c : cases) {
        PlayerState p = world.player;
        p.weapon = c.weapon;
        p.combo_step = c.step;
        p.swing_time = 0.4f;
        for (float a : {0.0f, 1.0f}) {
            // A swing whose timer is just above 0 stands at its end.
            p.swing_timer = a == 0.0f ? 0.4f : 1e-7f;
            const HandPose pose = right_hand_pose(p, cam, sway, false);
            EXPECT_NEAR(distance(pose.point, rest.point), 0.0f, 1e-5f) << int(c.weapon) << "/" << int(c.step) << " a=" << a;
            EXPECT_NEAR(distance(pose.direction, rest.direction), 0.0f, 1e-5f) << int(c.weapon) << " a=" << a;
        }
        // Midway the hand has left the rest pose.
        p.swing_timer = 0.2f;
        EXPECT_GT(distance(right_hand_pose(p, cam, sway, false).point, rest.point), 0.05f) << int(c.weapon);
    }
    // The blend itself: 0 at both ends, full between 0.12 and 0.78.
    EXPECT_FLOAT_EQ(swing_blend(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(swing_blend(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(swing_blend(0.5f), 1.0f);
    EXPECT_NEAR(swing_blend(0.06f), 0.5f, 1e-6f);       // smoothstep, not a straight line: S(0.5)
    EXPECT_NEAR(swing_blend(0.03f), 0.15625f, 1e-6f);   // S(0.25) = 0.15625 (a line would give 0.25)
}

TEST(ViewModel, OrdinaryStrokesSweepAcrossTheView) {
    WorldState world = small_world();
    const FrameCamera cam = camera_of(world);
    const ViewSway sway = view_sway(world.player, cam.world_time);
    PlayerState p = world.player;
    p.swing_time = 1.0f;
    auto side_at = [&](uint8_t step, float a) {
        p.combo_step = step;
        p.swing_timer = 1.0f - a;
        return dot(right_hand_pose(p, cam, sway, false).point - cam.eye, cam.right);
    };
    // Step 0 goes from right to left, step 1 from left to right.
    EXPECT_GT(side_at(0, 0.2f), side_at(0, 0.7f));
    EXPECT_LT(side_at(1, 0.2f), side_at(1, 0.7f));
    // The finisher chops downward.
    p.combo_step = 2;
    p.swing_timer = 0.8f;
    const float high = dot(right_hand_pose(p, cam, sway, false).point - cam.eye, cam.up);
    p.swing_timer = 0.3f;
    EXPECT_GT(high, dot(right_hand_pose(p, cam, sway, false).point - cam.eye, cam.up));
}

TEST(ViewModel, TrailRadiusAndSweep) {
    struct Case { uint8_t weapon, step, reach_stacks; float radius, sweep, sign; };
    const Case cases[] = {
        {0, 0, 0, 1.6f, 2.0f, 1},                         // the sword, plain
        {0, 1, 0, 1.6f, 2.0f, -1},                        // step 1 turns the other way
        {1, 2, 3, 1.6f * 1.1f * 1.75f * 1.2f, 5.0f, 1},   // greataxe finisher, 3 Long Reach: 3.696 and 5.0
        {3, 0, 0, 1.6f * 1.6f, 0.9f, 1},                  // the spear's narrow thrust
        {1, 0, 10, 1.6f * 1.1f * 3.5f, 5.5f, 1},          // the sweep's cap
        {1, 2, 10, 1.6f * 1.1f * 3.5f * 1.2f, 6.875f, 1}, // the finisher's factor after the cap
    };
    for (const Case& c : cases) {
        const SwingTrail t = swing_trail(c.weapon, c.step, c.reach_stacks, 1.0f);
        EXPECT_NEAR(t.radius, c.radius, 1e-5f) << int(c.weapon) << "/" << int(c.step);
        EXPECT_NEAR(t.sweep, c.sweep, 1e-5f) << int(c.weapon) << "/" << int(c.step);
        EXPECT_EQ(t.sign, c.sign);
        EXPECT_NEAR(t.start, 1.0f - 0.5f * c.sign * c.sweep, 1e-5f);
    }
    EXPECT_NEAR(swing_trail(1, 2, 3, 0).radius, 3.696f, 1e-5f);

    // Drawn: twelve quads at chest height from 0.6 C to C, the fan grown to a.
    WorldState world = small_world();
    world.player.weapon = 1;
    world.player.combo_step = 2;
    world.player.boons[BOON_LONG_REACH] = 3;
    world.player.swing_time = 1.0f;
    world.player.swing_timer = 0.5f;
    world.player.swing_facing = 0.3f;
    Built b;
    build(world, b);
    const std::vector<Vertex> vs = all_vertices(b.world_glow);
    ASSERT_EQ(vs.size(), 48u);
    const FrameCamera cam = camera_of(world);
    float lo = 10, hi = -10;
    for (const Vertex& v : vs) {
        const float dx = v.x - 10, dz = v.z - 10;
        const float r = std::hypot(dx, dz);
        EXPECT_TRUE(std::fabs(r - 3.696f) < 1e-4f || std::fabs(r - 0.6f * 3.696f) < 1e-4f) << r;
        EXPECT_NEAR(v.y, cam.eye.y - 0.3f, 1e-5f);
        const float angle = std::atan2(dz, dx);
        lo = std::min(lo, angle), hi = std::max(hi, angle);
    }
    EXPECT_NEAR(hi - lo, 5.0f * 0.5f, 1e-4f);  // half the sweep at a = 0.5
    EXPECT_NEAR(lo, 0.3f - 2.5f, 1e-4f);        // from the left end of the arc
    // The finisher's warm colour; the leading quad brightest.
    EXPECT_EQ(vs[0].r, colour_byte(1.0f));
    EXPECT_EQ(vs[0].g, colour_byte(0.839f));
    EXPECT_LT(vs[0].a, vs[44].a);
    EXPECT_EQ(vs[44].a, colour_byte(0.5f * (1.0f - 0.6f * 0.5f)));
}

TEST(ViewModel, CastPulseRisesAndFalls) {
    EXPECT_FLOAT_EQ(cast_pulse(0.0f), 0.0f);      // at rest
    EXPECT_FLOAT_EQ(cast_pulse(0.48f), 0.0f);     // the moment of the cast
    EXPECT_NEAR(cast_pulse(0.48f * (1 - 0.08f)), 0.5f, 1e-5f);  // halfway up the rise: S(0.5)
    EXPECT_NEAR(cast_pulse(0.48f * 0.7f), 1.0f, 1e-5f);          // between rise and fall
    EXPECT_NEAR(cast_pulse(0.48f * 0.5f), 0.97670925f, 1e-5f);   // the fall has begun: S(0.5 / 0.55)
}

TEST(ViewModel, WhatEachHandShows) {
    const Colour shield_rim{0.510f, 0.439f, 0.400f, 1};
    const Colour flask{0.773f, 0.369f, 0.122f, 1};
    const Colour wood{0.431f, 0.290f, 0.173f, 1};
    const Colour cover{0.302f, 0.125f, 0.129f, 1};
    struct Case {
        const char* what;
        uint8_t weapon;
        float book, guard, drink;
        bool shield, flask, book_shown, quads;
    };
    const Case cases[] = {
        {"sword at rest", 0, 0, 0, 0, true, false, false, false},
        {"moonblade at rest", 4, 0, 0, 0, true, false, false, false},
        {"greataxe at rest", 1, 0, 0, 0, false, false, false, false},
        {"spear guarding", 3, 0, 1, 0, true, false, false, false},
        {"sword drinking", 0, 0, 0, 0.3f, false, true, false, false},
        {"book half up", 0, 0.3f, 0, 0, false, false, false, false},
        {"book just below", 0, 0.5499f, 0, 0, false, false, false, false},
        {"book raised", 0, 0.55f, 0, 0, false, false, true, true},
    };
    for (const Case& c : cases) {
        WorldState world = small_world();
        world.player.weapon = c.weapon;
        world.player.book_ease = c.book;
        world.player.guard_ease = c.guard;
        world.player.drink_timer = c.drink;
        Built b;
        build(world, b);
        EXPECT_EQ(!vertices_of_colour(b.solid, shield_rim).empty(), c.shield) << c.what;
        EXPECT_EQ(!vertices_of_colour(b.solid, flask).empty(), c.flask) << c.what;
        EXPECT_EQ(!vertices_of_colour(b.solid, cover).empty(), c.book_shown) << c.what;
        EXPECT_EQ(b.frame.book, c.book_shown) << c.what;
        EXPECT_EQ(world.player.book_quads_valid, c.quads) << c.what;
        // The wand (wood) shows with the book; the weapon's grip otherwise.
        if (c.weapon == 0 && c.drink == 0) {  // (the flask's cork is wood too)
            EXPECT_EQ(!vertices_of_colour(b.solid, wood).empty(), c.book_shown) << c.what;
        }
        for (const Vertex& v : all_vertices(b.solid)) ASSERT_GE(v.nw, 15.5f) << c.what;  // every piece moving
    }
}

TEST(ViewModel, DeadShowsNothingAndPublishesNoQuads) {
    WorldState world = small_world();
    world.player.dead = true;
    world.player.book_ease = 1.0f;
    world.player.swing_timer = 0.1f;
    Built b;
    build(world, b);
    EXPECT_EQ(vertex_count(b.solid), 0u);
    EXPECT_EQ(vertex_count(b.glow), 0u);
    EXPECT_EQ(vertex_count(b.world_glow), 0u);
    EXPECT_FALSE(b.frame.book);
    EXPECT_FALSE(world.player.book_quads_valid);
}

TEST(ViewModel, GreataxeLetsGoOfTheHaftToCast) {
    WorldState world = small_world();
    world.player.weapon = 1;
    const FrameCamera cam = camera_of(world);
    // At rest the left hand grips the haft 0.115 above the right hand: the
    // left glove's knuckles sit near that point.
    auto left_glove_to_haft = [&](float cooldown) {
        world.player.spell_cooldown = cooldown;
        Built b;
        build(world, b);
        const HandPose right = right_hand_pose(world.player, cam, view_sway(world.player, cam.world_time), false);
        const Vec3 grip = right.point + 0.115f * right.direction;
        // The nearest glove vertex of the left half of the view to the grip point.
        float best = 1e9f;
        for (const Vertex& v : vertices_of_colour(b.solid, Colour{0.243f, 0.173f, 0.141f, 1}))
            best = std::min(best, distance(Vec3{v.x, v.y, v.z}, grip));
        return best;
    };
    const float holding = left_glove_to_haft(0.0f);
    const float casting = left_glove_to_haft(0.24f);  // f = 1: the hand is off the haft
    EXPECT_LT(holding, 0.03f);
    EXPECT_GT(casting, holding + 0.05f);
}

TEST(ViewModel, EntryQuadsMoveWithTheSway) {
    WorldState world = small_world();
    world.player.book_ease = 1.0f;
    Built a;
    build(world, a);
    ASSERT_TRUE(world.player.book_quads_valid);
    const Vec2 first = world.player.book_quads[0][0];
    // The boxes lie in slot order: left page upper, lower, right page upper, lower.
    EXPECT_LT(world.player.book_quads[0][0].y, world.player.book_quads[1][0].y);
    EXPECT_LT(world.player.book_quads[0][0].x, world.player.book_quads[2][0].x);
    world.player.camera_fx[0] = 1.0f;  // walking
    world.player.stride = 2.0f;
    Built b;
    build(world, b);
    const Vec2 second = world.player.book_quads[0][0];
    EXPECT_GT(std::hypot(second.x - first.x, second.y - first.y), 1.0f);
}

TEST(ViewModel, OutOfRangeIndicesAreClamped) {
    WorldState world = small_world();
    world.player.weapon = 9;
    world.player.spell = 200;
    world.player.last_spell = 77;
    world.player.spell_cooldown = 0.3f;
    world.player.book_ease = 1.0f;
    world.player.book_page = 9;
    Built b;
    build(world, b);
    EXPECT_TRUE(b.frame.book);
    EXPECT_GT(vertex_count(b.glow), 0u);  // the wand's glow and sigil
    const BookSpreadLayout layout = book_spread_layout(9, 50, 200);
    EXPECT_EQ(layout.spread, 2u);
    EXPECT_EQ(layout.entries[3].spell, 11);
}

TEST(BookPages, SpreadsShowTheirSpellsPagesAndCosts) {
    struct Case { uint64_t spread; int left, right; uint8_t first; };
    for (Case c : {Case{0, 1, 2, 0}, Case{1, 3, 4, 4}, Case{2, 5, 6, 8}}) {
        const BookSpreadLayout l = book_spread_layout(c.spread, 100, 255);
        EXPECT_EQ(l.left_page, c.left);
        EXPECT_EQ(l.right_page, c.right);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(l.entries[size_t(i)].spell, c.first + i);
    }
    struct Cost { uint8_t spell; float focus; bool affordable; const char* line; };
    const Cost costs[] = {
        {0, 20.0f, true, "20 focus"},  {0, 19.9f, false, "20 focus"},   {1, 35.0f, true, "35 focus"},
        {11, 0.0f, true, "20% health"}, {10, 39.99f, false, "40 focus"},
    };
    for (const Cost& c : costs) {
        const BookEntryLayout e = book_spread_layout(c.spell / 4, c.focus, 0).entries[c.spell % 4];
        EXPECT_EQ(e.affordable, c.affordable) << int(c.spell) << " " << c.focus;
        EXPECT_EQ(e.cost_line, c.line);
    }
    EXPECT_EQ(book_cost_line(0, 35.9f), "35 focus");  // truncated, not rounded
    EXPECT_EQ(book_cost_line(0, -3.0f), "0 focus");
    EXPECT_EQ(book_cost_line(0, 1e12f), "4294967295 focus");
    // Only the selected spell on this spread is highlighted.
    const BookSpreadLayout l = book_spread_layout(0, 100, 2);
    EXPECT_TRUE(l.entries[2].selected);
    EXPECT_FALSE(l.entries[0].selected);
    for (const BookEntryLayout& e : book_spread_layout(1, 100, 2).entries) EXPECT_FALSE(e.selected);
}

TEST(BookPages, DrawnTextsOfSpreadTwo) {
    WorldState world = small_world();
    world.player.book_ease = 1.0f;
    world.player.book_page = 2;
    world.player.focus = 35.0f;
    world.player.spell = 9;
    std::vector<DrawTraceEntry> trace;
    set_draw_trace(&trace);
    const bool drew = draw_book_pages(world, RenderTarget{}, BookFonts{});
    set_draw_trace(nullptr);
    ASSERT_TRUE(drew);
    std::vector<std::string> texts;
    for (const DrawTraceEntry& e : trace)
        if (e.kind == TRACE_TEXT && e.color.r != 0) texts.push_back(e.text);  // not the shadows
    const std::vector<std::string> want = {
        "5", "6",
        "1", "Chain Lightning", "Lightning leaps between four foes.", "32 focus",
        "2", "Frost Nova", "Freeze foes around you solid.", "38 focus",
        "3", "Summon Wisp", "A wisp fights beside you for 12s.", "40 focus",
        "4", "Blood Pact", "Trade 20% health for full focus.", "20% health",
        "Wheel \u00b7 Turn pages", "Alt + click \u00b7 Cast spell",
    };
    EXPECT_EQ(texts, want);
    // The selected Frost Nova (slot 1) has its box; the discs: Chain Lightning
    // affordable (dark), Frost Nova not (light).
    int boxes = 0;
    std::vector<Color> discs;
    for (const DrawTraceEntry& e : trace) {
        if (e.kind == TRACE_RECTANGLE) {
            ++boxes;
            EXPECT_FLOAT_EQ(e.x, 23.0f);
            EXPECT_FLOAT_EQ(e.y, 151.0f);
        }
        if (e.kind == TRACE_POLY) discs.push_back(e.color);
    }
    EXPECT_EQ(boxes, 1);
    ASSERT_EQ(discs.size(), 4u);
    EXPECT_EQ(discs[0].r, 68);
    EXPECT_EQ(discs[1].r, 106);

    // Below 0.55, or down, nothing is drawn.
    for (auto [ease, dead] : {std::pair{0.54f, false}, std::pair{1.0f, true}}) {
        world.player.book_ease = ease;
        world.player.dead = dead;
        trace.clear();
        set_draw_trace(&trace);
        EXPECT_FALSE(draw_book_pages(world, RenderTarget{}, BookFonts{}));
        set_draw_trace(nullptr);
        EXPECT_TRUE(trace.empty());
    }
}

TEST(FrameCameraFields, WalkBobFlinchAndWideningReachTheCamera) {
    WorldState world = small_world();
    const float ground = ground_height(world.map, 10, 10);
    struct Case {
        float stride, walk, sprint, flinch, widen;
        bool camfx;
        float height, roll, fov;
    };
    const float bob = std::sin(0.9f * 1.5f);
    const Case cases[] = {
        {0, 0, 0, 0, 0, true, 0.95f, 0, 82},
        {1.5f, 1, 0, 0, 0, true, 0.95f + 0.03f * bob, 0, 82},             // walking
        {1.5f, 0.5f, 1, 0, 0, true, 0.95f + 0.05f * bob * 0.5f, 0, 82},   // sprinting, half weight
        {1.5f, 1, 1, 0, 5, false, 0.95f, 0, 82},                          // camera effects off: no bob, no widening
        {0, 0, 0, 0.25f, 0, true, 0.95f, 0.0625f, 82},                    // a flinch rolls the view
        {0, 0, 0, -0.1f, 0, true, 0.95f, 0, 82},                          // a spent flinch timer adds nothing
        {0, 0, 0, 0, 6, true, 0.95f, 0, 88},                              // rolling widens by 6°
    };
    for (const Case& c : cases) {
        world.player.stride = c.stride;
        world.player.camera_fx = {c.walk, c.sprint, c.widen};
        world.player.pact_flash = c.flinch;
        CameraSettings settings;
        settings.camfx_on = c.camfx;
        const FrameCamera cam = build_frame_camera(world, settings, 16.0f / 9.0f);
        EXPECT_NEAR(cam.eye.y - ground, c.height, 1e-5f) << c.stride << " " << c.walk;
        EXPECT_NEAR(cam.roll, c.roll, 1e-6f) << c.flinch;
        EXPECT_NEAR(cam.fov_degrees, c.fov, 1e-5f) << c.widen;
    }
}

// While drinking, the left hand closes around the flask, whether or not the
// raised guard still shows the shield: no part of the glove sinks into the
// flask's body.
TEST(ViewModel, TheDrinkingHandWrapsTheFlaskAlsoBehindTheShield) {
    const Colour shield_rim{0.510f, 0.439f, 0.400f, 1};
    const Colour flask{0.773f, 0.369f, 0.122f, 1};
    const Colour glove{0.243f, 0.173f, 0.141f, 1};
    for (float guard : {0.0f, 1.0f}) {
        SCOPED_TRACE(guard);
        WorldState world = small_world();
        world.player.guard_ease = guard;
        world.player.drink_timer = 0.3f;
        Built b;
        build(world, b);
        ASSERT_EQ(!vertices_of_colour(b.solid, shield_rim).empty(), guard > 0.5f);
        // The flask's body is a turned profile of six rings: its first ring is
        // centred on the bottom, its last 0.095 further along the flask's axis.
        const std::vector<Vertex> body = vertices_of_colour(b.solid, flask);
        ASSERT_EQ(body.size() % 6, 0u);
        const size_t ring = body.size() / 6;
        auto ring_centre = [&](size_t k) {
            Vec3 sum;
            for (size_t j = 0; j + 1 < ring; ++j) sum = sum + Vec3{body[k * ring + j].x, body[k * ring + j].y, body[k * ring + j].z};
            return sum / float(ring - 1);
        };
        const Vec3 bottom = ring_centre(0), axis = normalize_or_zero(ring_centre(5) - bottom);
        const Vec3 hand = bottom + 0.02f * axis;
        float closest = 1e9f;
        size_t near_hand = 0;
        for (const Vertex& v : vertices_of_colour(b.solid, glove)) {
            const Vec3 off = Vec3{v.x, v.y, v.z} - hand;
            const float along = dot(off, axis);
            const float across = length(off - along * axis);
            if (std::fabs(along) > 0.03f || across > 0.06f) continue;
            ++near_hand;
            closest = std::min(closest, across);
        }
        ASSERT_GT(near_hand, 20u);
        EXPECT_GT(closest, 0.02f) << "the glove reaches into the flask";
    }
}
