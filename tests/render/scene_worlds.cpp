#include "tests/render/scene_worlds.h"

#include "game/descent.h"
#include "village/village_layout.h"

WorldState make_scene_world(const std::string& scene, uint64_t seed) {
    WorldState world = new_game_state(seed);
    uint32_t depth = 1;
    if (scene == "village") {
        world.depth = 0;
        world.in_village = 1;
        layout_village(world);
        world.player_pos = world.map.start;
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
