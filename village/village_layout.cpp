/*
 * Turns the saved village state into a playable place. The map is built first, using only fixed
 * tables, hashes of cell coordinates and that state, so the same state gives the same ground on
 * each rebuild. Objects and walking figures are added afterwards, because the search for free
 * ground tests the finished map. Only the figures use the world's random numbers, and they draw
 * them in a fixed order, so an added or removed draw changes everything drawn later.
 */
#include "village/village_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "game/rng.h"
#include "game/scalar.h"
#include "game/world.h"
#include "village/village_tables.h"

namespace {

struct Circle {
    float x, y, r;
};

// A cell belongs to the copse when its centre lies strictly inside the circle.
struct Copse {
    float x, y, r;
    uint32_t density;  // percent of the cells that carry a tree
};

// Points the trees keep clear of, with their clearance in world units.
constexpr std::array<Circle, 23> TREE_CLEARANCES{{
    {42.5f, 28.5f, 2.9f}, {50.5f, 21.5f, 2.9f}, {71.5f, 21.5f, 2.9f}, {79.5f, 27.5f, 2.9f},
    {35.5f, 38.5f, 2.9f}, {88.5f, 40.5f, 2.9f}, {52.5f, 64.5f, 2.9f}, {68.5f, 64.5f, 2.9f},
    {46.5f, 70.5f, 2.9f}, {74.5f, 72.5f, 2.9f}, {96.5f, 52.5f, 2.9f}, {100.5f, 36.5f, 2.9f},
    {32.5f, 48.5f, 2.9f}, {90.5f, 72.5f, 2.9f},  // the yard pieces
    {63.0f, 69.0f, 1.8f},   {94.5f, 27.5f, 4.0f}, {88.5f, 64.5f, 4.5f}, {34.5f, 28.5f, 3.5f},
    {83.5f, 33.5f, 2.8f},   {65.5f, 70.5f, 2.5f}, {21.5f, 66.5f, 8.5f}, {80.5f, 35.5f, 1.5f},
    {85.0f, 61.5f, 1.5f},
}};
constexpr Circle MOSSY_CLEARANCE{36.5f, 31.5f, 1.5f};

// Density is compared with a hash value from 0 to 99, so 40 plants the cells whose value is 0 to
// 39. The circles do not overlap; if they did, the earlier row would decide.
constexpr std::array<Copse, 5> COPSES{{
    {24.0f, 24.0f, 7.0f, 40},
    {104.0f, 20.0f, 6.0f, 40},
    {108.0f, 50.0f, 4.5f, 40},
    {25.0f, 64.0f, 13.0f, 56},
    {106.0f, 64.0f, 4.0f, 40},
}};

// Corners of a broken line, in world units. tavern_path_cells widens it into cells, which are both
// kept free of trees and marked as path.
constexpr std::array<Vec2, 5> TAVERN_PATH{{{47.0f, 52.0f}, {40.0f, 57.0f}, {33.0f, 60.0f}, {27.5f, 63.0f}, {23.5f, 65.5f}}};

constexpr std::array<Vec2, 14> VILLAGE_TORCHES{{
    {57.6f, 20.5f}, {63.4f, 24.5f}, {57.6f, 28.5f}, {63.4f, 32.5f}, {57.6f, 36.5f},
    {63.4f, 40.5f}, {57.6f, 60.5f}, {63.4f, 64.5f}, {57.6f, 68.5f}, {63.4f, 72.5f},
    {41.6f, 55.8f}, {34.6f, 58.8f}, {29.1f, 61.8f}, {25.1f, 64.3f},
}};

float distance_squared(float ax, float ay, float bx, float by) {
    const float dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

// Counts the rim as inside, while closer_than leaves it out.
bool within(float x, float y, float cx, float cy, float r) { return distance_squared(x, y, cx, cy) <= r * r; }
bool closer_than(float x, float y, const Circle& c) { return distance_squared(x, y, c.x, c.y) < c.r * c.r; }

// Ragged edge of the clearing (unsigned 32-bit, wrapping).
uint32_t clearing_hash(uint32_t x, uint32_t y) {
    return mix_hash((x * 0x165667B1u) ^ (y * 0x27D4EB2Fu) ^ 0x67C58D92u);
}

// Which cells carry a tree or boulder (unsigned 32-bit, wrapping).
uint32_t tree_hash(uint32_t x, uint32_t y) {
    // The multipliers and offsets differ from those of clearing_hash, so the trees do not simply
    // repeat the pattern of the ragged edge.
    return mix_hash((x * 0x9C5CD5D7u + 0x43033713u) ^ (y * 0x05CFF163u + 0x27D4EB2Fu) ^ 0x67C58D92u);
}

// Cells of the trodden path from the plaza to the tavern, without duplicates.
std::vector<int32_t> tavern_path_cells() {
    std::vector<int32_t> cells;
    for (size_t s = 0; s + 1 < TAVERN_PATH.size(); ++s) {
        const Vec2 a = TAVERN_PATH[s], b = TAVERN_PATH[s + 1];
        const float length = std::sqrt(distance_squared(a.x, a.y, b.x, b.y));
        // About three samples per world unit. The first leg is 8.6 long, so n is 25 and the
        // samples lie about 0.34 apart. The minimum of 1 keeps the division by n valid on a very
        // short leg.
        const int32_t n = std::max(int32_t(3.0f * length), 1);
        // Both ends are sampled, so each inner corner is visited twice; the search before
        // push_back drops the repeats.
        for (int32_t i = 0; i <= n; ++i) {
            const float t = float(i) / float(n);
            const float px = a.x + (b.x - a.x) * t, py = a.y + (b.y - a.y) * t;
            const int32_t cx = int32_t(std::floor(px)), cy = int32_t(std::floor(py));
            for (int32_t y = cy - 1; y <= cy + 1; ++y)
                for (int32_t x = cx - 1; x <= cx + 1; ++x) {
                    // A round brush tested against cell centres. Looking one cell to each side is
                    // enough: a centre two cells away is at least 1.5 from the sample, beyond the
                    // 1.25 radius. A larger brush would need a wider loop.
                    if (!within(float(x) + 0.5f, float(y) + 0.5f, px, py, 1.25f)) continue;
                    const int32_t index = static_cast<int32_t>(cell_index(x, y));
                    if (std::find(cells.begin(), cells.end(), index) == cells.end()) cells.push_back(index);
                }
        }
    }
    return cells;
}

// True means the cell must stay without a tree. The cell indices serve the rectangular strips and
// the path list, while the centre (cx, cy) serves the round clearings.
bool tree_free_spot(int32_t x, int32_t y, float cx, float cy, const std::vector<int32_t>& path) {
    if (within(cx, cy, 60.0f, 46.0f, 15.5f) || within(cx, cy, 60.5f, 15.5f, 6.5f) ||
        within(cx, cy, 60.5f, 79.0f, 4.5f))
        return true;  // plaza, the Elder's place, the portal
    if (y >= 44 && y <= 56 && x >= 76 && x <= 89) return true;  // around the plot
    if (y >= 15 && y <= 81 && x >= 58 && x <= 62) return true;  // north-south path
    if (y >= 49 && y <= 51 && x >= 60 && x <= 77) return true;  // path to the plot
    if (std::find(path.begin(), path.end(), static_cast<int32_t>(cell_index(x, y))) != path.end()) return true;
    for (const Circle& c : TREE_CLEARANCES)
        if (closer_than(cx, cy, c)) return true;
    return closer_than(cx, cy, MOSSY_CLEARANCE);
}

void plant_trees(DepthMap& map, const std::vector<int32_t>& path) {
    for (int32_t y = 3; y <= 116; ++y)
        for (int32_t x = 3; x <= 116; ++x) {
            const int32_t index = static_cast<int32_t>(cell_index(x, y));
            // Cells outside the clearing are already closed and need no tree.
            if (map.floor[index] == 0) continue;
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            if (tree_free_spot(x, y, cx, cy, path)) continue;
            const uint32_t v = tree_hash(uint32_t(x), uint32_t(y)) % 100;
            // Outside the copses about two cells in a hundred get a lone tree.
            bool close = v < 2;
            for (const Copse& copse : COPSES)
                if (distance_squared(cx, cy, copse.x, copse.y) < copse.r * copse.r) {
                    // A hash value of 45 plants a tree in the copse of density 56 but not in one
                    // of density 40.
                    close = close || v < copse.density;
                    break;
                }
            // A tree is just a cell without floor, the same as the rock at the edge. That is why
            // felling can be replayed later by setting the floor back to 1.
            if (close) map.floor[index] = 0;
        }
}

}  // namespace

uint32_t village_archer_count(const VillageState& village) {
    // With 1 guard and 5 quests done this gives 1 + 2 + 3 = 6. The quest share is capped in 64
    // bits before it is narrowed, so a huge quest count cannot wrap.
    return village.guards + uint32_t(std::min<uint64_t>(village.quest / 2, 4)) + 3;
}

// The steps overwrite each other, so their order matters: clearing, trees, tavern, paths, then the
// player's own changes from the saved state.
DepthMap build_village_map(const VillageState& village) {
    DepthMap map = new_map_grid(VILLAGE_MAP_SEED);
    map.place = PlaceKind::Village;  // open sky: rock cells at the edge stand as trunks and boulders
    map.width = VILLAGE_ACTIVE_SIZE;
    map.height = VILLAGE_ACTIVE_SIZE;

    // The clearing: an ellipse about (62, 46) with a ragged edge.
    for (int32_t y = 2; y <= 117; ++y)
        for (int32_t x = 2; x <= 117; ++x) {
            const uint32_t v = clearing_hash(uint32_t(x), uint32_t(y)) % 100;
            const float ex = (float(x) + 0.5f - 62.0f) / 52.0f;
            const float ey = (float(y) + 0.5f - 46.0f) / 38.0f;
            // The limit runs from 0.9 to just under 0.97. Along the x axis that puts the edge
            // between about 49.3 and 51.2 units from the centre.
            if (ex * ex + ey * ey < 0.9f + 0.07f * float(v) / 100.0f) map.floor[cell_index(x, y)] = 1;
        }

    const std::vector<int32_t> path = tavern_path_cells();
    plant_trees(map, path);

    // The tavern: a block of 4.9 by 6.2 about (21.5, 66.5), turned by 28 degrees.
    for (int32_t y = 56; y <= 77; ++y)
        for (int32_t x = 10; x <= 33; ++x) {
            const float lx = float(x) + 0.5f - 21.5f, ly = float(y) + 0.5f - 66.5f;
            // Rotates the offset from the centre into the block's own axes, so the test is against
            // plain half sizes. For cell (23, 66) the offset (2, 0) gives 1.77 and 0.94, inside;
            // for cell (24, 66) the offset (3, 0) gives 2.65, outside.
            if (std::fabs(0.88267004f * lx - 0.46999314f * ly) < 2.45f &&
                std::fabs(0.46999314f * lx + 0.88267004f * ly) < 3.1f) {
                // The floor stays open under the tavern because a cell without floor would stand
                // as a trunk or boulder; the blocked flag marks the building instead.
                map.floor[cell_index(x, y)] = 1;
                map.blocked[cell_index(x, y)] = 1;
            }
        }

    // Trodden paths (floor and features unchanged).
    for (int32_t y = 16; y <= 78; ++y)
        for (int32_t x = 59; x <= 61; ++x) map.path[cell_index(x, y)] = 1;
    for (int32_t y = 45; y <= 47; ++y)
        for (int32_t x = 44; x <= 76; ++x) map.path[cell_index(x, y)] = 1;
    for (int32_t x = 61; x <= 76; ++x) map.path[cell_index(x, 50)] = 1;
    for (int32_t index : path) map.path[index] = 1;

    map.torches.assign(VILLAGE_TORCHES.begin(), VILLAGE_TORCHES.end());
    map.rooms = {Room{14, 12, 92, 66}};
    map.start = {60.5f, 74.5f};
    map.exit = {60.5f, 79.5f};
    // Index into map.rooms, which holds a single room here.
    map.exit_room = 0;

    // Must come after plant_trees, which would otherwise close the felled cells again. The range
    // check keeps stored coordinates from indexing outside the grid.
    for (const FelledSpot& spot : village.felled)
        if (cell_in_range(spot.x, spot.y)) map.floor[cell_index(spot.x, spot.y)] = 1;

    // Bounds the loop by both the saved list and the grid, so a shorter or longer list is
    // accepted.
    const size_t cells = std::min<size_t>(village.cells.size(), MAP_CELLS);
    for (size_t index = 0; index < cells; ++index) {
        const BuildCell& cell = village.cells[index];
        // Kind 0 is skipped as empty, and kinds beyond the table are skipped before they can index
        // BUILD_PIECES.
        if (cell.kind == 0 || cell.kind >= BUILD_PIECES.size()) continue;
        // A solid piece blocks its cell only once its progress has reached the full cost; until
        // then the cell is left as it was.
        if (BUILD_PIECES[cell.kind].solid && cell.progress >= build_piece_cost(cell.kind)) map.blocked[index] = 1;
    }

    // Felling changes the revision, so the level geometry is rebuilt.
    map.revision = int32_t(std::min<size_t>(village.felled.size(), INT32_MAX));
    return map;
}

namespace {

// A spot on free ground for a new figure, or none after `tries` misses.
// Draws two random numbers per try.
std::optional<Vec2> find_free_spot(WorldState& world, int tries, float cx, float cz, float min_d, float max_d) {
    for (int t = 0; t < tries; ++t) {
        const float angle = FULL_TURN * draw_random_unit(world.rng);
        // The distance itself is drawn evenly, not the area, so figures gather more thickly
        // towards the centre.
        const float d = min_d + (max_d - min_d) * draw_random_unit(world.rng);
        const Vec2 spot{cx + d * std::cos(angle), cz + d * std::sin(angle)};
        if (box_is_free(world.map, spot.x, spot.y, 0.3f)) return spot;
    }
    return std::nullopt;
}

Villager make_villager(Vec2 spot) {
    Villager v;
    // Position, target and home all start on the same spot. The map's second axis is the world's
    // z, hence spot.y here.
    v.x = v.target_x = v.home_x = spot.x;
    v.z = v.target_z = v.home_z = spot.y;
    v.cooldown = 1.0f;
    v.decide_time = 2.0f;
    v.chase = -1;
    return v;
}

void spawn_gnomes_and_archers(WorldState& world) {
    const uint32_t archers = village_archer_count(world.village);
    // Indices 0 to 23 are gnomes and the archers follow, which the subtraction in the angle below
    // relies on.
    const uint32_t total = VILLAGE_GNOMES + archers;
    for (uint32_t i = 0; i < total; ++i) {
        // The plaza centre is what a gnome gets when all twenty tries miss, so the number of
        // gnomes is always full.
        Vec2 spot{60.0f, 46.0f};
        const bool archer = i >= VILLAGE_GNOMES;
        if (!archer) {
            spot = find_free_spot(world, 20, 60.0f, 46.0f, 2.0f, 26.0f).value_or(spot);
        } else {
            // Archers are spaced evenly around the plaza without random draws; with three of them
            // the step is a third of a turn.
            const float angle = FULL_TURN * float(i - VILLAGE_GNOMES) / float(archers) + 0.4f;
            // Neighbours alternate between an inner and an outer ring. If the chosen spot is not
            // free, the archer moves to radius 12 at the same angle.
            const float r = i % 2 == 0 ? 13.0f : 18.0f;
            spot = {60.0f + r * std::cos(angle), 46.0f + r * std::sin(angle)};
            if (!box_is_free(world.map, spot.x, spot.y, 0.3f))
                spot = {60.0f + 12.0f * std::cos(angle), 46.0f + 12.0f * std::sin(angle)};
        }
        Villager v = make_villager(spot);
        v.yaw = FULL_TURN * draw_random_unit(world.rng);
        world.rng = step_random(world.rng);
        v.id = static_cast<uint32_t>(world.rng * RANDOM_OUTPUT_MULTIPLIER);
        v.wait = 3.0f * draw_random_unit(world.rng);
        v.guard = archer ? 1 : 0;
        world.village.villagers.push_back(v);
    }
}

}  // namespace

void reset_level_entities(WorldState& world) {
    clear_place_lists(world);

    // Stops any jump or slide begun in the previous place from carrying on in this one. The
    // player's position is left alone.
    world.player.jump_height = 0.0f;
    world.player.jump_speed = 0.0f;
    world.player.move_vel = {0.0f, 0.0f};
    world.player.slide_timer = 0.0f;
    world.boss_awake = 0;

    world.exit_open = 1;
    world.boss_depth = 0;
    world.village.build_mode = 0;
}

void spawn_goblins(WorldState& world, uint32_t count, float cx, float cz, float radius) {
    for (uint32_t i = 0; i < count; ++i) {
        // A goblin that finds no spot in thirty tries is left out, so fewer than `count` may
        // appear.
        const std::optional<Vec2> spot = find_free_spot(world, 30, cx, cz, 0.5f, radius);
        if (!spot) continue;
        Villager g = make_villager(*spot);
        // Home becomes the centre of the group instead of the spot where the goblin stands, so the
        // whole group shares one centre for its wander radius.
        g.home_x = cx;
        g.home_z = cz;
        g.yaw = FULL_TURN * draw_random_unit(world.rng);
        world.rng = step_random(world.rng);
        g.id = static_cast<uint32_t>(world.rng * RANDOM_OUTPUT_MULTIPLIER);
        // Spreads the first decisions between 0.5 and 6, so the group does not act in step.
        g.decide_time = 0.5f + 5.5f * draw_random_unit(world.rng);
        g.wander_radius = radius;
        g.goblin = 1;
        world.village.villagers.push_back(g);
    }
}

// The map has to be in place before any figure is spawned, and the lists have to be reset before
// the raid's creatures and the objects are put in.
void layout_village(WorldState& world) {
    world.village.in_tavern = 0;
    world.map = build_village_map(world.village);
    reset_level_entities(world);
    // Back from the tavern: a raid still on goes on with the wave it left.
    if (world.village.raid_wave != 0) world.creatures.swap(world.village.raid_held);
    // Runs with or without a raid, so a held wave is given back at most once.
    world.village.raid_held.clear();

    for (const VillageObjectSpot& spot : VILLAGE_OBJECTS) {
        LevelObject object;
        object.x = spot.x;
        object.y = spot.z;
        object.kind = spot.kind;
        object.variant = spot.variant;
        world.objects.push_back(object);
    }

    world.village.villagers.clear();
    // Gnomes and archers go in before the goblins, all into the one villagers list that was just
    // cleared.
    spawn_gnomes_and_archers(world);
    world.village.village_particles.clear();
    spawn_goblins(world, 18, 25.0f, 64.0f, 11.0f);  // before the tavern
    spawn_goblins(world, 8, 60.0f, 46.0f, 22.0f);   // about the plaza
}
