// Depth population and creature spawning. The order of random draws is part
// of the algorithm: a seeded run replays only if every step draws the same
// numbers in the same order.
#include "game/population.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "game/creature.h"
#include "game/level_object.h"
#include "game/rng.h"
#include "game/world.h"

namespace {

// Fills a freshly built depth with creatures and objects, and holds the spawn routine that scales
// one creature to its depth. populate_depth puts the player at the map start, chooses a boss or an
// ordinary layout from the depth number, then builds the distance field and field of view from
// that start. Both layouts append to world.objects and world.creatures without clearing them.
// Random choices draw from the one generator in world.rng, so a skipped or added draw shifts every
// later one. Objects go in before the clearance tests that look for them, which makes placement
// order matter too.
constexpr int32_t SPOT_TRIES = 40;
// Spots are tested at cell centres, so 0.45 either way keeps the tested box inside that one cell.
constexpr float SPOT_HALF_SIZE = 0.45f;       // world units
constexpr float CONTAINER_HALF_SIZE = 0.2f;   // world units
constexpr float BRAZIER_HALF_SIZE = 0.4f;     // world units
constexpr float TRADER_CLEARANCE = 2.5f;      // world units to any other object
constexpr float BRAZIER_CLEARANCE = 2.0f;     // world units to any other object
constexpr float SECOND_RELIQUARY_CHANCE = 0.4f;
constexpr float SAINT_CHANCE = 0.6f;
constexpr float TRADER_SKIP_CHANCE = 0.5f;    // room-and-corridor depths only
constexpr float CONTAINER_CHANCE = 0.38f;
constexpr float SECOND_CONTAINER_CHANCE = 0.4f;
constexpr float BRAZIER_CHANCE = 0.3f;
constexpr uint32_t MAX_PACK = 6;

// Pack weights per kind, one column for each of the depths 1 to 4 and one for
// every depth from 5 on. Rows in the order the draw walks them.
struct KindWeights {
    uint8_t kind;
    std::array<uint32_t, 5> weight;
};

// A weight of 0 keeps a kind out of that column. The depth 1 column sums to 11, so a crawler comes
// up on 3 rolls in 11. Every column needs a sum above 0, because draw_pack_kind takes a remainder
// by it.
constexpr std::array<KindWeights, 10> PACK_WEIGHTS{{
    {CREATURE_HOLLOW, {6, 6, 6, 6, 6}},
    {CREATURE_CRAWLER, {3, 3, 3, 3, 3}},
    {CREATURE_SKELETAL_ARCHER, {1, 4, 4, 4, 4}},
    {CREATURE_CULTIST, {0, 2, 2, 4, 4}},
    {CREATURE_WRAITH, {0, 0, 0, 4, 4}},
    {CREATURE_BRUTE, {0, 1, 1, 1, 3}},
    {CREATURE_GNOME_WITCH, {0, 1, 3, 3, 3}},
    {CREATURE_BONE_SPIDER, {1, 3, 3, 3, 3}},
    {CREATURE_SPIRIT_WOLF, {0, 0, 3, 3, 3}},
    {CREATURE_SKELETON_KNIGHT, {0, 0, 1, 3, 3}},
}};

// The four fixed braziers of the boss hall.
constexpr std::array<Vec2, 4> HALL_BRAZIERS{{{25.5f, 14.5f}, {46.5f, 14.5f}, {25.5f, 28.5f}, {46.5f, 28.5f}}};

// spawn_creature uses this to pick the gentler health growth and the chasing start, so a new boss
// kind has to be listed here as well.
bool is_boss(uint8_t kind) { return kind == CREATURE_BELL_WARDEN || kind == CREATURE_HOLLOW_KING; }

// Float to u32, truncated, saturated at both ends (NaN gives 0).
uint32_t truncate_to_u32(float v) {
    // The negated test is what catches NaN, since every comparison with NaN is false.
    if (!(v > 0.0f)) return 0;
    // Casting a float outside the target range is undefined behaviour, so large values are cut off
    // before the cast.
    if (v >= 4294967295.0f) return 4294967295u;
    return static_cast<uint32_t>(v);
}

// Only position and kind are set; the other fields keep their LevelObject defaults.
void add_object(WorldState& world, uint8_t kind, float x, float y) {
    LevelObject object;
    object.x = x;
    object.y = y;
    object.kind = kind;
    world.objects.push_back(object);
}

// Looks only at objects placed so far, and an object exactly at the reach does not count.
bool object_within(const WorldState& world, Vec2 p, float reach) {
    for (const LevelObject& o : world.objects) {
        const float dx = o.x - p.x;
        const float dy = o.y - p.y;
        if (std::sqrt(dx * dx + dy * dy) < reach) return true;
    }
    return false;
}

// Index into the candidate list: an integer draw modulo its length, no draw
// when only one is left. The list must not be empty.
size_t pick_candidate(const std::vector<size_t>& candidates, uint64_t& rng) {
    if (candidates.size() < 2) return 0;
    return draw_random_int(rng) % static_cast<uint32_t>(candidates.size());
}

// Walks the rows, taking each weight off the roll until the roll falls inside one. At depth 1 a
// roll of 9 loses 6 for the hollow and 3 for the crawler, and the 0 left is below the archer's 1.
// Depth 0 shares the first column.
uint8_t draw_pack_kind(uint32_t depth, uint64_t& rng) {
    const size_t column = std::min<uint32_t>(std::max<uint32_t>(depth, 1), 5) - 1;
    uint32_t total = 0;
    for (const KindWeights& row : PACK_WEIGHTS) total += row.weight[column];
    uint32_t roll = draw_random_int(rng) % total;
    for (const KindWeights& row : PACK_WEIGHTS) {
        if (roll < row.weight[column]) return row.kind;
        roll -= row.weight[column];
    }
    return CREATURE_HOLLOW;
}

// Sets both depth flags, as the ordinary layout does, so neither value carries over from the
// previous depth. Room 0 takes the saint and containers, and room 1 is treated as the hall.
void populate_boss_depth(WorldState& world, const std::vector<Room>& rooms, uint8_t boss) {
    world.exit_open = 0;
    world.boss_depth = 1;
    // The boss stands three cells above the hall's centre; a map without a
    // hall (never built by the arena generator) puts it at the start.
    Vec2 spot = world.map.start;
    if (rooms.size() >= 2) {
        spot = room_centre(rooms[1]);
        spot.y -= 3.0f;
    }
    spawn_creature(world, boss, spot.x, spot.y, false);
    if (rooms.empty()) return;
    const Room& r0 = rooms[0];
    const float x0 = static_cast<float>(r0.x);
    const float y0 = static_cast<float>(r0.y);
    const float w0 = static_cast<float>(r0.w);
    // These offsets are fixed, with no draw and no box_is_free test. A room at (10, 20) and 8 wide
    // gets the saint at (11.5, 21.5) and containers at (17, 21) and (17, 22.2).
    add_object(world, OBJECT_WEEPING_SAINT, x0 + 1.5f, y0 + 1.5f);
    add_object(world, OBJECT_CONTAINER, x0 + w0 - 1.0f, y0 + 1.0f);
    add_object(world, OBJECT_CONTAINER, x0 + w0 - 1.0f, y0 + 2.2f);
    for (const Vec2& b : HALL_BRAZIERS) add_object(world, OBJECT_BRAZIER, b.x, b.y);
}

void place_containers(WorldState& world, const Room& r) {
    struct Corner {
        int32_t x, y;
        float inward;  // horizontal step towards the room's inside
    };
    const std::array<Corner, 4> corners{{{r.x, r.y, 0.8f},
                                         {r.x + r.w - 1, r.y, -0.8f},
                                         {r.x, r.y + r.h - 1, 0.8f},
                                         {r.x + r.w - 1, r.y + r.h - 1, -0.8f}}};
    for (const Corner& c : corners) {
        const Vec2 p{static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.5f};
        // The draw stands before the box test, so each corner uses one number even when it is
        // blocked. The second draw happens only once the first container is placed.
        if (draw_random_unit(world.rng) < CONTAINER_CHANCE && box_is_free(world.map, p.x, p.y, CONTAINER_HALF_SIZE)) {
            add_object(world, OBJECT_CONTAINER, p.x, p.y);
            const Vec2 q{p.x + c.inward, p.y + 0.1f};
            if (draw_random_unit(world.rng) < SECOND_CONTAINER_CHANCE &&
                box_is_free(world.map, q.x, q.y, CONTAINER_HALF_SIZE))
                add_object(world, OBJECT_CONTAINER, q.x, q.y);
        }
    }
}

void place_brazier(WorldState& world, const Room& r) {
    if (draw_random_unit(world.rng) >= BRAZIER_CHANCE) return;
    const Vec2 c = room_centre(r);
    // Snaps to the centre of the cell holding the room's centre: 12.0 and 12.5 both give 12.5.
    const Vec2 p{std::floor(c.x) + 0.5f, std::floor(c.y) + 0.5f};
    if (box_is_free(world.map, p.x, p.y, BRAZIER_HALF_SIZE) && !object_within(world, p, BRAZIER_CLEARANCE))
        add_object(world, OBJECT_BRAZIER, p.x, p.y);
}

void spawn_at_random_spot(WorldState& world, const Room& r, uint8_t kind, bool elite) {
    const Vec2 p = random_spot_in_room(world.map, r, world.rng, 1);
    spawn_creature(world, kind, p.x, p.y, elite);
}

void place_pack(WorldState& world, const Room& r, bool exit_room) {
    const uint32_t d = world.depth;
    // Clamping at 0 keeps a negative size from wrapping to a huge unsigned area.
    const uint32_t area = static_cast<uint32_t>(std::max(r.w, 0)) * static_cast<uint32_t>(std::max(r.h, 0));
    // Integer divisions throughout: a 12 by 10 room at depth 7 gives 2 + 2 + 1 + 1 = 6 picks. The
    // cap limits picks, not creatures, since a crawler pick spawns three and a wolf pick two.
    const uint32_t picks = std::min(MAX_PACK, area / 60 + d / 3 + (d >= 7 ? 1u : 0u) + 1u);
    bool has_brute = false;
    for (uint32_t j = 0; j < picks; ++j) {
        uint8_t kind = draw_pack_kind(d, world.rng);
        if (kind == CREATURE_BRUTE) {
            // A second brute in the same room turns into a hollow, which can still become elite
            // below.
            if (has_brute) kind = CREATURE_HOLLOW;
            has_brute = true;
        }
        bool elite = false;
        if (d >= 2 && kind != CREATURE_CRAWLER) {
            // Drawn even when the exit room's first pick is elite anyway, so the sequence does not
            // depend on that rule. At depth 5 the chance is 0.05 + 0.06 = 0.11.
            const float roll = draw_random_unit(world.rng);
            elite = roll < 0.05f + 0.012f * static_cast<float>(d) || (j == 0 && exit_room);
        }
        spawn_at_random_spot(world, r, kind, elite);
        if (kind == CREATURE_CRAWLER) {
            spawn_at_random_spot(world, r, CREATURE_CRAWLER, false);
            spawn_at_random_spot(world, r, CREATURE_CRAWLER, false);
        } else if (kind == CREATURE_SPIRIT_WOLF) {
            spawn_at_random_spot(world, r, CREATURE_SPIRIT_WOLF, false);
        }
    }
}

void populate_ordinary_depth(WorldState& world, const std::vector<Room>& rooms) {
    world.exit_open = 1;
    world.boss_depth = 0;
    const uint32_t d = world.depth;
    const size_t exit_room = world.map.exit_room;
    if (rooms.empty()) return;

    if (d == 1) {
        const Vec2 p = random_spot_in_room(world.map, rooms[0], world.rng, 1);
        add_object(world, OBJECT_RELIQUARY, p.x, p.y);
    }

    std::vector<size_t> candidates;
    // Room 0 and the exit room never become candidates for the reliquary, saint and trader draws
    // below.
    for (size_t i = 1; i < rooms.size(); ++i)
        if (i != exit_room) candidates.push_back(i);

    const int reliquaries = draw_random_unit(world.rng) < SECOND_RELIQUARY_CHANCE ? 2 : 1;
    for (int k = 0; k < reliquaries && !candidates.empty(); ++k) {
        const size_t pick = pick_candidate(candidates, world.rng);
        const size_t room = candidates[pick];
        // Removing the room keeps a second reliquary, the saint and the trader from drawing it.
        // The saint's own room stays in the list, so the trader can still draw it.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
        const Vec2 p = random_spot_in_room(world.map, rooms[room], world.rng, 1);
        add_object(world, OBJECT_RELIQUARY, p.x, p.y);
    }

    if (!candidates.empty()) {
        if (draw_random_unit(world.rng) < SAINT_CHANCE) {
            const size_t room = candidates[pick_candidate(candidates, world.rng)];
            const Vec2 p = random_spot_in_room(world.map, rooms[room], world.rng, 1);
            add_object(world, OBJECT_WEEPING_SAINT, p.x, p.y);
        }
        // Cave depths always get the trader; room-and-corridor depths half the time.
        const bool trader = is_outdoor(world.map) || draw_random_unit(world.rng) < TRADER_SKIP_CHANCE;
        if (trader) {
            const size_t room = candidates[pick_candidate(candidates, world.rng)];
            const Vec2 p = random_spot_in_room(world.map, rooms[room], world.rng, 2);
            // A spot too close to another object means no trader; the draws are already spent and
            // there is no second try.
            if (!object_within(world, p, TRADER_CLEARANCE)) add_object(world, OBJECT_GNOME_TRADER, p.x, p.y);
        }
    }

    for (size_t i = 0; i < rooms.size(); ++i) {
        const Room& r = rooms[i];
        // Containers come first so that the brazier's clearance test sees them. Room 0 gets
        // containers but no brazier or pack.
        place_containers(world, r);
        if (i == 0) continue;
        if (r.w > 8 && r.h > 6 && i != exit_room) place_brazier(world, r);
        place_pack(world, r, i == exit_room);
    }
}

}  // namespace

void spawn_creature(WorldState& world, uint8_t kind, float x, float y, bool elite) {
    const CreatureKindRow& base = creature_kind_row(kind);
    // Depth is unsigned, so subtracting 1 from depth 0 would wrap round; depths 0 and 1 both scale
    // by 0.
    const float f = world.depth == 0 ? 0.0f : static_cast<float>(world.depth - 1);
    const bool boss = is_boss(kind);
    // Boss health starts growing after depth 3: depth 6 has f = 5 and g = 0.21, while an ordinary
    // creature at depth 5 has g = 0.48. Damage and souls below use f for bosses too.
    const float g = boss ? 0.07f * std::max(f - 2.0f, 0.0f) : 0.12f * f;

    Creature c;
    c.pos = Vec2{x, y};
    c.serial = world.next_serial;
    world.next_serial += 1;
    if (boss) {
        c.cooldown = 2.5f;
        c.clock = 10.0f * draw_random_unit(world.rng);
        c.state = CREATURE_CHASE;
    } else {
        // Cooldown is drawn before clock, two numbers for an ordinary creature against one for a
        // boss.
        c.cooldown = 0.3f + 0.9f * draw_random_unit(world.rng);
        c.clock = 10.0f * draw_random_unit(world.rng);
        c.state = CREATURE_IDLE;
    }
    c.max_health = base.health * (1.0f + g) * (elite ? 1.7f : 1.0f);
    c.health = c.max_health;
    c.radius = base.radius * (elite ? 1.25f : 1.0f);
    c.speed = base.speed * (elite ? 1.1f : 1.0f);
    c.damage = base.damage * (1.0f + 0.055f * f) * (elite ? 1.3f : 1.0f);
    // Truncation comes after all factors: a base of 3 for an elite at depth 2 is 3 × 1.15 × 3 =
    // 10.35, stored as 10.
    c.souls = truncate_to_u32(static_cast<float>(base.souls) * (1.0f + 0.15f * f) * (elite ? 3.0f : 1.0f));
    c.special_cooldown = 2.0f;
    c.kind = kind;
    c.elite = elite ? 1 : 0;
    world.creatures.push_back(c);
}

// Tries random cells at least margin cells in from the room's edges. A room at x = 10, 8 wide,
// with margin 1 offers columns 11 to 16. Blocked cells cost further draws, so the number used
// depends on the map.
Vec2 random_spot_in_room(const DepthMap& map, const Room& room, uint64_t& rng, int32_t margin) {
    const int32_t columns = room.w - 2 * margin;
    const int32_t rows = room.h - 2 * margin;
    for (int32_t attempt = 0; attempt < SPOT_TRIES; ++attempt) {
        int32_t cx = room.x + margin;
        // With fewer than two columns there is nothing to choose, so no number is drawn, and the
        // remainder never sees a zero or negative count.
        if (columns >= 2) cx += static_cast<int32_t>(draw_random_int(rng) % static_cast<uint32_t>(columns));
        int32_t cy = room.y + margin;
        if (rows >= 2) cy += static_cast<int32_t>(draw_random_int(rng) % static_cast<uint32_t>(rows));
        const Vec2 p{static_cast<float>(cx) + 0.5f, static_cast<float>(cy) + 0.5f};
        if (box_is_free(map, p.x, p.y, SPOT_HALF_SIZE)) return p;
    }
    // The fallback centre is returned without a box_is_free test.
    return room_centre(room);
}

void populate_depth(WorldState& world) {
    world.player.player_pos = world.map.start;
    world.player.smooth_pos = world.map.start;
    world.boss_awake = 0;
    const std::vector<Room> rooms = world.map.rooms;
    const uint32_t d = world.depth;

    // Depths 3, 9 and 15 take this branch and 6, 12 and 18 the next; depth 0 is kept out of the
    // king's branch and populated as ordinary.
    if (d % 6 == 3) {
        populate_boss_depth(world, rooms, CREATURE_BELL_WARDEN);
    } else if (d % 6 == 0 && d > 0) {
        populate_boss_depth(world, rooms, CREATURE_HOLLOW_KING);
    } else {
        populate_ordinary_depth(world, rooms);
    }

    build_distance_field(world.map, world.player.player_pos.x, world.player.player_pos.y);
    update_field_of_view(world.map, world.player.player_pos.x, world.player.player_pos.y);
    // Records the position the field of view was just computed for, so the two have to be updated
    // together.
    world.fov_pos = world.player.player_pos;
}
