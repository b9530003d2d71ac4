// The direction in which a creature moves to reach the player: straight at
// the player when it can see them (or passes through walls), else downhill
// along the distance field.
#include <algorithm>
#include <cmath>

#include "game/creature.h"
#include "game/depth_map.h"
#include "game/world.h"

namespace {

// Gives the zero vector when the target is within NEAR_ZERO. The negated test also catches a NaN
// distance, which a plain d <= NEAR_ZERO would let through to the division.
Vec2 unit_towards(Vec2 from, float tx, float ty) {
    float dx = tx - from.x;
    float dy = ty - from.y;
    float d = std::sqrt(dx * dx + dy * dy);
    if (!(d > NEAR_ZERO)) return Vec2{};
    return Vec2{dx / d, dy / d};
}

// An index past the end of the layer reads as unreached, so an empty distance layer is never
// indexed.
uint16_t distance_at(const DepthMap& map, int32_t cx, int32_t cy) {
    size_t i = cell_index(cx, cy);
    return i < map.distance.size() ? map.distance[i] : DISTANCE_UNREACHED;
}

// Samples the segment between its ends; (vx, vy) must be player minus from and d its length. If d
// is 3.5 sight steps, n is 4 and the points at 1/4, 1/2 and 3/4 are tested.
bool sees_player(const DepthMap& map, Vec2 from, Vec2 player, float vx, float vy, float d) {
    float ceil_n = std::ceil(d / SIGHT_STEP);
    // The cap keeps the cast within int32_t. A non-finite distance gives 0 samples, which counts
    // as seen.
    int32_t n = std::isfinite(ceil_n) ? static_cast<int32_t>(std::min(ceil_n, 1.0e6f)) : 0;
    int32_t player_cx = cell_of(player.x);
    int32_t player_cy = cell_of(player.y);
    for (int32_t i = 1; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        float sx = from.x + t * vx;
        float sy = from.y + t * vy;
        // The player's own cell never hides the player, even if it blocks sight.
        if (cell_of(sx) == player_cx && cell_of(sy) == player_cy) continue;
        if (cell_blocks_sight(map, sx, sy)) return false;
    }
    return true;
}

}  // namespace

Vec2 chase_direction(const WorldState& world, const Creature& creature) {
    const DepthMap& map = world.map;
    float vx = world.player.player_pos.x - creature.pos.x;
    float vy = world.player.player_pos.y - creature.pos.y;
    float d = std::sqrt(vx * vx + vy * vy);
    Vec2 straight = d <= NEAR_ZERO ? Vec2{} : Vec2{vx / d, vy / d};

    switch (creature.kind) {
        case CREATURE_WRAITH:
        case CREATURE_HOLLOW_KING:
        case CREATURE_SPIRIT_WOLF:
            return straight;  // these pass through walls
        default:
            break;
    }
    if (sees_player(map, creature.pos, world.player.player_pos, vx, vy, d)) return straight;

    int32_t cx = cell_of(creature.pos.x);
    int32_t cy = cell_of(creature.pos.y);
    if (cell_is_open(map, cx, cy)) {
        // Starting from the creature's own value means only a strictly lower neighbour is taken,
        // so it cannot shuttle between equal cells. With 12 here and neighbours 11, 11 and 13, the
        // first 11 scanned wins.
        uint16_t best = distance_at(map, cx, cy);
        bool found = false;
        int32_t target_x = 0, target_y = 0;
        for (int32_t oy = -1; oy <= 1; ++oy) {
            for (int32_t ox = -1; ox <= 1; ++ox) {
                if (ox == 0 && oy == 0) continue;
                int32_t nx = cx + ox;
                int32_t ny = cy + oy;
                if (!cell_is_open(map, nx, ny)) continue;
                // No cutting of corners on diagonal steps.
                if (ox != 0 && oy != 0 && (!cell_is_open(map, cx + ox, cy) || !cell_is_open(map, cx, cy + oy)))
                    continue;
                uint16_t v = distance_at(map, nx, ny);
                if (v < best) {
                    best = v;
                    target_x = nx;
                    target_y = ny;
                    found = true;
                }
            }
        }
        // No lower neighbour: the creature stands still.
        if (!found) return Vec2{};
        // Adding 0.5 aims at the middle of the cell: cell (7, 3) gives (7.5, 3.5).
        return unit_towards(creature.pos, static_cast<float>(target_x) + 0.5f, static_cast<float>(target_y) + 0.5f);
    }

    // Pushed into rock: head for the open neighbour nearest the player.
    const int32_t neighbours[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
    bool found = false;
    uint16_t best = 0;
    int32_t target_x = 0, target_y = 0;
    for (const auto& nb : neighbours) {
        if (!cell_is_open(map, nb[0], nb[1])) continue;
        uint16_t v = distance_at(map, nb[0], nb[1]);
        // The first open neighbour is accepted whatever its value, even unreached, so the initial
        // best of 0 is never compared.
        if (!found || v <= best) {  // a later neighbour wins ties
            best = v;
            target_x = nb[0];
            target_y = nb[1];
            found = true;
        }
    }
    if (!found) return Vec2{};
    return unit_towards(creature.pos, static_cast<float>(target_x) + 0.5f, static_cast<float>(target_y) + 0.5f);
}
