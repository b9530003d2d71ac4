// When a place needs its warm-up before the first frame, without a window.
#include <gtest/gtest.h>

#include <memory>

#include "game/world.h"
#include "mesh/level_geometry.h"
#include "render/place_warm_up.h"
#include "render/render_cache.h"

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

}  // namespace
