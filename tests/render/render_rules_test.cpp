// The renderer's rules that need no GL context: target sizes, the choice of
// lights, the atmosphere, the camera and culling, the world variants and the
// embedded images with their fallback.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "assets/embedded_images.h"
#include "game/world.h"
#include "render/detail_distances.h"
#include "render/embedded_textures.h"
#include "render/frame_camera.h"
#include "render/post_process.h"
#include "render/render_cache.h"
#include "render/scene_lighting.h"
#include "render/scene_targets.h"
#include "render/shader_sources.h"
#include "render/shadow_pass.h"
#include "render/world_variants.h"

namespace {

TEST(SceneTargets, SizeFromScreenAndScale) {
    struct Case { float w, h, scale; int sw, sh, b1w, b1h, b2w, b2h; };
    const Case cases[] = {
        {1280, 720, 1.0f, 1280, 720, 320, 180, 128, 72},
        {1280, 720, 0.65f, 832, 468, 208, 117, 83, 46},
        {1280, 720, 0.8f, 1024, 576, 256, 144, 102, 57},
        {3, 720, 1.0f, 3, 720, 1, 180, 1, 72},         // a window 3 pixels wide
        {1001, 3, 0.5f, 501, 2, 125, 1, 50, 1},        // 500.5 rounds away from zero, 1.5 to 2
        {0, 0, 1.0f, 1, 1, 1, 1, 1, 1},                // at least one pixel a side
        {std::numeric_limits<float>::quiet_NaN(), 720, 1.0f, 1, 720, 1, 180, 1, 72},
        {1e9f, 720, 1.0f, MAX_TARGET_SIDE, 720, MAX_TARGET_SIDE / 4, 180, MAX_TARGET_SIDE / 10, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.scale);
        TargetSize s = scaled_scene_size(c.w, c.h, c.scale);
        EXPECT_EQ(s.width, c.sw);
        EXPECT_EQ(s.height, c.sh);
        TargetSize b1 = bloom_size(s, 4), b2 = bloom_size(s, 10);
        EXPECT_EQ(b1.width, c.b1w);
        EXPECT_EQ(b1.height, c.b1h);
        EXPECT_EQ(b2.width, c.b2w);
        EXPECT_EQ(b2.height, c.b2h);
    }
}

TEST(FixedLights, EightNearestWithinReachStableOnTies) {
    // Eye at (100, 100). Distances: 5 (index 0), 25.9 (1), 26 exactly (2, out),
    // 3 (3), then four at 10 (4..7, a tie kept in list order), 1 (8), 30 (9),
    // 12 (10), 10 again (11, after the other tens).
    std::vector<PointLight> lights = {
        {105, 100, 7, 1}, {100, 125.9f, 7, 1}, {126, 100, 7, 1}, {100, 97, 7, 1},
        {110, 100, 7, 1}, {90, 100, 7, 1},     {100, 110, 7, 1}, {100, 90, 7, 1},
        {101, 100, 7, 1}, {130, 100, 7, 1},    {100, 112, 7, 1}, {106, 108, 7, 1},
    };
    std::array<uint32_t, FIXED_LIGHT_SLOTS> chosen{};
    int count = choose_fixed_lights(lights, 100, 100, chosen);
    ASSERT_EQ(count, 8);
    const uint32_t expected[8] = {8, 3, 0, 4, 5, 6, 7, 11};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(chosen[size_t(i)], expected[i]) << "slot " << i;

    // Fewer than eight in reach: only those, nearest first.
    count = choose_fixed_lights(lights, 100, 130, chosen);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(chosen[0], 1u);   // 4.1 away
    EXPECT_EQ(chosen[1], 10u);  // 18
    EXPECT_EQ(chosen[2], 6u);   // 20
    EXPECT_EQ(chosen[3], 11u);  // 22.8
    EXPECT_EQ(choose_fixed_lights({}, 0, 0, chosen), 0);
}

TEST(FixedLights, UniformsFlickerColourAndEmptySlots) {
    WorldState world;
    world.map = new_map_grid(1);
    std::vector<PointLight> lights = {{10, 10, 7, 0.5f}, {12, 10, 5, 1.0f}};
    const float t = 0.75f;
    LightUniforms u = gather_light_uniforms(world, lights, Vec3{11.5f, 1, 10}, t);
    // Nearest first: index 1 (0.5 away), then index 0 (1.5 away).
    EXPECT_FLOAT_EQ(u.fixed_pos[0], 12.0f);
    EXPECT_FLOAT_EQ(u.fixed_pos[1], ground_height(world.map, 12, 10) + 1.35f);
    EXPECT_FLOAT_EQ(u.fixed_pos[2], 10.0f);
    EXPECT_FLOAT_EQ(u.fixed_pos[3], 5.0f * (0.9f + 0.1f * std::sin(9 * t + 1.7f) * std::cos(1 + 17 * t)));
    EXPECT_FLOAT_EQ(u.fixed_col[0], 1.12f);
    EXPECT_FLOAT_EQ(u.fixed_col[1], 0.69f);
    EXPECT_FLOAT_EQ(u.fixed_col[2], 0.36f);
    EXPECT_FLOAT_EQ(u.fixed_pos[7], 7.0f * (0.9f + 0.1f * std::sin(9 * t) * std::cos(17 * t)));
    EXPECT_FLOAT_EQ(u.fixed_col[4], 0.5f * 1.12f);
    for (size_t i = 8; i < u.fixed_pos.size(); ++i) {
        EXPECT_EQ(u.fixed_pos[i], 0.0f);
        EXPECT_EQ(u.fixed_col[i], 0.0f);
    }

    // Moving lights: rings first, then glowing projectiles nearest first; arrows give none.
    EffectRing ring;
    ring.x = 20, ring.y = 20, ring.end_radius = 4, ring.age = 0.5f, ring.duration = 2, ring.color = {1, 0.5f, 0, 1};
    world.rings.push_back(ring);
    Projectile arrow, far_bolt, near_bolt;
    arrow.x = 11.5f, arrow.y = 10, arrow.look = 0;
    far_bolt.x = 30, far_bolt.y = 10, far_bolt.look = 4;
    near_bolt.x = 13, near_bolt.y = 10, near_bolt.look = 1;
    world.projectiles = {arrow, far_bolt, near_bolt};
    u = gather_light_uniforms(world, lights, Vec3{11.5f, 1, 10}, t);
    EXPECT_FLOAT_EQ(u.moving_pos[3], 7.0f);
    EXPECT_FLOAT_EQ(u.moving_col[0], 1.2f * 0.75f);
    EXPECT_FLOAT_EQ(u.moving_col[1], 1.2f * 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(u.moving_pos[4], 13.0f);  // the near orange bolt
    EXPECT_FLOAT_EQ(u.moving_pos[7], 3.6f);
    EXPECT_FLOAT_EQ(u.moving_col[4], 0.9f);
    EXPECT_FLOAT_EQ(u.moving_pos[8], 30.0f);  // then the violet one
    EXPECT_FLOAT_EQ(u.moving_col[10], 0.9f);
    for (size_t i = 12; i < 16; ++i) EXPECT_EQ(u.moving_pos[i], 0.0f);
}

TEST(Atmosphere, PlacesAndValley) {
    DepthMap map = new_map_grid(1);
    using K = PlaceKind;
    struct Case { uint32_t depth; PlaceKind place; uint8_t variant; float fog_r, density, amb_r; };
    const Case cases[] = {
        {0, K::Village, 0, 0.06f, 0.03f, 0.40f},              // the village
        {0, K::Tavern, 0, 0.08f, 0.02f, 0.86f},               // the tavern interior
        {2, K::Rooms, 0, 0.055f, 0.076f, 0.25f},              // indoors, b = 0
        {5, K::Rooms, 0, 0.026f, 0.081f, 0.15f},              // indoors, b = 1
        {4, K::Village, 0, 0.041f, 0.078f, 0.18f},            // open sky on flat ground, b = 1
        {4, K::Valley, 0, 0.041f, 0.078f * 0.48f, 0.25f},     // the same as a valley
        {10, K::Village, 0, 0.118f, 0.069f, 0.32f},           // open sky on flat ground, b = 3
        {3, K::Arena, 1, 0.32f, 0.023f, 0.66f},               // arena variant 1
        {9, K::Arena, 2, 0.29f, 0.023f, 0.56f},               // arena variant 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        map.place = c.place;
        map.arena_variant = c.variant;
        Atmosphere a = choose_atmosphere(map, c.depth);
        EXPECT_FLOAT_EQ(a.fog[0], c.fog_r);
        EXPECT_FLOAT_EQ(a.density, c.density);
        EXPECT_FLOAT_EQ(a.ambient[0], c.amb_r);
    }
}

TEST(FrameCamera, DeathSinksAndRolls) {
    WorldState world;
    world.map = new_map_grid(1);
    world.player.player_pos = {10, 10};
    float ground = ground_height(world.map, 10, 10);
    FrameCamera alive = build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f);
    EXPECT_NEAR(alive.eye.y - ground, 0.95f, 1e-5f);
    EXPECT_NEAR(alive.roll, 0.0f, 1e-6f);
    world.player.dead = 1;
    struct Case { float timer, height, roll; };
    for (Case c : {Case{2.4f, 0.95f, 0.0f}, Case{1.2f, 0.22f + 0.73f * 0.25f, 0.3f}, Case{0.0f, 0.22f, 0.6f}}) {
        world.player.death_timer = c.timer;
        FrameCamera cam = build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f);
        EXPECT_NEAR(cam.eye.y - ground, c.height, 1e-5f) << c.timer;
        EXPECT_NEAR(cam.roll, c.roll, 1e-5f) << c.timer;
    }
}

// The near plane's corners: where the view-projection puts the corners of
// the near clip rectangle, and how far they lie from the eye.
TEST(FrameCamera, NearPlaneReachIsTheCornersDistance) {
    struct Case { float fov_degrees, aspect; } cases[] = {{82, 16.0f / 9.0f}, {60, 1}, {100, 21.0f / 9.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fov_degrees << " degrees, aspect " << c.aspect);
        WorldState world;
        world.map = new_map_grid(1);
        world.player.player_pos = {50, 50};
        world.player.yaw = 0.7f;
        CameraSettings settings;
        settings.fov_degrees = c.fov_degrees;
        const FrameCamera cam = build_frame_camera(world, settings, c.aspect);
        const float half_height = CAMERA_NEAR * std::tan(0.5f * c.fov_degrees * 3.14159265f / 180.0f);
        const float half_width = half_height * c.aspect;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                const Vec3 p = cam.eye + CAMERA_NEAR * cam.forward + (sx * half_width) * cam.right +
                               (sy * half_height) * cam.up;
                const float* m = cam.view_proj.m;
                float clip[4];
                for (int i = 0; i < 4; ++i) clip[i] = m[i] * p.x + m[4 + i] * p.y + m[8 + i] * p.z + m[12 + i];
                // The corner of the near clip rectangle (the sign of x follows
                // the drawing layer's handedness).
                EXPECT_NEAR(std::fabs(clip[0] / clip[3]), 1.0f, 1e-3f);
                EXPECT_NEAR(clip[1] / clip[3], sy, 1e-3f);
                EXPECT_NEAR(clip[2] / clip[3], -1.0f, 1e-3f);
                EXPECT_NEAR(length(p - cam.eye), cam.near_reach, 1e-5f);
            }
        EXPECT_FLOAT_EQ(cam.near_reach, near_plane_reach(c.fov_degrees, c.aspect));
    }
}

TEST(FrameCamera, CullingByDistanceThenPlanes) {
    WorldState world;
    world.map = new_map_grid(1);
    world.player.player_pos = {50, 50};
    world.player.yaw = 0.0f;  // looking along +x
    FrameCamera cam = build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f);
    FrustumPlanes planes = frustum_planes_of(cam.view_proj);
    Vec3 half{1, 1, 1};
    // In view, 30 units ahead (the box's gap is 29): drawn indoors (34).
    EXPECT_TRUE(box_is_drawn({cam.eye.x + 30, cam.eye.y, cam.eye.z}, half, cam.eye, 34, planes));
    // A gap of exactly 34 is out; just under is in.
    EXPECT_FALSE(box_is_drawn({cam.eye.x + 35, cam.eye.y, cam.eye.z}, half, cam.eye, 34, planes));
    EXPECT_TRUE(box_is_drawn({cam.eye.x + 34.9f, cam.eye.y, cam.eye.z}, half, cam.eye, 34, planes));
    // Behind the eye: near enough, but outside the planes.
    EXPECT_FALSE(box_is_drawn({cam.eye.x - 10, cam.eye.y, cam.eye.z}, half, cam.eye, 34, planes));
    // A box around the eye is always drawn.
    EXPECT_TRUE(box_is_drawn(cam.eye, half, cam.eye, 34, planes));
}

// A tall thing whose centre lies above or below the view (a pillar seen from
// close by, a tower looked up at) is drawn while its top or bottom is in
// view; the same for a wide one beside the view. The player's frame camera
// at the default 82 degrees, 16:9, looking along +x; each box 0.5 deep, its
// faces 9.75 and 10.25 ahead. Worked out from the field of view alone:
// - level: the view's top and bottom edges rise and fall tan(41°) = 0.8693
//   a unit ahead, so at the far face they are 8.91 above and below the eye;
//   the side edges tan(41°) × 16/9 = 1.5454 a unit, 15.84 at the far face;
// - pitched up 1 radian (57.3°): the bottom edge rises 16.3° above level,
//   tan(16.3°) = 0.2924 a unit, 2.85 above the eye at the near face.
TEST(FrameCamera, ATallOrWideBoxIsDrawnWhenItsEndReachesIntoView) {
    struct Case {
        const char* what;
        float pitch;                       // radians
        float up, across;                  // the centre above and beside the eye (+z is right)
        float half_height, half_across;    // half extents
        bool drawn;
    };
    const Case cases[] = {
        {"above: bottom at 8, in view", 0.0f, 12, 0, 4, 0.25f, true},
        {"above: bottom at 9.5, out", 0.0f, 12, 0, 2.5f, 0.25f, false},
        {"below: top at -8, in view", 0.0f, -12, 0, 4, 0.25f, true},
        {"below: top at -9.5, out", 0.0f, -12, 0, 2.5f, 0.25f, false},
        {"looking up: top at 3.5, in view", 1.0f, -2, 0, 5.5f, 0.25f, true},
        {"looking up: top at 2, out", 1.0f, -2, 0, 4, 0.25f, false},
        {"right: inner side at 15, in view", 0.0f, 0, 20, 0.25f, 5, true},
        {"right: inner side at 16.5, out", 0.0f, 0, 20, 0.25f, 3.5f, false},
        {"left: inner side at -15, in view", 0.0f, 0, -20, 0.25f, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldState world;
        world.map = new_map_grid(1);
        world.player.player_pos = {50, 50};
        world.player.yaw = 0.0f;
        world.player.pitch = c.pitch;
        const FrameCamera cam = build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f);
        const FrustumPlanes planes = frustum_planes_of(cam.view_proj);
        const Vec3 centre{cam.eye.x + 10, cam.eye.y + c.up, cam.eye.z + c.across};
        const Vec3 half{0.25f, c.half_height, c.half_across};
        EXPECT_EQ(box_is_drawn(centre, half, cam.eye, 34, planes), c.drawn);
        // The centre alone is outside the view either way.
        EXPECT_FALSE(box_is_drawn(centre, {0.25f, 0.25f, 0.25f}, cam.eye, 34, planes));
    }
}

TEST(WorldVariants, KindsMapLikeTheShader) {
    struct Case { float w; int variant; };
    const Case cases[] = {
        {0, 0}, {1, 11}, {2, 12}, {3, 13}, {4, 4}, {5, 14}, {6, 6}, {7, 15}, {8, 16}, {9, 9}, {10, 10},
        {16, 0}, {17, 1}, {18, 2}, {19, 3}, {21, 5}, {23, 7}, {24, 8}, {25, 9}, {26, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(world_variant_of(c.w), c.variant) << c.w;

    // A procedural kind has a program of its own; the photo kinds share two,
    // the moss-grown kinds 1 and 2 and the rest, given the kind per draw.
    EXPECT_NE(world_variant_source("#version 100\n", 9, WORLD_ALL_FEATURES)
                  .find("#define FIXED_KIND 9.0\n#define FIXED_PHOTO false\n"),
              std::string::npos);
    const int programs[WORLD_VARIANT_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12, 12, 12, 12};
    for (int v = 0; v < WORLD_VARIANT_COUNT; ++v) {
        EXPECT_EQ(world_program_of(v), programs[v]) << v;
        EXPECT_LT(world_program_of(v), WORLD_PROGRAM_COUNT);
    }
    EXPECT_EQ(world_variant_source("#version 100\nvoid main() {}\n", 13, WORLD_ALL_FEATURES),
              "#version 100\n#define FIXED_KIND PhotoKind\n#define FIXED_PHOTO true\n#define PHOTO_SHARED\n"
              "void main() {}\n");
    EXPECT_EQ(world_variant_source("#version 100\n", 11, 0), world_variant_source("#version 100\n", 12, 0));
    EXPECT_NE(world_variant_source("#version 100\n", 11, 0).find("#define PHOTO_MOSS\n"), std::string::npos);
    // Each photo variant's look names its own kind (the whole material's
    // table in the shader is checked against it by reading pixels back).
    const float kinds[6] = {1, 2, 3, 5, 7, 8};
    for (int v = 11; v < WORLD_VARIANT_COUNT; ++v) EXPECT_EQ(photo_kind_look(v).kind, kinds[v - 11]) << v;

    // Triangles regroup by kind in order; a group compacts to the vertices it uses.
    std::vector<Vertex> v(6);
    for (int i = 0; i < 6; ++i) v[size_t(i)].nw = i < 3 ? 1.0f : 16.0f + 1.0f;
    v[5].x = 5;
    const std::vector<uint16_t> idx = {3, 4, 5, 0, 1, 2, 5, 4, 3};
    VariantIndices groups;
    split_by_variant(v.data(), idx.data(), idx.size(), groups);
    EXPECT_EQ(groups[11], (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(groups[1], (std::vector<uint16_t>{3, 4, 5, 5, 4, 3}));
    std::vector<Vertex> cv;
    std::vector<uint16_t> ci;
    std::vector<uint32_t> slots;
    // Twice with the same scratch: the first call must leave it free.
    for (int round = 0; round < 2; ++round) {
        compact_group(v.data(), groups[1], cv, ci, slots);
        ASSERT_EQ(cv.size(), 3u) << "round " << round;
        EXPECT_EQ(ci, (std::vector<uint16_t>{0, 1, 2, 2, 1, 0})) << "round " << round;
        EXPECT_EQ(cv[2].x, 5.0f) << "round " << round;
    }
    EXPECT_EQ(std::count(slots.begin(), slots.end(), COMPACT_SLOT_FREE), 65536);
}

// A level mesh's run splits by kind and by sides: a sheet laid both ways
// round (its reverse next, in any rotation) goes once to the sheets; the
// same three indices apart, a triangle laid twice the same way round, or a
// lone triangle at the end stay one-sided; groups are appended to.
TEST(WorldVariants, SheetsLaidBothWaysRoundAreKeptOnceApart) {
    std::vector<Vertex> v(8);
    for (int i = 0; i < 8; ++i) v[size_t(i)].nw = i < 4 ? 1.0f : 16.0f + 1.0f;
    const std::vector<uint16_t> idx = {
        0, 1, 2, 0, 2, 1,  // a sheet
        1, 2, 3, 3, 2, 1,  // a sheet, its reverse rotated
        4, 5, 6, 5, 4, 6,  // a sheet of the moving kind, reverse rotated again
        4, 5, 7, 4, 5, 7,  // the same way round twice: not a sheet
        0, 1, 3, 4, 5, 6,  // unrelated neighbours
        3, 1, 0};          // 0 1 3 reversed, but not next to it
    VariantIndices one, both;
    one[11] = {9, 9, 9};  // appended to
    split_by_variant_and_sides(v.data(), idx.data(), idx.size(), one, both);
    EXPECT_EQ(one[11], (std::vector<uint16_t>{9, 9, 9, 0, 1, 3, 3, 1, 0}));
    EXPECT_EQ(both[11], (std::vector<uint16_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(one[1], (std::vector<uint16_t>{4, 5, 7, 4, 5, 7, 4, 5, 6}));
    EXPECT_EQ(both[1], (std::vector<uint16_t>{4, 5, 6}));
    // A run that ends inside a pair keeps its first triangle one-sided.
    VariantIndices one_cut, both_cut;
    split_by_variant_and_sides(v.data(), idx.data(), 3, one_cut, both_cut);
    EXPECT_EQ(one_cut[11], (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_TRUE(both_cut[11].empty());
}

// The place's features: the haze in the arenas, the shadow map under open
// sky (as the frame sets the mist and draws the map); each variant's source
// leaves out exactly the features its set lacks, and the world program
// holds the haze and the shadow taps only where those switches keep them.
TEST(WorldVariants, PlaceFeaturesChooseTheCodeTheProgramCarries) {
    using K = PlaceKind;
    struct Place { PlaceKind kind; uint8_t features; };
    const Place places[] = {{K::Rooms, 0},
                            {K::Tavern, 0},
                            {K::Arena, WORLD_FEATURE_MIST},
                            {K::Valley, WORLD_FEATURE_SHADOW},
                            {K::Village, WORLD_FEATURE_SHADOW}};
    for (const Place& p : places) {
        DepthMap map = new_map_grid(1);
        map.place = p.kind;
        EXPECT_EQ(world_features_of(map), p.features) << "place " << int(p.kind);
        EXPECT_EQ((p.features & WORLD_FEATURE_SHADOW) != 0, is_outdoor(map)) << "place " << int(p.kind);
    }

    for (uint8_t features = 0; features < WORLD_FEATURE_SETS; ++features)
        for (int variant : {0, 9, 11, 13}) {
            SCOPED_TRACE(testing::Message() << "features " << int(features) << ", variant " << variant);
            const std::string source = world_variant_source("#version 100\nvoid main() {}\n", variant, features);
            EXPECT_EQ(source.find("#define NO_MIST\n") != std::string::npos, !(features & WORLD_FEATURE_MIST));
            EXPECT_EQ(source.find("#define NO_SHADOW_MAP\n") != std::string::npos, !(features & WORLD_FEATURE_SHADOW));
            EXPECT_EQ(source.rfind("#version 100\n#define FIXED_KIND ", 0), 0u);
            EXPECT_NE(source.find("void main() {}\n"), std::string::npos);
        }

    // In the world program every use of the haze lies between `#ifndef
    // NO_MIST` and its `#endif`, every use of the shadow map between the
    // `#else` of `#ifdef NO_SHADOW_MAP` and its `#endif`.
    const std::string world = WORLD_FRAGMENT_SOURCE;
    auto uses_inside = [&](const char* use, size_t from, size_t to) {
        size_t uses = 0;
        for (size_t at = world.find(use); at != std::string::npos; at = world.find(use, at + 1), ++uses)
            EXPECT_TRUE(at > from && at < to) << use << " at " << at;
        return uses;
    };
    const size_t mist_open = world.find("#ifndef NO_MIST\n");
    ASSERT_NE(mist_open, std::string::npos);
    const size_t mist_close = world.find("#endif", mist_open);
    EXPECT_EQ(uses_inside("ValleyMist.", mist_open, mist_close), 3u);
    const size_t shadow_open = world.find("#ifdef NO_SHADOW_MAP\n");
    ASSERT_NE(shadow_open, std::string::npos);
    const size_t shadow_else = world.find("#else", shadow_open);
    const size_t shadow_close = world.find("#endif", shadow_else);
    EXPECT_EQ(world.find("#if", shadow_open + 1), world.find("#if", shadow_close)) << "a switch nested inside";
    EXPECT_EQ(uses_inside("texture2D(Shadow", shadow_else, shadow_close), 1u);
    EXPECT_EQ(uses_inside("LightVP *", shadow_else, shadow_close), 1u);
}

TEST(ShadowKey, WrapsLikeThirtyTwoBitArithmetic) {
    EXPECT_EQ(shadow_key_of(0, 1234), 1234);
    EXPECT_EQ(shadow_key_of(1, 0), int32_t(0x9E3779B1u));
    EXPECT_EQ(shadow_key_of(2, 5), int32_t((2u * 0x9E3779B1u) ^ 5u));
}

// Clip-space position of p under a column-major matrix.
std::array<float, 4> transform(const Mat4& m, Vec3 p) {
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r) out[size_t(r)] = m.m[r] * p.x + m.m[4 + r] * p.y + m.m[8 + r] * p.z + m.m[12 + r];
    return out;
}

TEST(ShadowLight, CameraOverAMapOf192By168) {
    const ShadowLight light = shadow_light_for(192.0f, 168.0f);
    EXPECT_FLOAT_EQ(light.radius, 107.0f);
    EXPECT_FLOAT_EQ(light.centre.x, 96.0f);
    EXPECT_FLOAT_EQ(light.centre.y, 0.0f);
    EXPECT_FLOAT_EQ(light.centre.z, 84.0f);
    EXPECT_NEAR(light.eye.x, 129.216892f, 1e-4f);
    EXPECT_NEAR(light.eye.y, 49.034462f, 1e-4f);
    EXPECT_NEAR(light.eye.z, 30.22027f, 1e-4f);
    // The eye stands 80 units from the centre, towards the moon of the world shader.
    const Vec3 offset = light.eye - light.centre;
    EXPECT_NEAR(length(offset), 80.0f, 1e-3f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((&offset.x)[i] / 80.0f, MOON_DIRECTION[i], 1e-5f);

    // The centre is in the middle of the map, at depth 80 of the near 1 .. far 170 range.
    std::array<float, 4> c = transform(light.view_proj, light.centre);
    EXPECT_NEAR(c[0] / c[3], 0.0f, 1e-5f);
    EXPECT_NEAR(c[1] / c[3], 0.0f, 1e-5f);
    EXPECT_NEAR(c[2] / c[3], (80.0f - 1.0f) / 169.0f * 2.0f - 1.0f, 1e-5f);
    // Ground within the square's half-size of the centre lands in the square;
    // within 90 units also inside the depth range (the light is 80 units above
    // the centre, near 1, far 170).
    for (int i = 0; i < 16; ++i) {
        const float a = float(i) * FULL_TURN / 16.0f;
        for (float reach : {90.0f, 107.0f}) {
            const Vec3 p = light.centre + Vec3{reach * std::cos(a), 0.0f, reach * std::sin(a)};
            std::array<float, 4> q = transform(light.view_proj, p);
            EXPECT_LE(std::fabs(q[0] / q[3]), 1.0001f) << i << " " << reach;
            EXPECT_LE(std::fabs(q[1] / q[3]), 1.0001f) << i << " " << reach;
            if (reach == 90.0f) {
                EXPECT_LT(std::fabs(q[2] / q[3]), 1.0f) << i;
            }
        }
    }
    // The map's corner away from the moon lies beyond the far plane (a
    // receiver there must count as lit: nothing was drawn for it).
    std::array<float, 4> far_corner = transform(light.view_proj, Vec3{0, 0, 168});
    EXPECT_GT(far_corner[2] / far_corner[3], 1.0f);
    // Nearer the moon is nearer in the map: a roof over the centre casts on the ground.
    std::array<float, 4> roof = transform(light.view_proj, light.centre + 10.0f * offset / 80.0f);
    EXPECT_LT(roof[2] / roof[3], c[2] / c[3]);
    EXPECT_NEAR(roof[0] / roof[3], 0.0f, 1e-5f);
    EXPECT_NEAR(roof[1] / roof[3], 0.0f, 1e-5f);
}

TEST(ShadowLight, PassOnlyWhenBuiltOutdoorsAndTheLevelChanged) {
    struct Case {
        int32_t state;
        bool open_sky, meshes;
        int32_t stored, key;
        bool due;
    };
    const Case cases[] = {
        {RENDER_BUILT, true, true, 0, 0, true},               // first open-sky level
        {RENDER_SHADOW_VALID, true, true, 7, 7, false},       // same level: kept
        {RENDER_SHADOW_VALID, true, true, 7, 8, true},        // new seed or revision
        {RENDER_SHADOW_VALID, false, true, 7, 8, false},      // indoors, the arena
        {RENDER_BUILT, false, true, 0, 0, false},
        {RENDER_BUILT, true, false, 0, 0, false},             // no level meshes
        {RENDER_NO_SHADOWS, true, true, 0, 1, false},         // the shadow material failed
        {RENDER_NOT_BUILT, true, true, 0, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shadow_pass_due(c.state, c.open_sky, c.meshes, c.stored, c.key), c.due)
            << c.state << " " << c.open_sky << " " << c.meshes << " " << c.stored << " " << c.key;
}

TEST(PostProcess, BloomStrongerIndoors) {
    EXPECT_FLOAT_EQ(bloom_strength(true), 0.9f);
    EXPECT_FLOAT_EQ(bloom_strength(false), 1.12f);
}

void expect_fallback(const DecodedImage& image) {
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 4);
    ASSERT_EQ(image.rgba.size(), 64u);
    for (size_t i = 0; i < 64; i += 4) {
        EXPECT_EQ(image.rgba[i], 128);
        EXPECT_EQ(image.rgba[i + 1], 128);
        EXPECT_EQ(image.rgba[i + 2], 255);
        EXPECT_EQ(image.rgba[i + 3], 255);
    }
}

TEST(EmbeddedImages, CorruptBytesGiveTheFallback) {
    const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    expect_fallback(decode_embedded_image(garbage, sizeof garbage));
    expect_fallback(decode_embedded_image(nullptr, 0));
    // A real JPEG with its header intact but cut short after it.
    const EmbeddedImage& c0 = EMBEDDED_IMAGES[0];
    expect_fallback(decode_embedded_image(c0.bytes, 20));
    // A PNG whose signature is damaged.
    const EmbeddedImage& p0 = EMBEDDED_IMAGES[6];
    std::vector<uint8_t> png(p0.bytes, p0.bytes + p0.size);
    png[1] = 'X';
    expect_fallback(decode_embedded_image(png.data(), png.size()));
}

// Mean absolute difference of two pixel columns (all channels).
double column_difference(const DecodedImage& im, int a, int b) {
    double sum = 0;
    for (int y = 0; y < im.height; ++y)
        for (int c = 0; c < 4; ++c)
            sum += std::abs(int(im.rgba[(size_t(y) * size_t(im.width) + size_t(a)) * 4 + size_t(c)]) -
                            int(im.rgba[(size_t(y) * size_t(im.width) + size_t(b)) * 4 + size_t(c)]));
    return sum / (im.height * 4.0);
}
double row_difference(const DecodedImage& im, int a, int b) {
    double sum = 0;
    for (int x = 0; x < im.width; ++x)
        for (int c = 0; c < 4; ++c)
            sum += std::abs(int(im.rgba[(size_t(a) * size_t(im.width) + size_t(x)) * 4 + size_t(c)]) -
                            int(im.rgba[(size_t(b) * size_t(im.width) + size_t(x)) * 4 + size_t(c)]));
    return sum / (im.width * 4.0);
}

TEST(EmbeddedImages, StoredFormatsSizesAndSeamlessEdges) {
    struct Expect { const char* name; int w, h; bool jpeg; };
    const Expect expected[EMBEDDED_IMAGE_COUNT] = {
        {"C0", 1024, 512, true}, {"C1", 512, 1024, true}, {"C2", 512, 512, true},
        {"C3", 512, 512, true},  {"C4", 512, 512, true},  {"C5", 512, 512, true},
        {"P0", 512, 512, false}, {"P1", 512, 512, false}, {"P2", 512, 512, false},
    };
    for (int i = 0; i < EMBEDDED_IMAGE_COUNT; ++i) {
        const EmbeddedImage& e = EMBEDDED_IMAGES[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(e.name, expected[i].name);
        if (expected[i].jpeg) {
            ASSERT_GT(e.size, 4u);
            EXPECT_EQ(e.bytes[0], 0xFF);
            EXPECT_EQ(e.bytes[1], 0xD8);
            // Baseline: a SOF0 frame with 8-bit samples and 3 components, no progressive SOF2.
            bool sof0 = false, sof2 = false;
            for (size_t j = 2; j + 9 < e.size; ++j) {
                if (e.bytes[j] != 0xFF) continue;
                if (e.bytes[j + 1] == 0xC0) {
                    sof0 = true;
                    EXPECT_EQ(e.bytes[j + 4], 8);   // precision
                    EXPECT_EQ(e.bytes[j + 9], 3);   // components
                    break;
                }
                if (e.bytes[j + 1] == 0xC2) sof2 = true;
            }
            EXPECT_TRUE(sof0);
            EXPECT_FALSE(sof2);
        } else {
            ASSERT_GT(e.size, 29u);
            EXPECT_EQ(std::memcmp(e.bytes, "\x89PNG", 4), 0);
            EXPECT_EQ(e.bytes[24], 8);  // bit depth
            EXPECT_EQ(e.bytes[25], 6);  // RGBA
            EXPECT_EQ(e.bytes[28], 0);  // not interlaced
        }
        DecodedImage im = decode_embedded_image(e.bytes, e.size);
        EXPECT_EQ(im.width, expected[i].w);
        EXPECT_EQ(im.height, expected[i].h);
        // Seamless: the step across the wrap is no larger than the largest
        // step between neighbouring columns (rows) inside the picture, where
        // the pattern's own joints and grooves lie.
        double inside_x = 0, inside_y = 0;
        for (int k = 0; k + 1 < im.width; ++k) inside_x = std::max(inside_x, column_difference(im, k, k + 1));
        for (int k = 0; k + 1 < im.height; ++k) inside_y = std::max(inside_y, row_difference(im, k, k + 1));
        EXPECT_LE(column_difference(im, im.width - 1, 0), 1.05 * inside_x + 1.0);
        EXPECT_LE(row_difference(im, im.height - 1, 0), 1.05 * inside_y + 1.0);
    }
}

}  // namespace

// Where the savings draw more simply: the fog's share at the place's
// density, each with its least distance.
TEST(DetailDistances, FogSharesAndLeastDistances) {
    struct Case {
        float density, mid, far, distant, stand_in, bare;
    } cases[] = {
        {0.0374f, 34.0365f, 43.0331f, 61.5664f, 20.0f, 80.0998f},       // valley of band 1
        {0.0312f, 40.8002f, 51.5845f, 73.8008f, 20.0f, 96.0171f},
        {0.08f, 20.0f, 20.1180f, 32.0f, 20.0f, 37.4467f},               // indoors: the distant tier at its least
        {0.2f, 20.0f, 20.0f, 32.0f, 20.0f, 32.0f},                      // thick fog: everything at its least
        {0.01f, 127.2966f, 160.9438f, 230.2585f, 20.0f, 299.5732f},     // thin fog: beyond any draw distance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        EXPECT_NEAR(mid_detail_distance(c.density), c.mid, 1e-3f);
        EXPECT_NEAR(far_detail_distance(c.density), c.far, 1e-3f);
        EXPECT_NEAR(distant_detail_distance(c.density), c.distant, 1e-3f);
        EXPECT_NEAR(creature_stand_in_beyond(c.density), c.stand_in, 1e-3f);
        EXPECT_NEAR(distant_bare_beyond(c.density), c.bare, 1e-3f);
    }
    EXPECT_NEAR(fog_cover_distance(0.05f, 0.5f), 13.8629f, 1e-3f);
    // The fog a point gets, as the world material gives it: thicker by up
    // to 55 % near the ground under the eye (full within a third of a unit,
    // none from two units up).
    const struct {
        float density, depth, rise, share;
    } shares[] = {
        {0.05f, 20.0f, 3.0f, 0.632121f}, {0.05f, 20.0f, 2.0f, 0.632121f}, {0.05f, 20.0f, 1.0f, 0.735523f},
        {0.05f, 20.0f, 0.0f, 0.787752f}, {0.05f, 20.0f, -4.0f, 0.787752f}, {0.05f, 10.0f, 0.5f, 0.526451f},
        {0.05f, 40.0f, 3.0f, 0.864665f}, {0.05f, 36.0f, 3.0f, 0.834701f}, {0.05f, 36.0f, 0.0f, 0.938577f},
        {0.0f, 20.0f, 0.0f, 0.0f},       {0.05f, -3.0f, 0.0f, 0.0f},
    };
    for (const auto& k : shares) {
        SCOPED_TRACE(testing::Message() << k.density << " " << k.depth << " " << k.rise);
        EXPECT_NEAR(fog_share_at(k.density, k.depth, k.rise), k.share, 1e-5f);
        EXPECT_EQ(fogged_for_stand_in(k.density, k.depth, k.rise), k.share >= 0.85f);
    }
    EXPECT_NEAR(village_simple_beyond(0.03f), 53.6479f + 12.0f, 1e-3f);
    EXPECT_NEAR(village_simple_beyond(0.2f), 20.0f + 12.0f, 1e-3f);
    // No fog: nothing is simplified.
    for (float d : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_GT(mid_detail_distance(d), 1e29f);
        EXPECT_GT(far_detail_distance(d), 1e29f);
        EXPECT_GT(distant_detail_distance(d), 1e29f);
        EXPECT_GT(creature_stand_in_beyond(d), 1e29f);
        EXPECT_GT(distant_bare_beyond(d), 1e29f);
    }
}
