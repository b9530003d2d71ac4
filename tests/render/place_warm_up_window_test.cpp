// The warm-up of a place in a real GL window: run one step a frame as the
// game's loading frames do, it leaves the place's first frame nothing to
// build (no program compiled or linked, none drawn with for the first time,
// no level build, no shadow pass), the picture is the one the place's first
// frame gives without it, and the programs built stay: a place of another
// set of features builds its own, and coming back builds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/draw.h"
#include "platform/files.h"
#include "platform/material.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/place_warm_up.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "tests/render/scene_window.h"
#include "tests/render/scene_worlds.h"

namespace {

constexpr int MAX_LOADING_FRAMES = 80;

class WarmUpWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(open_window(scene_window_config("place warm-up test", 640, 360))); }
    static void TearDownTestSuite() { close_window(); }
    void TearDown() override { forget_scene_caches(); }

    // The world's warm-up to its end, one step a frame behind a black
    // loading frame; the steps in the order they ran, and the loading bar's
    // share after each.
    static std::vector<WarmUpStep> warm_up(WorldState& world, std::vector<float>* shares = nullptr) {
        std::vector<WarmUpStep> steps;
        RenderCaches& caches = caches_of(world);
        while (place_needs_warm_up(world, caches) && steps.size() < size_t(MAX_LOADING_FRAMES)) {
            pump_window_events();
            begin_draw_frame();
            steps.push_back(warm_up_place(world, caches, SceneLook{}));
            if (shares) shares->push_back(warm_up_share_done(world, caches));
            set_default_camera();
            clear_background(Color{4, 3, 8, 255});
            end_draw_frame();
            present_frame();
        }
        return steps;
    }

    static void save(const std::string& name, const std::vector<uint8_t>& px) {
        create_folders(ORVEK_RENDER_SHOTS);
        EXPECT_TRUE(write_png_file(join_path(ORVEK_RENDER_SHOTS, name), w_, h_, px));
    }

    static inline int w_ = 0, h_ = 0;
};

size_t count_of(const std::vector<WarmUpStep>& steps, WarmUpStep step) {
    return size_t(std::count(steps.begin(), steps.end(), step));
}

// Pixels where some channel differs by more than 12 levels.
size_t pixels_off(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t off = 0;
    for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 12) {
                ++off;
                break;
            }
    return off;
}

// The world programs behind the variants tried (photo kinds share two).
size_t programs_of(const RenderCache::VariantFlags& tried) {
    std::array<bool, WORLD_PROGRAM_COUNT> seen{};
    for (int v = 0; v < WORLD_VARIANT_COUNT; ++v)
        if (tried[size_t(v)]) seen[size_t(world_program_of(v))] = true;
    return size_t(std::count(seen.begin(), seen.end(), true));
}

struct FrameBuilds {
    uint64_t programs = 0, first_draws = 0;
    uint32_t level_builds = 0, shadow_passes = 0, scenes = 0;
};

// Draws the world's next frame and tells what it built.
FrameBuilds first_frame(WorldState& world, std::vector<uint8_t>& pixels, int& w, int& h) {
    const RenderCache& rc = *caches_of(world).render_cache;
    const RenderFigures before = rc.figures;
    const ProgramFigures programs = program_figures();
    pixels = draw_scene_frames(world, 1, w, h, 0.0f);
    const ProgramFigures after = program_figures();
    return FrameBuilds{after.builds - programs.builds, after.first_draws - programs.first_draws,
                       rc.figures.level_builds - before.level_builds, rc.figures.shadow_passes - before.shadow_passes,
                       rc.figures.scenes_drawn - before.scenes_drawn};
}

TEST_F(WarmUpWindow, FirstFrameAfterTheWarmUpBuildsNothingLooksTheSameAndTheNextPlaceKeepsThePrograms) {
    WorldState world = make_scene_world("snow");
    const float yaw = world.player.yaw;
    const ProgramFigures before_warm_up = program_figures();
    EXPECT_EQ(warm_up_share_done(world, caches_of(world)), 0.0f);  // nothing run yet
    std::vector<float> shares;
    const std::vector<WarmUpStep> steps = warm_up(world, &shares);
    ASSERT_FALSE(place_needs_warm_up(world, caches_of(world))) << steps.size() << " loading frames";
    // The loading bar grows with the steps, never goes back and is full
    // only once nothing is left.
    ASSERT_EQ(shares.size(), steps.size());
    EXPECT_EQ(shares.back(), 1.0f);
    size_t rises = 0;
    for (size_t i = 0; i + 1 < shares.size(); ++i) {
        EXPECT_GT(shares[i], 0.0f) << "step " << i;
        EXPECT_LT(shares[i], 1.0f) << "step " << i;
        EXPECT_GE(shares[i + 1], shares[i]) << "step " << i;
        rises += shares[i + 1] > shares[i];
    }
    EXPECT_GE(rises, steps.size() / 2) << "a bar that stands still through most steps";
    EXPECT_GE(shares[shares.size() - 2], 0.6f) << "the last loading frame shows most of the bar empty";
    EXPECT_FLOAT_EQ(world.player.yaw, yaw);  // the unseen frames' headings put back
    EXPECT_EQ(count_of(steps, WARM_UP_SET_UP), 1u);
    EXPECT_EQ(count_of(steps, WARM_UP_LEVEL), 1u);
    EXPECT_EQ(count_of(steps, WARM_UP_UPLOAD), 1u);
    EXPECT_EQ(count_of(steps, WARM_UP_SHADOW), 1u);  // open sky
    // The headings' noting frames right after the upload, so that what the
    // objects, creatures and view model ask for is compiled ahead while the
    // level's variants are drawn with; the whole frame unseen after them.
    EXPECT_EQ(count_of(steps, WARM_UP_REHEARSAL), 2u);
    const auto upload = std::find(steps.begin(), steps.end(), WARM_UP_UPLOAD);
    ASSERT_TRUE(upload != steps.end() && upload + 1 != steps.end());
    EXPECT_EQ(upload[1], WARM_UP_REHEARSAL);
    EXPECT_LT(std::find(steps.begin(), steps.end(), WARM_UP_SHADOW) - steps.begin(),
              std::find(upload + 2, steps.end(), WARM_UP_REHEARSAL) - steps.begin());
    // Each program built once, and each one drawn with once in the next
    // step; the plain variant is built by the set-up (it stands for the
    // world material there), so only its first draw is a step of its own.
    const size_t variants = count_of(steps, WARM_UP_VARIANT);
    EXPECT_GE(variants, 3u);
    EXPECT_EQ(count_of(steps, WARM_UP_FIRST_DRAW), variants + 1);
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] == WARM_UP_VARIANT) {
            EXPECT_TRUE(i + 1 < steps.size() && steps[i + 1] == WARM_UP_FIRST_DRAW) << "step " << i;
        }
    }
    const RenderCache& rc = *caches_of(world).render_cache;
    ASSERT_EQ(rc.world_features, WORLD_FEATURE_SHADOW);  // open sky, no haze
    const RenderCache::VariantFlags& snow_tried = rc.world_variant_tried[WORLD_FEATURE_SHADOW];
    EXPECT_EQ(programs_of(snow_tried), variants + 1);
    EXPECT_TRUE(snow_tried[size_t(WORLD_PLAIN_VARIANT)]);
    for (uint8_t f = 0; f < WORLD_FEATURE_SETS; ++f) {
        if (f == WORLD_FEATURE_SHADOW) continue;
        EXPECT_EQ(programs_of(rc.world_variant_tried[f]), 0u) << "features " << int(f);
    }
    EXPECT_EQ(rc.world_material.id, 0) << "the whole world material built though no variant failed";
    EXPECT_GT(program_figures().builds - before_warm_up.builds, variants);  // the set-up's programs too
    // Every program of the warm-up, the set-up's, the level's and those the
    // unseen frames asked for, was compiled and linked ahead on a builder
    // thread.
    const bool builders = std::thread::hardware_concurrency() > 1;
    if (builders) {
        EXPECT_EQ(program_figures().built_ahead - before_warm_up.built_ahead,
                  program_figures().builds - before_warm_up.builds);
    }

    std::vector<uint8_t> pixels;
    const FrameBuilds built = first_frame(world, pixels, w_, h_);
    EXPECT_EQ(built.scenes, 1u);
    EXPECT_EQ(built.programs, 0u);
    EXPECT_EQ(built.first_draws, 0u);
    EXPECT_EQ(built.level_builds, 0u);
    EXPECT_EQ(built.shadow_passes, 0u);
    // The same place's first frame as it comes without the warm-up (the
    // level built, uploaded and shadowed in the frame; the programs kept):
    // the warm-up left nothing behind that changes the picture.
    forget_world_geometry(caches_of(world));
    std::vector<uint8_t> reference;
    const FrameBuilds plain = first_frame(world, reference, w_, h_);
    EXPECT_EQ(plain.level_builds, 1u);
    EXPECT_EQ(plain.shadow_passes, 1u);
    save("warm_up_snow_reference.png", reference);
    save("warm_up_snow.png", pixels);
    ASSERT_EQ(pixels.size(), reference.size());
    EXPECT_LE(pixels_off(pixels, reference), pixels.size() / 4 / 200) << "more than 0.5 % of the pixels differ";

    // The next place (indoors: no shadow map, no haze) with the same
    // renderer: its programs are of another set of features, built for it
    // (the snow's stay), and again nothing is left to its first frame.
    WorldState next = make_scene_world("dungeon");
    caches_of(next).render_cache = caches_of(world).render_cache;
    const RenderCache::VariantFlags snow_before = snow_tried;
    const ProgramFigures before_next = program_figures();
    const std::vector<WarmUpStep> next_steps = warm_up(next);
    ASSERT_FALSE(place_needs_warm_up(next, caches_of(next)));
    EXPECT_EQ(rc.world_features, 0u);
    EXPECT_EQ(count_of(next_steps, WARM_UP_LEVEL), 1u);
    EXPECT_EQ(count_of(next_steps, WARM_UP_SHADOW), 0u);
    const size_t new_programs = programs_of(rc.world_variant_tried[0]);
    EXPECT_GE(new_programs, 2u);
    EXPECT_EQ(count_of(next_steps, WARM_UP_VARIANT), new_programs);
    EXPECT_EQ(count_of(next_steps, WARM_UP_FIRST_DRAW), new_programs);
    EXPECT_EQ(program_figures().builds - before_next.builds, new_programs);
    if (builders) {
        EXPECT_EQ(program_figures().built_ahead - before_next.built_ahead, new_programs);
    }
    EXPECT_EQ(snow_tried, snow_before);
    const FrameBuilds next_built = first_frame(next, pixels, w_, h_);
    EXPECT_EQ(next_built.programs, 0u);
    EXPECT_EQ(next_built.first_draws, 0u);
    EXPECT_EQ(next_built.level_builds, 0u);
    save("warm_up_dungeon.png", pixels);

    // Back to the snow: every program it draws with is kept, so its warm-up
    // builds and first-draws none, and neither does its first frame.
    WorldState back = make_scene_world("snow");
    caches_of(back).render_cache = caches_of(world).render_cache;
    const ProgramFigures before_back = program_figures();
    const std::vector<WarmUpStep> back_steps = warm_up(back);
    ASSERT_FALSE(place_needs_warm_up(back, caches_of(back)));
    EXPECT_EQ(rc.world_features, WORLD_FEATURE_SHADOW);
    EXPECT_EQ(count_of(back_steps, WARM_UP_VARIANT), 0u);
    EXPECT_EQ(count_of(back_steps, WARM_UP_FIRST_DRAW), 0u);
    EXPECT_EQ(program_figures().builds - before_back.builds, 0u);
    const FrameBuilds back_built = first_frame(back, pixels, w_, h_);
    EXPECT_EQ(back_built.programs, 0u);
    EXPECT_EQ(back_built.first_draws, 0u);
}

// The level is built on a worker thread from copies taken when the warm-up
// starts: a felled tree (a new revision of the same map) before the level
// step is not lost; the warm-up builds the level again for it, and the
// place's first frame builds none.
TEST_F(WarmUpWindow, ALevelChangedWhileItWasBuiltAheadIsBuiltAgainForTheNewRevision) {
    WorldState world = make_scene_world("crypt");
    RenderCaches& caches = caches_of(world);
    begin_draw_frame();
    ASSERT_EQ(warm_up_place(world, caches, SceneLook{}), WARM_UP_SET_UP);
    end_draw_frame();
    world.map.revision += 1;
    const uint32_t builds_before = caches.render_cache->figures.level_builds;
    begin_draw_frame();
    EXPECT_EQ(warm_up_place(world, caches, SceneLook{}), WARM_UP_LEVEL);
    end_draw_frame();
    // The level step itself leaves the new revision's level, built once.
    ASSERT_TRUE(caches.level_meshes);
    EXPECT_EQ(caches.level_meshes->revision, world.map.revision);
    EXPECT_EQ(caches.level_meshes->seed, world.map.seed);
    EXPECT_EQ(caches.render_cache->figures.level_builds - builds_before, 1u);
    warm_up(world);
    ASSERT_FALSE(place_needs_warm_up(world, caches));
    EXPECT_EQ(caches.render_cache->figures.level_builds - builds_before, 1u);
    std::vector<uint8_t> pixels;
    const FrameBuilds built = first_frame(world, pixels, w_, h_);
    EXPECT_EQ(built.level_builds, 0u);
    EXPECT_EQ(built.programs, 0u);
}

}  // namespace
