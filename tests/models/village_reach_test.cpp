// Each village model's reach holds the model: the view test culls with it
// and the far rule builds a model simply only when all of it lies beyond the
// far detail distance, so a reach too small would cut a model out of the view
// or change it near the eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "game/world.h"
#include "mesh/level_geometry.h"
#include "models/village_fixtures.h"
#include "models/village_models.h"
#include "models/village_reach.h"
#include "models/village_scene.h"
#include "models/village_villager.h"
#include "tests/mesh/level_fixtures.h"
#include "tests/models/batch_probe.h"
#include "village/village_layout.h"

namespace {

WorldState laid_out_village() {
    WorldState world = new_game_state(4106);
    world.depth = 0;
    world.in_village = 1;
    layout_village(world);
    return world;
}

}  // namespace

// Every model at every place the village and the tavern put one, seen from
// eight sides at nine moments over a minute (the windmill's arms, the steam,
// the keepers' breath), full and far, lies inside its sphere and within its
// ground reach; every fixture variant is among them.
TEST(VillageModelReach, EveryModelLiesWithinItsReach) {
    std::set<int> kinds_seen;
    for (const WorldState& world : {laid_out_village(), tavern_world()}) {
        const LevelMeshCache level;
        for (size_t i = 0; i < world.objects.size(); ++i) {
            const LevelObject& o = world.objects[i];
            if (o.kind < OBJECT_ELDER || o.kind > OBJECT_FIXTURE) continue;
            kinds_seen.insert(o.kind == OBJECT_FIXTURE ? 100 + o.variant : o.kind);
            const VillageModelReach reach = village_model_reach(o.kind, o.variant);
            const float foot = ground_height(world.map, o.x, o.y);
            const Vec3 centre{o.x, foot + reach.lift, o.y};
            float widest = 0.0f, farthest = 0.0f;
            for (bool far : {false, true})
                for (int side = 0; side < 8; ++side)
                    for (int moment = 0; moment < 9; ++moment) {
                        const float a = 0.785398f * float(side);
                        const float cx = o.x + 9.0f * std::cos(a), cz = o.y + 9.0f * std::sin(a);
                        const Vec3 right{std::sin(a), 0.0f, -std::cos(a)};
                        MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
                        draw_village_object(world, level, i, opaque, glow, cx, cz, right, TEST_UP,
                                            7.3f * float(moment), far);
                        for (const MeshBatch* b : {&opaque, &glow})
                            for (const Vertex& v : all_vertices(*b)) {
                                widest = std::max(widest, std::hypot(v.x - o.x, v.z - o.y));
                                farthest = std::max(farthest, length(Vec3{v.x, v.y, v.z} - centre));
                            }
                    }
            SCOPED_TRACE(testing::Message() << "object " << i << " kind " << int(o.kind) << " variant "
                                            << int(o.variant));
            EXPECT_GT(widest, 0.0f);  // the model drew something
            EXPECT_LE(widest, reach.ground);
            EXPECT_LE(farthest, reach.radius);
            // No reach is much wider than its model (by 40 % or 0.4 units),
            // or the view test would keep models out of view and the far
            // rule would wait too long.
            EXPECT_GT(widest, reach.ground - std::max(0.4f * reach.ground, 0.4f));
        }
    }
    for (int k = OBJECT_ELDER; k < OBJECT_FIXTURE; ++k) EXPECT_TRUE(kinds_seen.count(k)) << k;
    for (int v = FIXTURE_FOUNTAIN; v <= FIXTURE_BENCH; ++v) EXPECT_TRUE(kinds_seen.count(100 + v)) << "fixture " << v;
}

// Kinds and variants that draw nothing get the reach that holds any model.
TEST(VillageModelReach, UnknownModelsGetTheWidestReach) {
    for (auto [kind, variant] : {std::pair{int(OBJECT_FIXTURE), 11}, std::pair{int(OBJECT_FIXTURE), 255},
                                 std::pair{int(OBJECT_GNOME_TRADER), 0}, std::pair{12, 0}}) {
        const VillageModelReach r = village_model_reach(uint8_t(kind), uint8_t(variant));
        EXPECT_EQ(r.ground, VILLAGE_MODEL_RADIUS) << kind << " " << variant;
        EXPECT_EQ(r.radius, VILLAGE_MODEL_RADIUS) << kind << " " << variant;
    }
}

// Every walker's figure (gnomes, archers, goblins with each effect, the giant
// the widest), walking and standing, lies within WALKER_FIGURE_REACH of its
// feet; its far figure is a small part of it, in the same place, with the coat,
// skin and hat colours.
TEST(VillageWalkerReach, FiguresLieWithinTheirReachAndTheFarFigureIsCheap) {
    float widest = 0.0f;
    for (uint32_t id : {0u, 0x1234567u, 0x9ABCDEFu, 0xFFFFFFFu, 0x7F3A21u})
        for (int kind = 0; kind < 3; ++kind)
            for (uint8_t effect = 0; effect <= 9; ++effect)
                for (float time : {0.0f, 1.3f, 4.1f}) {
                    Villager w;
                    w.x = 5.0f, w.z = 7.0f, w.yaw = 0.3f * float(effect), w.id = id;
                    w.goblin = kind == 2, w.guard = kind == 1, w.effect = effect;
                    w.walk_phase = 2.0f * time, w.wait = time > 3.0f ? 1.0f : 0.0f;
                    SCOPED_TRACE(testing::Message() << "id " << id << " kind " << kind << " effect " << int(effect));
                    MeshBatch full = make_mesh_batch(5), far = make_mesh_batch(5), glow = make_mesh_batch(10);
                    draw_walker(full, glow, w, 3, 0.0f, 1.0f, time, TEST_RIGHT, TEST_UP, false);
                    draw_walker(far, glow, w, 3, 0.0f, 1.0f, time, TEST_RIGHT, TEST_UP, true);
                    for (const Vertex& v : all_vertices(full)) widest = std::max(widest, std::hypot(v.x - 5.0f, v.z - 7.0f));
                    EXPECT_LT(triangle_count(far) * 4, triangle_count(full));
                    EXPECT_GT(triangle_count(far), 0u);
                    EXPECT_EQ(far.detail, 5u);
                    // The far figure stands inside the full one's box.
                    const std::vector<Vertex> fv = all_vertices(far), nv = all_vertices(full);
                    auto box = [](const std::vector<Vertex>& vs, float Vertex::*axis) {
                        float lo = 1e9f, hi = -1e9f;
                        for (const Vertex& v : vs) lo = std::min(lo, v.*axis), hi = std::max(hi, v.*axis);
                        return std::pair{lo, hi};
                    };
                    for (float Vertex::*axis : {&Vertex::x, &Vertex::y, &Vertex::z}) {
                        EXPECT_GE(box(fv, axis).first, box(nv, axis).first - 0.05f);
                        EXPECT_LE(box(fv, axis).second, box(nv, axis).second + 0.05f);
                    }
                    const WalkerFigure fig = walker_figure(w, 3, time);
                    EXPECT_FALSE(vertices_of_colour(far, fig.look.coat).empty());
                    EXPECT_FALSE(vertices_of_colour(far, fig.look.skin).empty());
                    EXPECT_EQ(vertices_of_colour(far, fig.look.hat).empty(),
                              vertices_of_colour(full, fig.look.hat).empty());
                }
    EXPECT_LE(widest, WALKER_FIGURE_REACH);
    EXPECT_GT(widest, 0.5f * WALKER_FIGURE_REACH);
}
