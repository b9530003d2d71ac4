// The summit check: three walkers follow the arena road from the entry room to
// the boss hall in quarter-unit steps, measuring the grade and any stop.
#include "game/summits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "game/arena.h"
#include "game/area_name.h"
#include "game/descent.h"
#include "game/terrain.h"
#include "game/world.h"

namespace {

constexpr uint64_t SUMMIT_SEED = 7;
constexpr std::array<float, 3> LANE_OFFSETS{-1.65f, 0.0f, 1.65f};  // world units across the road
constexpr int32_t LANE_STEPS = 326;       // of 0.25 units, from z 111.25 to 30
constexpr float LANE_STEP = 0.25f;        // world units
constexpr float WALK_SUBSTEP = 0.2f;      // world units
constexpr float WALKER_RADIUS = 0.28f;    // world units
constexpr float ARRIVAL_TOLERANCE = 0.01f;
constexpr float MIN_CLIMB = 2.5f;         // world units
// Rise over distance, a slope of about 6 degrees.
constexpr float MAX_GRADE = 0.105f;

bool cell_reached(const DepthMap& map, Vec2 p) {
    const int32_t cx = cell_of(p.x);
    const int32_t cy = cell_of(p.y);
    // The range test must come first, because the index of a cell outside the map cannot be used.
    // The result means something only after the distance field has been built.
    if (!cell_in_range(cx, cy)) return false;
    return map.distance[cell_index(cx, cy)] !=
           DISTANCE_UNREACHED;
}

float distance_between(Vec2 a, Vec2 b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Walks one lane; a failed step clears `clear` and, the first time, records
// its target.
void walk_lane(const DepthMap& map, uint64_t variant, float offset, SummitReport& report) {
    Vec2 walker{36.0f + offset, ARENA_START.y};
    for (int32_t k = 1; k <= LANE_STEPS; ++k) {
        const float z = ARENA_START.y - LANE_STEP * static_cast<float>(k);
        const Vec2 target{arena_road_centre(variant, z) + offset, z};
        const float dist = distance_between(walker, target);
        // Measured from where the walker really stands, which is not the previous target if it was
        // stopped. A rise of 0.02 over 0.25 units gives a grade of 0.08. The floor of 0.01 on the
        // distance prevents division by zero.
        const float rise = std::fabs(ground_height(map, target.x, target.y) - ground_height(map, walker.x, walker.y));
        report.grade = std::max(report.grade, rise / std::max(dist, 0.01f));

        // Keeps each move at or below WALK_SUBSTEP, so the walker is tested between targets too. A
        // straight step of 0.25 gives ceil(1.25) = 2 moves of 0.125.
        const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(dist / WALK_SUBSTEP)));
        const float sx = (target.x - walker.x) / static_cast<float>(n);
        const float sy = (target.y - walker.y) / static_cast<float>(n);
        bool refused = false;
        for (int32_t i = 0; i < n; ++i) {
            // The axes are tried one after the other, so a walker blocked on one can still slide
            // along the other. Any refusal still fails the step.
            if (circle_is_free(map, walker.x + sx, walker.y, WALKER_RADIUS))
                walker.x += sx;
            else
                refused = true;
            if (circle_is_free(map, walker.x, walker.y + sy, WALKER_RADIUS))
                walker.y += sy;
            else
                refused = true;
        }
        // The walker is not moved on to a missed target; the next step starts from where it
        // stopped. The report is shared by the three lanes, so blocked keeps the first failure
        // among them all.
        if (refused || distance_between(walker, target) >= ARRIVAL_TOLERANCE) {
            report.clear = false;
            if (!report.blocked) report.blocked = target;
        }
    }
}

// Without a precision, to_chars gives the shortest text that reads back as the same float,
// whatever the locale. It writes no terminating zero, so the length comes from result.ptr.
std::string shortest_decimal(float v) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

}  // namespace

SummitReport check_summit(uint32_t depth) {
    WorldState world = new_game_state(SUMMIT_SEED);
    // The world is put one level above and then moved down. The depth must be at least 1, since an
    // unsigned 0 would wrap round.
    world.depth = depth - 1;
    enter_next_depth(world);
    return measure_summit(world);
}

SummitReport measure_summit(WorldState& world) {
    SummitReport report;
    report.depth = world.depth;
    DepthMap& map = world.map;
    // Overwrites the distance field in the caller's world, and must run before the cell_reached
    // tests that read it.
    build_distance_field(map, map.start.x, map.start.y);

    const Creature* boss = nullptr;
    for (const Creature& c : world.creatures) {
        if (c.kind == CREATURE_BELL_WARDEN || c.kind == CREATURE_HOLLOW_KING) {
            boss = &c;
            break;
        }
    }
    report.boss_found = boss != nullptr;
    // The leading boss test keeps the null pointer from being used when no boss was found.
    report.reached = boss && cell_reached(map, map.exit) && cell_reached(map, boss->pos);
    report.boss_on_free_ground = boss && box_is_free(map, boss->pos.x, boss->pos.y, boss->radius);
    report.sealed = world.boss_depth != 0 && world.exit_open == 0;
    report.climb = ground_height(map, map.exit.x, map.exit.y) - ground_height(map, map.start.x, map.start.y);

    // A depth that did not build an arena has no road to walk.
    if (!is_arena(map)) return report;
    // Set only now, so a place that is not an arena returns with clear and ready both false;
    // walk_lane can only turn it off.
    report.clear = true;
    for (float offset : LANE_OFFSETS) walk_lane(map, map.arena_variant, offset, report);

    // The climb must be above its limit, while a grade exactly at the limit still passes.
    report.ready = report.reached && report.clear && report.climb > MIN_CLIMB && report.grade <= MAX_GRADE &&
                   report.boss_on_free_ground && report.sealed;
    return report;
}

std::string format_summit_line(const SummitReport& report) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " climb=%.1f grade=%.2f", static_cast<double>(report.climb),
                  static_cast<double>(report.grade));
    std::string line(depth_area_name(report.depth));
    line += report.ready ? " ready=true" : " ready=false";
    line += numbers;
    line += report.clear ? " clear=true" : " clear=false";
    line += " blocked=";
    if (report.blocked)
        line += "Some((" + shortest_decimal(report.blocked->x) + ", " + shortest_decimal(report.blocked->y) + "))";
    else
        line += "None";
    line += "\n";
    return line;
}

std::string run_summits_selftest() {
    std::string text;
    // Each depth gets its own new world, so no result depends on the one before.
    for (uint32_t depth : {3u, 6u, 9u}) text += format_summit_line(check_summit(depth));
    return text;
}
