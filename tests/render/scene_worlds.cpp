#include "tests/render/scene_worlds.h"

#include <map>

#include "game/descent.h"
#include "village/village_layout.h"

WorldState make_scene_world(const std::string& scene, uint64_t seed) {
    WorldState world = new_game_state(seed);
    uint32_t depth = 1;
    if (scene == "village") {
        world.depth = 0;
        world.in_village = 1;
        layout_village(world);
        world.player.player_pos = world.map.start;
        return world;
    }
    if (scene == "dungeon") depth = 2;
    else if (scene == "boss") depth = 3;
    else if (scene == "crypt") depth = 4;
    else if (scene == "snow") depth = 7;
    world.depth = depth - 1;
    enter_next_depth(world);
    return world;
}

namespace {
std::map<const WorldState*, RenderCaches>& scene_caches() {
    static std::map<const WorldState*, RenderCaches> caches;
    return caches;
}
}  // namespace

RenderCaches& caches_of(const WorldState& world) { return scene_caches()[&world]; }
void forget_scene_caches() { scene_caches().clear(); }
