// The scene's extras in a real GL window: a scripted fight with bolts,
// rings, decals, a telegraph, floating numbers and health bars; the village
// portal; a snowy depth with its falling flecks. Each picture is checked for
// what must be on it and left in shots/ for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/terrain.h"
#include "platform/files.h"
#include "platform/screenshot.h"
#include "render/ambient_extras.h"
#include "render/frame_camera.h"
#include "render/render_frame.h"
#include "tests/render/scene_window.h"
#include "tests/render/scene_worlds.h"

namespace {

struct Shot {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

float luma(const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

class SceneEffects : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(open_window(scene_window_config("scene effects"))); }
    static void TearDownTestSuite() { close_window(); }
    void TearDown() override { forget_scene_caches(); }

    // Frames at one fixed clock: two scenes that differ only in their lists
    // differ only where those are drawn.
    static Shot render(WorldState& world, float clock, int frames = 2) {
        Shot s;
        for (int i = 0; i < frames; ++i) {
            world.clock = clock;
            pump_window_events();
            begin_draw_frame();
            render_frame(world, caches_of(world), SceneLook{});
            end_draw_frame();
            if (i == frames - 1) s.px = read_screen_rgba(s.w, s.h);
            present_frame();
        }
        return s;
    }
    static void keep(const Shot& s, const char* name) {
        const std::string folder = ORVEK_RENDER_SHOTS;
        create_folders(folder);
        EXPECT_TRUE(write_png_file(join_path(folder, name), s.w, s.h, s.px));
    }
};

// The screen pixel of a world point in the frame's camera.
bool project(const WorldState& world, const Shot& s, Vec3 p, int& px, int& py) {
    const FrameCamera cam = build_frame_camera(world, CameraSettings{}, float(s.w) / float(s.h));
    const float* m = cam.view_proj.m;
    const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (!(cw > 0.1f)) return false;
    px = int((cx / cw * 0.5f + 0.5f) * float(s.w));
    py = int((0.5f - cy / cw * 0.5f) * float(s.h));
    return px >= 0 && py >= 0 && px < s.w && py < s.h;
}

size_t count_exact(const Shot& s, uint8_t r, uint8_t g, uint8_t b) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < s.px.size(); i += 4) n += s.px[i] == r && s.px[i + 1] == g && s.px[i + 2] == b;
    return n;
}

// Share of the pixels in a square around (x, y) that differ between two shots.
float changed_around(const Shot& a, const Shot& b, int x, int y, int half) {
    int changed = 0, all = 0;
    for (int j = std::max(0, y - half); j < std::min(a.h, y + half); ++j)
        for (int i = std::max(0, x - half); i < std::min(a.w, x + half); ++i) {
            const uint8_t *p = a.at(i, j), *q = b.at(i, j);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
            ++all;
        }
    return all ? float(changed) / float(all) : 0.0f;
}

TEST_F(SceneEffects, ScriptedFightShowsProjectilesRingsDecalsNumbersAndBars) {
    WorldState world = make_creature_zoo_world(false);
    for (Creature& c : world.creatures) {
        if (!(c.max_health > 0.0f)) c.max_health = 40.0f;
        c.health = 0.5f * c.max_health;
    }
    world.creatures[1].elite = 1;
    // The same world (and so the same level and programs) before and after
    // the fight's lists are filled.
    const Shot before = render(world, 5.0f);

    const Vec2 eye = world.player.player_pos;
    const float yaw = world.player.yaw;
    const Vec2 f{std::cos(yaw), std::sin(yaw)}, r{-f.y, f.x};
    auto ahead = [&](float d, float side) { return Vec2{eye.x + d * f.x + side * r.x, eye.y + d * f.y + side * r.y}; };

    Projectile bolt;
    const Vec2 bp = ahead(2.2f, -0.6f);
    bolt.x = bp.x, bolt.y = bp.y;
    bolt.vx = -6.0f * f.x, bolt.vy = -6.0f * f.y;
    bolt.radius = 0.22f;
    bolt.look = LOOK_BOLT;
    Projectile soul = bolt;
    const Vec2 sp = ahead(2.6f, 0.8f);
    soul.x = sp.x, soul.y = sp.y;
    soul.look = LOOK_SOUL_BOLT;
    Projectile arrow = bolt;
    const Vec2 ap = ahead(2.0f, 0.2f);
    arrow.x = ap.x, arrow.y = ap.y;
    arrow.look = LOOK_ARROW;
    world.projectiles = {bolt, soul, arrow};

    EffectRing ring;
    const Vec2 rp = ahead(3.4f, 0.0f);
    ring.x = rp.x, ring.y = rp.y;
    ring.start_radius = 0.2f, ring.end_radius = 2.4f;
    ring.age = 0.2f, ring.duration = 0.8f;
    ring.color = {0.4f, 0.8f, 1.0f, 1.0f};
    ring.style = 6;
    world.rings = {ring};
    GroundDecal stain;
    // Far enough ahead that the held shield and weapon do not cover it.
    const Vec2 dp = ahead(6.0f, -2.0f);
    stain.x = dp.x, stain.y = dp.y;
    stain.size = 0.8f;
    stain.color = {0.5f, 0.02f, 0.02f, 1.0f};
    world.decals = {stain};
    SlamZone slam;
    const Vec2 zp = ahead(3.0f, 1.6f);
    slam.x = zp.x, slam.y = zp.y;
    slam.radius = 1.0f, slam.delay = 1.0f, slam.elapsed = 0.5f;
    world.slam_zones = {slam};
    FloatingText hit;
    hit.text = "27";
    hit.x = world.creatures[2].pos.x, hit.y = world.creatures[2].pos.y;
    hit.color = {1.0f, 0.9f, 0.2f, 1.0f};
    hit.life = 0.45f;
    FloatingText stagger = hit;
    stagger.text = "STAGGER";
    stagger.x = world.creatures[4].pos.x, stagger.y = world.creatures[4].pos.y;
    stagger.emphasis = 1;
    world.floating_texts = {hit, stagger};
    const Shot fight = render(world, 5.0f);
    keep(before, "fight_quiet.png");
    keep(fight, "fight.png");

    // Health bars over every hurt creature in both, the elite's in gold;
    // they are drawn over the composite, so their colour is exact.
    EXPECT_GT(count_exact(before, 190, 36, 44), 100u);
    EXPECT_GT(count_exact(before, 240, 180, 60), 20u);
    EXPECT_GT(count_exact(fight, 190, 36, 44), 100u);
    // The numbers in their own colour, only in the fight.
    EXPECT_EQ(count_exact(before, 255, 230, 51), 0u);
    EXPECT_GT(count_exact(fight, 255, 230, 51), 40u);

    auto ground_point = [&](Vec2 p, float lift) { return Vec3{p.x, ground_height(world.map, p.x, p.y) + lift, p.y}; };
    int x = 0, y = 0;
    ASSERT_TRUE(project(world, fight, ground_point(bp, 0.72f), x, y));
    const uint8_t* b = fight.at(x, y);
    EXPECT_GT(b[0], 200) << "the bolt's core is bright orange";
    EXPECT_GT(b[0], b[2]);
    ASSERT_TRUE(project(world, fight, ground_point(sp, 0.72f), x, y));
    const uint8_t* s = fight.at(x, y);
    EXPECT_GT(s[2], 200) << "the soul bolt is pale blue";
    EXPECT_GE(int(s[2]), int(s[0]));
    struct Patch { const char* what; Vec3 at; int half; float least; };
    const Patch patches[] = {
        {"ring and sigil", ground_point(rp, 0.05f), 30, 0.15f},
        {"decal", ground_point(dp, 0.0f), 14, 0.3f},
        {"telegraph", ground_point(zp, 0.0f), 20, 0.3f},
        {"arrow", ground_point(ap, 0.72f), 6, 0.05f},
    };
    for (const Patch& p : patches) {
        ASSERT_TRUE(project(world, fight, p.at, x, y)) << p.what;
        EXPECT_GT(changed_around(before, fight, x, y, p.half), p.least) << p.what;
    }
}

TEST_F(SceneEffects, VillagePortalSwirlsViolet) {
    WorldState world = make_scene_world("village");
    const Vec2 exit = world.map.exit;
    // On the path north of the portal, looking along +z at the ring's face.
    world.player.player_pos = world.player.smooth_pos = Vec2{exit.x, exit.y - 6.5f};
    world.player.yaw = 1.5707963f;
    world.player.pitch = 0.05f;
    const Shot shot = render(world, 3.0f);
    keep(shot, "village_portal.png");
    const float g = ground_height(world.map, exit.x, exit.y);
    int x = 0, y = 0;
    ASSERT_TRUE(project(world, shot, Vec3{exit.x, g + 2.3f, exit.y}, x, y));
    int violet = 0, all = 0;
    for (int j = y - 40; j < y + 40; ++j)
        for (int i = x - 40; i < x + 40; ++i) {
            if (i < 0 || j < 0 || i >= shot.w || j >= shot.h) continue;
            const uint8_t* p = shot.at(i, j);
            violet += p[2] > p[1] + 30 && p[0] > p[1];
            ++all;
        }
    EXPECT_GT(float(violet) / float(all), 0.5f) << "the disc fills the ring's middle";
    // The ring's masonry closes it: left of the disc at 1.75 units, not violet.
    ASSERT_TRUE(project(world, shot, Vec3{exit.x - 1.75f, g + 2.3f, exit.y - 0.3f}, x, y));
    const uint8_t* stone = shot.at(x, y);
    EXPECT_GT(stone[0], stone[2]);
}

TEST_F(SceneEffects, SnowyDepthShowsFallingFlecks) {
    WorldState world = make_scene_world("snow");
    ASSERT_EQ(world.depth, 7u);
    const Weather snow = weather_for_depth(world.depth);
    ASSERT_EQ(snow.flecks, 170u);
    world.player.pitch = 0.3f;  // flecks against the night sky
    const float t = 4.0f;
    const Shot shot = render(world, t);
    keep(shot, "snow_weather.png");
    const FrameCamera cam = build_frame_camera(world, CameraSettings{}, float(shot.w) / float(shot.h));
    int seen = 0, bright = 0;
    for (uint32_t n = 0; n < snow.flecks; ++n) {
        const Vec3 p = weather_fleck(n, snow, cam.eye, t);
        if (length(p - cam.eye) < 1.0f) continue;
        int x = 0, y = 0;
        if (!project(world, shot, p, x, y) || x < 12 || y < 12 || x >= shot.w - 12 || y >= shot.h - 12) continue;
        ++seen;
        float peak = 0.0f, around = 0.0f;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) peak = std::max(peak, luma(shot.at(x + i, y + j)));
        for (int k = 0; k < 8; ++k) {
            const float a = 0.785398f * float(k);
            around += luma(shot.at(x + int(10.0f * std::cos(a)), y + int(10.0f * std::sin(a)))) / 8.0f;
        }
        bright += peak > around + 20.0f;
    }
    EXPECT_GT(seen, 20) << "flecks in view";
    EXPECT_GT(float(bright), 0.5f * float(seen)) << "white specks where the flecks are";
}

}  // namespace
