/*
 * Moves one creature by a requested displacement, either straight to its goal for kinds that pass
 * walls or in small sub-steps that slide along whatever circle_is_free refuses, and writes the
 * result into the creature's position.
 */
#include "game/creature_motion.h"

#include <algorithm>
#include <cmath>

#include "game/creature.h"
#include "game/depth_map.h"
#include "game/world.h"

namespace {

constexpr float SUB_STEP = 0.2f;          // longest sub-step, world units
constexpr float MAX_TEST_RADIUS = 0.45f;  // world units
// A move longer than this many sub-steps (200 units) is cut there: no frame
// moves a creature that far, and the loop stays bounded.
constexpr float MAX_SUB_STEPS = 1000.0f;

}  // namespace

bool creature_passes_walls(unsigned kind) {
    return kind == CREATURE_WRAITH || kind == CREATURE_HOLLOW_KING || kind == CREATURE_SPIRIT_WOLF;
}

bool move_with_collision(const WorldState& world, Creature& c, float dx, float dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return true;
    if (creature_passes_walls(c.kind)) {
        const float nx = c.pos.x + dx;
        const float ny = c.pos.y + dy;
        const float w = static_cast<float>(world.map.width);
        const float h = static_cast<float>(world.map.height);
        if (1.0f < nx && nx < w - 1.0f && 1.0f < ny && ny < h - 1.0f) c.pos = Vec2{nx, ny};
        return false;
    }
    // The lower limit of 1 keeps a zero move from dividing by zero below; a move of (0.5, 0) gives
    // ceil(2.5) = 3 sub-steps of about 0.167.
    const float n = std::min(std::max(1.0f, std::ceil(std::sqrt(dx * dx + dy * dy) / SUB_STEP)), MAX_SUB_STEPS);
    const int steps = static_cast<int>(n);
    const float sx = dx / n;
    const float sy = dy / n;
    // Capped at 0.45, the tested box is 0.9 wide, less than one cell, so the corner test used
    // indoors cannot straddle a wall cell.
    const float r = std::min(c.radius, MAX_TEST_RADIUS);
    bool blocked = false;
    for (int i = 0; i < steps; ++i) {
        if (circle_is_free(world.map, c.pos.x + sx, c.pos.y, r))
            c.pos.x += sx;
        else
            blocked = true;
        // Tested from the x just reached, so a creature held on one axis still slides along the
        // other.
        if (circle_is_free(world.map, c.pos.x, c.pos.y + sy, r))
            c.pos.y += sy;
        else
            blocked = true;
    }
    return blocked;
}
