/*
 * Builds repeatable worlds for the render tests and benchmarks and keeps the renderer caches that
 * go with them. A scene name is turned into a depth that the descent then populates, or into the
 * village, which is laid out directly. The creature row starts from the dungeon scene and replaces
 * its inhabitants. Caches live in one map keyed by the world's address, so a world must stay where
 * it is between frames to find its own again.
 */
#include "tests/render/scene_worlds.h"

#include <cmath>
#include <cstdlib>

#include "game/depth_map.h"
#include <map>

#include "game/descent.h"
#include "village/village_layout.h"

// A name that matches no scene is not an error: it yields depth 1.
WorldState make_scene_world(const std::string& scene, uint64_t seed) {
    WorldState world = new_game_state(seed);
    uint32_t depth = 1;
    if (scene == "village") {
        world.depth = 0;
        world.in_village = 1;
        layout_village(world);
        // Must follow the layout, which sets the map's start.
        world.player.player_pos = world.map.start;
        return world;
    }
    if (scene == "dungeon") depth = 2;
    else if (scene == "boss") depth = 3;
    else if (scene == "crypt") depth = 4;
    else if (scene == "snow") depth = 7;
    else if (scene == "king") depth = 6;
    else if (scene == "frostveil") depth = 9;
    else if (scene == "wastes") depth = 10;
    else if (scene == "ember") depth = 11;
    // One less than the wanted depth, because entering the next depth moves one down: "crypt" sets
    // 3 and arrives at 4.
    world.depth = depth - 1;
    enter_next_depth(world);
    return world;
}

std::vector<std::string> bench_scenes() {
    const char* only = std::getenv("RENDER_BENCH_SCENES");
    // Only an unset variable selects the full list; one set to an empty string yields no scenes at
    // all.
    if (!only) return {"village", "dungeon", "boss", "crypt", "king", "snow", "frostveil", "wastes", "ember"};
    std::vector<std::string> scenes;
    std::string word;
    // Has no end condition because the terminating zero must first act as a separator and store
    // the last word. In "crypt, snow" the comma stores "crypt" and the space after it finds an
    // empty word, which is skipped.
    for (const char* c = only;; ++c) {
        if (*c && *c != ' ' && *c != ',') {
            word += *c;
            continue;
        }
        if (!word.empty()) scenes.push_back(word);
        word.clear();
        if (!*c) break;
    }
    return scenes;
}

WorldState make_creature_zoo_world(bool corpses) {
    WorldState world = make_scene_world("dungeon");
    world.creatures.clear();
    world.corpses.clear();
    const uint8_t kinds[5] = {CREATURE_HOLLOW, CREATURE_SKELETAL_ARCHER, CREATURE_SKELETON_KNIGHT, CREATURE_WRAITH,
                              CREATURE_CRAWLER};
    const Vec2 eye = world.player.player_pos;
    // The direction with the most free room for the row and the way to it.
    float best_yaw = world.player.yaw;
    int best_free = -1;
    // Tries eight headings 45° apart and scores each by 20 probes: five columns at four distances,
    // up to 1.5 units past the row.
    for (int i = 0; i < 8; ++i) {
        const float yaw = 0.785398f * float(i);
        const Vec2 f{std::cos(yaw), std::sin(yaw)}, r{-f.y, f.x};
        int free = 0;
        for (int k = -2; k <= 2; ++k)
            for (float d : {1.5f, 3.0f, ZOO_DISTANCE, ZOO_DISTANCE + 1.5f})
                free += box_is_free(world.map, eye.x + d * f.x + ZOO_SPACING * float(k) * r.x,
                                    eye.y + d * f.y + ZOO_SPACING * float(k) * r.y, 0.45f);
        // The strict comparison keeps the first of equal headings, and starting from -1 lets even
        // a fully blocked one be chosen.
        if (free > best_free) best_free = free, best_yaw = yaw;
    }
    world.player.yaw = best_yaw;
    world.player.pitch = -0.12f;
    const Vec2 f{std::cos(best_yaw), std::sin(best_yaw)}, r{-f.y, f.x};
    for (int k = 0; k < 5; ++k) {
        Creature c;
        c.kind = kinds[k];
        c.serial = uint32_t(100 + k);
        // Centres the row on the view: -2.2, -1.1, 0, 1.1 and 2.2 units.
        const float across = ZOO_SPACING * float(k - 2);
        c.pos = {eye.x + ZOO_DISTANCE * f.x + across * r.x, eye.y + ZOO_DISTANCE * f.y + across * r.y};
        c.look = {-f.x, -f.y};
        c.aim = c.look;
        c.radius = creature_kind_row(c.kind).radius;
        c.health = c.max_health = creature_kind_row(c.kind).health;
        c.state = CREATURE_CHASE;
        c.clock = 1.0f;
        if (!corpses) {
            world.creatures.push_back(c);
        } else if (c.kind != CREATURE_WRAITH) {
            c.state = CREATURE_RECOVER;
            c.state_time = 1.0f;
            world.corpses.push_back(Corpse{c, 1.0f});
        }
    }
    return world;
}
namespace {
std::map<const WorldState*, RenderCaches>& scene_caches() {
    static std::map<const WorldState*, RenderCaches> caches;
    return caches;
}
}  // namespace

// Creates an empty set on first use. The reference stays valid while other worlds are added, until
// the caches are forgotten.
RenderCaches& caches_of(const WorldState& world) { return scene_caches()[&world]; }
void forget_scene_caches() { scene_caches().clear(); }
