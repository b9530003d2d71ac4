// The creature zoo in a real GL window: five kinds standing in a row in front
// of the camera, each drawn where it stands, shaded, and unlike the others;
// then the same row lying dead. Pictures are left in shots/ for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/terrain.h"
#include "models/creature_frame.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/frame_camera.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "tests/render/scene_window.h"
#include "tests/render/scene_worlds.h"

namespace {

struct Shot {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

class CreatureZoo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(open_window(scene_window_config("creature zoo")));
    }
    static void TearDownTestSuite() { close_window(); }

    // Three frames at fixed clocks, so scenes with and without creatures
    // differ only by the creatures.
    static Shot render(WorldState& world) {
        Shot s;
        for (int i = 0; i < 3; ++i) {
            world.clock = 5.0f + 0.1f * float(i);
            pump_window_events();
            begin_draw_frame();
            render_frame(world, caches_of(world), SceneLook{});
            end_draw_frame();
            if (i == 2) s.px = read_screen_rgba(s.w, s.h);
            present_frame();
        }
        return s;
    }
};

float luma(const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }
int colour_gap(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The screen pixel of a world point, from the frame's view-projection.
bool project(const WorldState& world, const Shot& s, float x, float y, float z, int& px, int& py) {
    const FrameCamera cam = build_frame_camera(world, CameraSettings{}, float(s.w) / float(s.h));
    const float* m = cam.view_proj.m;
    const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (!(cw > 0.0f)) return false;
    px = int((cx / cw * 0.5f + 0.5f) * float(s.w));
    py = int((0.5f - cy / cw * 0.5f) * float(s.h));
    return px >= 0 && py >= 0 && px < s.w && py < s.h;
}

// Colour gap (sum over red, green, blue) above which a pixel counts as changed.
constexpr int CHANGED_GAP = 16;

struct Patch {
    float changed = 0;     // share of pixels that differ from the empty scene
    float centre_x = 0;    // mean column of the changed pixels, minus the patch's centre
    float spread = 0;      // luma standard deviation of the changed pixels
    float mean[3] = {};    // mean colour of the changed pixels
    std::vector<uint8_t> mask;  // 1 where changed, rows of the patch's width
};

// Share of the two silhouettes (aligned at their patches' centres) that only
// one of them covers.
float silhouette_gap(const Patch& a, const Patch& b) {
    size_t both = 0, either = 0;
    for (size_t i = 0; i < std::min(a.mask.size(), b.mask.size()); ++i) {
        both += a.mask[i] && b.mask[i];
        either += a.mask[i] || b.mask[i];
    }
    return either ? 1.0f - float(both) / float(either) : 0.0f;
}

Patch compare(const Shot& scene, const Shot& empty, int cx, int cy, int half) {
    Patch p;
    double sum = 0, sum2 = 0, rgb[3] = {}, column = 0;
    int total = 0, changed = 0;
    p.mask.assign(size_t(4 * half * half), 0);
    for (int y = std::max(0, cy - half); y < std::min(scene.h, cy + half); ++y)
        for (int x = std::max(0, cx - half); x < std::min(scene.w, cx + half); ++x) {
            ++total;
            const uint8_t* a = scene.at(x, y);
            if (colour_gap(a, empty.at(x, y)) <= CHANGED_GAP) continue;
            ++changed;
            p.mask[size_t(y - cy + half) * size_t(2 * half) + size_t(x - cx + half)] = 1;
            column += x - cx;
            const float l = luma(a);
            sum += l;
            sum2 += double(l) * l;
            for (int c = 0; c < 3; ++c) rgb[c] += a[c];
        }
    p.changed = total ? float(changed) / float(total) : 0.0f;
    if (changed) {
        const double mean = sum / changed;
        p.centre_x = float(column / changed);
        p.spread = float(std::sqrt(std::max(0.0, sum2 / changed - mean * mean)));
        for (int c = 0; c < 3; ++c) p.mean[c] = float(rgb[c] / changed);
    }
    return p;
}

TEST_F(CreatureZoo, FiveKindsStandWhereTheyAreShadedAndUnlikeEachOther) {
    const std::string folder = ORVEK_RENDER_SHOTS;
    create_folders(folder);
    WorldState zoo = make_creature_zoo_world(false);
    WorldState empty = make_creature_zoo_world(false);
    empty.creatures.clear();
    const Shot with = render(zoo);
    const Shot without = render(empty);
    ASSERT_EQ(with.px.size(), size_t(with.w) * size_t(with.h) * 4);
    EXPECT_TRUE(write_png_file(join_path(folder, "creature_zoo.png"), with.w, with.h, with.px));
    std::vector<uint8_t> diff(with.px.size(), 255);
    for (size_t i = 0; i < with.px.size(); i += 4) {
        const int g = colour_gap(&with.px[i], &without.px[i]);
        diff[i] = diff[i + 1] = diff[i + 2] = uint8_t(std::min(255, g * 4));
    }
    EXPECT_TRUE(write_png_file(join_path(folder, "creature_zoo_difference.png"), with.w, with.h, diff));

    ASSERT_EQ(zoo.creatures.size(), 5u);
    std::vector<Patch> patches;
    for (const Creature& c : zoo.creatures) {
        SCOPED_TRACE(std::string(creature_kind_row(c.kind).name));
        const float ground = ground_height(zoo.map, c.pos.x, c.pos.y);
        const float middle = c.kind == CREATURE_WRAITH ? 1.1f : 0.5f * CREATURE_MODEL_ROWS[c.kind].rest_height;
        int x = 0, y = 0;
        ASSERT_TRUE(project(zoo, with, c.pos.x, ground + middle, c.pos.y, x, y));
        const Patch wide = compare(with, without, x, y, 30);
        std::printf("%-16s at (%d, %d): changed %.2f, off by %.1f px, spread %.1f, mean (%.0f, %.0f, %.0f)\n",
                    std::string(creature_kind_row(c.kind).name).c_str(), x, y, wide.changed, wide.centre_x,
                    wide.spread, wide.mean[0], wide.mean[1], wide.mean[2]);
        EXPECT_GT(wide.changed, 0.12f) << "drawn where it stands";
        EXPECT_LT(std::fabs(wide.centre_x), 12.0f) << "centred on its spot";
        EXPECT_GT(wide.spread, 4.0f) << "shaded, not one flat colour";
        patches.push_back(wide);
    }
    // Between neighbours' columns the floor shows: the models stay in their spots.
    for (size_t i = 0; i + 1 < zoo.creatures.size(); ++i) {
        const Creature& a = zoo.creatures[i];
        const Creature& b = zoo.creatures[i + 1];
        const float mx = 0.5f * (a.pos.x + b.pos.x), mz = 0.5f * (a.pos.y + b.pos.y);
        int x = 0, y = 0;
        ASSERT_TRUE(project(zoo, with, mx, ground_height(zoo.map, mx, mz) + 1.0f, mz, x, y));
        EXPECT_LT(compare(with, without, x, y, 3).changed, 0.5f) << "gap " << i;
    }
    // Each unlike the others: in colour or in silhouette.
    for (size_t i = 0; i < patches.size(); ++i)
        for (size_t j = i + 1; j < patches.size(); ++j) {
            float gap = 0;
            for (int c = 0; c < 3; ++c) gap += std::fabs(patches[i].mean[c] - patches[j].mean[c]);
            const float shape = silhouette_gap(patches[i], patches[j]);
            std::printf("%zu and %zu: colour gap %.0f, silhouette gap %.2f\n", i, j, gap, shape);
            EXPECT_TRUE(gap > 12.0f || shape > 0.4f) << i << " and " << j;
        }
    EXPECT_GT(caches_of(zoo).render_cache->figures.triangles, caches_of(empty).render_cache->figures.triangles + 5000u);
}

TEST_F(CreatureZoo, CorpsesLieOnTheGround) {
    const std::string folder = ORVEK_RENDER_SHOTS;
    WorldState dead = make_creature_zoo_world(true);
    WorldState empty = make_creature_zoo_world(true);
    empty.corpses.clear();
    const Shot with = render(dead);
    const Shot without = render(empty);
    EXPECT_TRUE(write_png_file(join_path(folder, "creature_corpses.png"), with.w, with.h, with.px));
    ASSERT_EQ(dead.corpses.size(), 4u);
    for (const Corpse& corpse : dead.corpses) {
        const Creature& c = corpse.body;
        SCOPED_TRACE(std::string(creature_kind_row(c.kind).name));
        const float ground = ground_height(dead.map, c.pos.x, c.pos.y);
        int x = 0, y = 0;
        // Something lies on the ground just behind the spot (the body tips backwards).
        ASSERT_TRUE(project(dead, with, c.pos.x - 0.25f * c.look.x, ground + 0.08f, c.pos.y - 0.25f * c.look.y, x, y));
        EXPECT_GT(compare(with, without, x, y, 10).changed, 0.15f) << "a body on the ground";
        // Where a standing body's head was, the background shows.
        if (c.kind == CREATURE_CRAWLER) continue;
        ASSERT_TRUE(project(dead, with, c.pos.x, ground + 0.95f * CREATURE_MODEL_ROWS[c.kind].rest_height, c.pos.y, x,
                            y));
        EXPECT_LT(compare(with, without, x, y, 4).changed, 0.3f) << "no standing body";
    }
}

}  // namespace
