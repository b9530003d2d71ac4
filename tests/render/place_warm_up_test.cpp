// When a place needs its warm-up before the first frame, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/world.h"
#include "mesh/level_geometry.h"
#include "render/place_warm_up.h"
#include "render/render_cache.h"
#include "render/world_variants.h"

namespace {

constexpr int32_t SEED = 41;

TEST(PlaceWarmUp, PendingForANewPlaceOrAWarmUpUnderWayNotForANewRevision) {
    struct Case {
        const char* what;
        bool render_cache, level, uploaded, active;
        int32_t level_seed, map_revision;
        bool pending;
    };
    const Case cases[] = {
        {"nothing built", false, false, false, false, SEED, 0, true},
        {"the place built and uploaded", true, true, true, false, SEED, 0, false},
        {"a new revision of the same place", true, true, true, false, SEED, 3, false},
        {"another place's level", true, true, true, false, SEED + 1, 0, true},
        {"the level dropped for a new world", true, false, false, false, SEED, 0, true},
        {"the level built, not uploaded yet", true, true, false, false, SEED, 0, true},
        {"its warm-up under way", true, true, true, true, SEED, 0, true},
        {"a level but no render cache", false, true, false, false, SEED, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DepthMap map;
        map.seed = SEED;
        map.revision = c.map_revision;
        RenderCaches caches;
        if (c.level) {
            auto level = std::make_shared<LevelMeshCache>();
            level->seed = c.level_seed;
            caches.level_meshes = level;
        }
        if (c.render_cache) {
            caches.render_cache = std::make_shared<RenderCache>();
            if (c.uploaded) caches.render_cache->level = caches.level_meshes;
            caches.render_cache->warm_up.active = c.active;
        }
        EXPECT_EQ(warm_up_pending(map, caches), c.pending);
    }
}

TEST(PlaceWarmUp, WithoutADrawingLayerNothingWaitsAndNothingIsBuilt) {
    WorldState world;
    world.map.seed = SEED;
    RenderCaches caches;
    ASSERT_TRUE(warm_up_pending(world.map, caches));
    EXPECT_FALSE(place_needs_warm_up(world, caches));
    EXPECT_EQ(warm_up_place(world, caches, SceneLook{}), WARM_UP_DONE);
    EXPECT_EQ(caches.render_cache, nullptr);
    EXPECT_EQ(caches.level_meshes, nullptr);
}

// What the warm-up asked the layer for, in order: a program built, or a
// first draw with one.
struct LayerCall {
    bool draw = false;
    int program = 0;  // world_program_of the variant
};
std::vector<LayerCall> g_layer_calls;

// A program's material in the fake layer: its id names the program.
Material program_material(int program) { return Material{100 + program}; }

// As the renderer's world_variant_for: built the first time it is asked for,
// for every variant of the same program.
Material fake_build(RenderCache& rc, int variant) {
    const size_t f = rc.world_features;
    const int program = world_program_of(variant);
    if (!rc.world_variant_tried[f][size_t(variant)]) {
        g_layer_calls.push_back({false, program});
        for (int u = 0; u < WORLD_VARIANT_COUNT; ++u)
            if (world_program_of(u) == program) {
                rc.world_variant_tried[f][size_t(u)] = 1;
                rc.world_variants[f][size_t(u)] = program_material(program);
            }
    }
    return rc.world_variants[f][size_t(variant)];
}

void fake_draw_once(const RenderCache&, Material m) { g_layer_calls.push_back({true, m.id - 100}); }

const WarmUpVariantCalls FAKE_LAYER{fake_build, fake_draw_once};

class PlaceWarmUpVariants : public ::testing::Test {
protected:
    void SetUp() override {
        g_layer_calls.clear();
        set_warm_up_variant_calls_for_test(&FAKE_LAYER);
    }
    void TearDown() override { set_warm_up_variant_calls_for_test(nullptr); }
};

// A variant counts as ready for the place only once it has been drawn with:
// the first draw is what makes the driver compile the program's code for
// the scene, a cost as large as the build's. From the variant steps on (the
// headings noted, the whole frame drawn unseen), with variants in every
// state at once:
// - 0, used by the level, built earlier (the set-up builds it) but never
//   drawn with: drawn with, not built again;
// - 1 and 4, used by the level, never built (4 built and drawn with only for
//   another set of features): built, then drawn with;
// - 9 and 13 asked for by the unseen frames (13 is a photo variant: its
//   program is shared by 13 to 16): built, then drawn with;
// - 6, used by the level, built and drawn with already: nothing;
// - 2, needed by nothing: never built.
TEST_F(PlaceWarmUpVariants, AVariantIsReadyOnlyOnceItWasDrawnWith) {
    WorldState world;
    world.map.seed = SEED;
    RenderCaches caches;
    auto level = std::make_shared<LevelMeshCache>();
    level->seed = SEED;
    caches.level_meshes = level;
    caches.render_cache = std::make_shared<RenderCache>();
    RenderCache& rc = *caches.render_cache;
    rc.level = level;
    const size_t f = world_features_of(world.map);
    const size_t other = (f + 1) % size_t(WORLD_FEATURE_SETS);
    for (int v : {0, 1, 4, 6}) rc.level_parts[size_t(v)].emplace_back();
    WarmUpState& w = rc.warm_up;
    w.active = true;
    w.seed = SEED;
    w.next = WARM_UP_VARIANT;
    w.headings_noted = true;
    w.unseen_drawn = true;
    w.wanted[9] = w.wanted[13] = 1;
    rc.world_variant_tried[f][0] = 1;
    rc.world_variants[f][0] = program_material(world_program_of(0));
    rc.world_variant_tried[f][6] = 1;
    rc.world_variants[f][6] = program_material(world_program_of(6));
    w.drawn[f][6] = 1;
    rc.world_variant_tried[other][4] = 1;
    rc.world_variants[other][4] = program_material(world_program_of(4));
    w.drawn[other][4] = 1;

    std::vector<WarmUpStep> steps;
    while (warm_up_pending(world.map, caches) && steps.size() < 40) {
        const size_t calls = g_layer_calls.size();
        steps.push_back(warm_up_place(world, caches, SceneLook{}));
        SCOPED_TRACE(testing::Message() << "step " << steps.size());
        // One loading frame holds one build or one first draw, never both,
        // until nothing is left.
        if (g_layer_calls.size() != calls + 1) {
            ADD_FAILURE() << "the " << warm_up_step_name(steps.back()) << " step asked the layer "
                          << g_layer_calls.size() - calls << " times";
            break;
        }
        const LayerCall call = g_layer_calls.back();
        EXPECT_EQ(steps.back(), call.draw ? WARM_UP_FIRST_DRAW : WARM_UP_VARIANT);
        // A program built and not drawn with yet keeps the place waiting.
        if (!call.draw) {
            EXPECT_TRUE(warm_up_pending(world.map, caches));
            EXPECT_LT(warm_up_share_done(world, caches), 1.0f);
        }
    }
    // Each program built is drawn with in the very next step.
    for (size_t i = 0; i < g_layer_calls.size(); ++i) {
        if (g_layer_calls[i].draw) continue;
        ASSERT_LT(i + 1, g_layer_calls.size()) << "program " << g_layer_calls[i].program << " was never drawn with";
        EXPECT_TRUE(g_layer_calls[i + 1].draw) << "program " << g_layer_calls[i].program;
        EXPECT_EQ(g_layer_calls[i + 1].program, g_layer_calls[i].program);
    }
    EXPECT_FALSE(warm_up_pending(world.map, caches));
    EXPECT_EQ(warm_up_share_done(world, caches), 1.0f);
    auto calls_of = [&](bool draw) {
        std::vector<int> programs;
        for (const LayerCall& c : g_layer_calls)
            if (c.draw == draw) programs.push_back(c.program);
        std::sort(programs.begin(), programs.end());
        return programs;
    };
    // The programs: each procedural variant its own, the photo ones 12.
    EXPECT_EQ(calls_of(false), (std::vector<int>{1, 4, 9, 12}));
    EXPECT_EQ(calls_of(true), (std::vector<int>{0, 1, 4, 9, 12}));
    EXPECT_EQ(std::count(steps.begin(), steps.end(), WARM_UP_VARIANT), 4);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), WARM_UP_FIRST_DRAW), 5);
    // Once done, a further step builds and draws nothing.
    const size_t calls = g_layer_calls.size();
    EXPECT_EQ(warm_up_place(world, caches, SceneLook{}), WARM_UP_DONE);
    EXPECT_EQ(g_layer_calls.size(), calls);
}

}  // namespace
