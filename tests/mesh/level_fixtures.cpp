/*
 * Builds world states for the geometry tests and benchmark, either through the game's own layout
 * and descent calls or by filling a map grid by hand. Worlds are returned by value, so a caller
 * can change one without touching another. Cells set here are addressed as x + MAP_WIDTH * y,
 * whatever active width the map has.
 */
#include "level_fixtures.h"

#include "game/descent.h"
#include "village/village_layout.h"

WorldState village_world() {
    WorldState world;
    world.depth = 0;
    world.in_village = 1;
    layout_village(world);
    return world;
}

WorldState tavern_world() {
    WorldState world;
    world.depth = 0;
    world.in_village = 1;
    DepthMap map = new_map_grid(6952665);
    map.place = PlaceKind::Tavern;
    for (int32_t y = 38; y <= 52; ++y)
        for (int32_t x = 38; x <= 59; ++x) map.floor[x + MAP_WIDTH * y] = 1;
    auto block = [&](int32_t x, int32_t y) { map.blocked[x + MAP_WIDTH * y] = 1; };
    for (int32_t x = 43; x <= 55; ++x) block(x, 40);
    for (int32_t y = 40; y <= 51; ++y) block(58, y), block(59, y);
    block(38, 44), block(38, 45), block(38, 46), block(40, 45);
    block(38, 51), block(38, 52), block(39, 52);
    block(43, 48), block(46, 44), block(52, 44), block(55, 48), block(53, 50), block(44, 51);
    map.torches = {{41.5f, 52.4f}, {45.0f, 52.4f}, {54.0f, 52.4f}, {38.6f, 41.5f}, {38.6f, 49.0f}};
    map.rooms = {Room{38, 38, 22, 15}};
    map.start = {49.5f, 50.8f};
    map.exit = {49.5f, 52.5f};
    // The map is moved away here, so its cells must be filled before this line, and the start is
    // read back from world.map below.
    world.map = std::move(map);
    world.village.in_tavern = 1;
    struct Spot {
        uint8_t kind, variant;
        float x, z;
    };
    const Spot spots[14] = {
        {11, 7, 49.5f, 40.5f}, {11, 8, 43.5f, 48.5f}, {11, 8, 46.5f, 44.5f}, {11, 8, 52.5f, 44.5f},
        {11, 8, 55.5f, 48.5f}, {11, 8, 53.5f, 50.5f}, {11, 8, 44.5f, 51.5f}, {11, 9, 57.0f, 52.2f},
        {11, 9, 56.2f, 52.35f}, {11, 9, 42.2f, 39.0f}, {10, 11, 49.5f, 39.7f}, {10, 12, 42.3f, 47.3f},
        {10, 13, 56.6f, 46.9f}, {10, 14, 51.4f, 49.4f},
    };
    for (const Spot& s : spots) {
        LevelObject object;
        object.kind = s.kind;
        object.variant = s.variant;
        object.x = s.x;
        // Objects lie on the map plane, so the scene's z becomes the object's y.
        object.y = s.z;
        world.objects.push_back(object);
    }
    world.player.player_pos = world.map.start;
    return world;
}

WorldState depth_world(uint64_t seed, uint32_t depth) {
    WorldState world = new_game_state(seed);
    // The descent supplies the last step: for depth 3 this stores 2. Depth must be at least 1,
    // since an unsigned 0 would wrap round.
    world.depth = depth - 1;
    enter_next_depth(world);
    return world;
}

WorldState rock_world(int32_t seed, uint64_t width, uint64_t height) {
    WorldState world;
    world.depth = 2;
    world.map = new_map_grid(seed);
    world.map.width = width;
    world.map.height = height;
    return world;
}

// Nothing is checked: an x outside 0 to MAP_WIDTH - 1 would land in another row.
void open_cell(WorldState& world, int32_t x, int32_t y) { world.map.floor[x + MAP_WIDTH * y] = 1; }
