// The cell grid of the current place and the grid queries that movement,
// sight and the creatures ask of it.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "game/vec2.h"

// Sample spacing along sight lines and field-of-view rays, world units.
inline constexpr float SIGHT_STEP = 0.3f;

struct WorldState;
struct Creature;

// Storage size of every layer; cell (x, y) has index x + MAP_WIDTH * y.
inline constexpr int32_t MAP_WIDTH = 192;   // cells
inline constexpr int32_t MAP_HEIGHT = 168;  // cells
inline constexpr int32_t MAP_CELLS = MAP_WIDTH * MAP_HEIGHT;
inline constexpr uint16_t DISTANCE_UNREACHED = 65535;

// A room rectangle, in cells; its centre is (x + 0.5 w, y + 0.5 h).
struct Room {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// Index of an in-grid cell in every layer.
constexpr size_t cell_index(int32_t x, int32_t y) {
    return static_cast<size_t>(x) + static_cast<size_t>(MAP_WIDTH) * static_cast<size_t>(y);
}

inline Vec2 room_centre(const Room& r) {
    return Vec2{static_cast<float>(r.x) + 0.5f * static_cast<float>(r.w),
                static_cast<float>(r.y) + 0.5f * static_cast<float>(r.h)};
}

// A new room at (x, y) of w by h cells would come within `spacing` cells of
// one already placed (rooms that merely touch across the gap count too).
inline bool room_too_close(const std::vector<Room>& rooms, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t spacing) {
    for (const Room& r : rooms) {
        if (x + w + spacing >= r.x && r.x + r.w + spacing >= x && y + h + spacing >= r.y && r.y + r.h + spacing >= y)
            return true;
    }
    return false;
}

inline bool operator==(const Room& a, const Room& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The rounded pillar that stands in a rock cell bordering open floor.
struct WallPillar {
    uint8_t present = 0;
    float x = 0.0f;       // centre, map plane
    float y = 0.0f;
    float radius = 0.0f;  // world units
};

// The four lands of the cave depths, in the order the bands of depths cycle
// through them (area names, ground mounds, palettes).
enum Biome : uint8_t {
    BIOME_FOREST = 0,  // The Forgotten Forest
    BIOME_MARSH = 1,   // The Weeping Marsh
    BIOME_FROST = 2,   // Frostfall Pass
    BIOME_EMBER = 3,   // The Ember Wastes
};
inline constexpr int BIOME_COUNT = 4;

// What kind of place a map is, set by the generator that lays it out. The
// movement, terrain, geometry, lighting and music read it through the
// functions below.
enum class PlaceKind : uint8_t {
    Rooms = 0,    // rooms and tunnels under a ceiling: square rock walls, flat floor
    Valley = 1,   // a cave depth: open sky, rock cells as round pillars, the biome's mounds
    Village = 2,  // open sky on gentle ground: rock cells as trunks and boulders (the hub)
    Arena = 3,    // a boss arena: high walls, the variant's peaks, road, gate and keep
    Tavern = 4,   // the tavern's room: high panelled walls under a ceiling
};

// A cell is open when it is in range, its floor byte is 1 and its blocked
// byte is 0; everything out of range counts as solid rock.
struct DepthMap {
    std::vector<uint8_t> blocked;    // 1 where a solid object stands on floor (village only)
    std::vector<uint8_t> floor;      // 1 open floor, 0 rock
    std::vector<uint8_t> path;       // 1 on carved tunnels and the arena road
    std::vector<uint8_t> explored;   // 1 once seen
    std::vector<uint8_t> visible;    // 1 in the latest field of view
    std::vector<uint16_t> distance;  // steps from the last field origin; 65535 unreached
    std::vector<Room> rooms;         // in generation order; room 0 holds the start
    std::vector<Vec2> torches;       // wall-torch points
    uint64_t width = 72;             // active width, cells
    uint64_t height = 52;            // active height, cells
    Vec2 start;                      // where the player enters
    Vec2 exit;                       // the way down
    uint64_t exit_room = 0;          // index in rooms
    Biome biome = BIOME_FOREST;      // of a cave depth; the forest elsewhere
    int32_t revision = 0;            // geometry revision
    int32_t seed = 0;                // map seed: cave noise, pillars, terrain
    PlaceKind place = PlaceKind::Rooms;
    uint8_t arena_variant = 0;       // boss-arena variant 0..2, on an arena
};

// The boss arena (its terrain, palette, structures, atmosphere).
inline bool is_arena(const DepthMap& map) { return map.place == PlaceKind::Arena; }
// Open sky (the village and the cave depths): rock cells touching floor stand
// as round pillars, the ground ripples.
inline bool is_outdoor(const DepthMap& map) { return map.place == PlaceKind::Valley || map.place == PlaceKind::Village; }
// Rolling valley ground with the biome's mounds (the cave depths).
inline bool is_valley(const DepthMap& map) { return map.place == PlaceKind::Valley; }
// The tavern's room: high walls, no windows or furnishings of the cells.
inline bool is_tavern_interior(const DepthMap& map) { return map.place == PlaceKind::Tavern; }

// A fresh grid: zero byte layers, unreached distances, 72 by 52 active cells.
DepthMap new_map_grid(int32_t seed);

// The cell holding a coordinate: floor, saturated to 32 bits, NaN gives 0.
int32_t cell_of(float coordinate);
bool cell_in_range(int32_t cx, int32_t cy);
bool cell_is_open(const DepthMap& map, int32_t cx, int32_t cy);

bool cell_blocks_sight(const DepthMap& map, float x, float y);
bool line_is_clear(const DepthMap& map, float x0, float y0, float x1, float y1);
bool box_is_free(const DepthMap& map, float x, float y, float r);
bool circle_is_free(const DepthMap& map, float x, float y, float r);
void walk_with_collision(const DepthMap& map, Vec2& position, float dx, float dy);
WallPillar wall_pillar_at(const DepthMap& map, int32_t cx, int32_t cy);
void build_distance_field(DepthMap& map, float x, float y);
void update_field_of_view(DepthMap& map, float px, float py);

// Unit direction in which a creature moves to reach the player, (0, 0) when
// it has none.
Vec2 chase_direction(const WorldState& world, const Creature& creature);
