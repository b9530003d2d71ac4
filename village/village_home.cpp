/*
 * Moves the player between the village and the deep, and handles blows on trees and boulders.
 * leave_village records inventory and souls; return_home puts those back when the player did not
 * survive, then rebuilds the player and the village map. fell_or_split picks the nearest pillar
 * within a swing, counts consecutive blows on it and, at the last one, opens its cell and pays out
 * wood or stone.
 */
#include "village/village_home.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/descent.h"
#include "game/tables.h"
#include "game/world.h"
#include "platform/text.h"
#include "village/village_events.h"
#include "village/village_layout.h"
#include "village/village_tables.h"

namespace {

constexpr float CLOSE_TARGET = 0.8f;  // world units: a pillar this close is struck whatever the heading
constexpr float ARC_SLACK = 0.35f;    // radians beyond half the swing's arc
constexpr int32_t SEARCH = 3;         // cells each way

constexpr Colour HINT_SPARKS = colour_from_bytes(200, 190, 160, 255);
constexpr Colour TREE_CHIPS = colour_from_bytes(170, 120, 70, 255);
constexpr Colour STONE_CHIPS = colour_from_bytes(150, 150, 150, 255);
constexpr Colour TREE_FALL = colour_from_bytes(90, 140, 60, 255);
constexpr Colour STONE_FALL = colour_from_bytes(130, 130, 130, 255);
constexpr Colour GAIN_TEXT = colour_from_bytes(240, 210, 150, 255);

constexpr uint8_t BREW_TROLL_BLOOD_BIT = 1 << 1;

// gap is the distance to the pillar's surface, not its centre, and is negative inside it.
struct Target {
    int32_t column = 0, row = 0;
    WallPillar pillar;
    float gap = 0.0f;
};

// The outermost cells of the active area where a pillar may stand: felling one
// would open ground against the edge of the built geometry.
bool on_outer_ring(const DepthMap& map, int32_t column, int32_t row) {
    const int64_t w = int64_t(std::min<uint64_t>(map.width, MAP_WIDTH));
    const int64_t h = int64_t(std::min<uint64_t>(map.height, MAP_HEIGHT));
    return column <= 1 || row <= 1 || int64_t(column) >= w - 2 || int64_t(row) >= h - 2;
}

}  // namespace

void leave_village(WorldState& world) {
    VillageState& v = world.village;
    PlayerState& p = world.player;
    // Taken before enter_next_depth, so a lost run can put back the inventory and souls held at
    // this moment.
    v.inv_at_departure = v.inv;
    v.souls_at_departure = p.souls;
    v.build_mode = 0;
    world.in_village = 0;
    world.depth = 0;
    world.kills = 0;
    world.run_time = 0;
    p.health = p.max_health;
    p.flasks = p.max_flasks;
    enter_next_depth(world);
}

void return_home(WorldState& world, bool survived) {
    // Read before in_village is set below: true means the call came while already in the village,
    // which keeps the brew and leaves fished alone.
    const bool home = world.in_village != 0;
    VillageState& v = world.village;
    PlayerState& old = world.player;
    if (survived) {
        if (!home && world.depth != 0) show_toast(world, "Home again. The gnomes have kept the fire lit.", 5.0f);
    } else {
        v.inv = v.inv_at_departure;
        old.souls = v.souls_at_departure;
        show_toast(world, "You wake in Dadaziriv. What you carried in the deep is lost.", 6.0f);
    }
    if (!home) v.fished = 0;

    // Built from scratch, so a field not set here falls back to its default. Anything new that
    // should outlast a run needs its own line.
    PlayerState fresh;
    fresh.souls = old.souls;
    fresh.bulbs = old.bulbs;
    fresh.bombs = old.bombs;
    fresh.elixirs = old.elixirs;
    fresh.weapon = old.weapon;
    fresh.forge = old.forge;
    fresh.imbue = old.imbue;
    fresh.owned = old.owned;
    fresh.brew = home ? old.brew : 0;
    fresh.max_health = (fresh.brew & BREW_TROLL_BLOOD_BIT) ? 140.0f : 100.0f;
    fresh.health = fresh.max_health;
    fresh.health_shown = 100.0f;
    fresh.stamina = fresh.max_stamina = 100.0f;
    fresh.focus = 60.0f;
    fresh.flasks = fresh.max_flasks = 3;
    // old refers to world.player, so every carried value has to be copied before this assignment
    // overwrites it.
    world.player = fresh;

    world.in_village = 1;
    world.depth = 0;
    world.victory_timer = 0.0f;
    world.banner = 4.0f;
    v.raid_wave = 0;
    v.tipsiness = 0.0f;
    // Comes before the lines below, which place the player and compute distances and sight from
    // map.start.
    layout_village(world);

    world.player.player_pos = world.map.start;
    world.player.smooth_pos = world.map.start;
    world.player.yaw = FRESH_YAW;
    build_distance_field(world.map, world.map.start.x, world.map.start.y);
    update_field_of_view(world.map, world.map.start.x, world.map.start.y);
    world.fov_pos = world.map.start;
}

// The kind is hashed from cell and seed rather than stored, so a pillar gives the same answer on
// every blow. Unsigned arithmetic makes the wrapping well defined. About one in seven is a
// boulder; cell 0, 0 with seed 0 hashes to 0 and is one.
bool pillar_is_boulder(int32_t column, int32_t row, int32_t seed) {
    uint32_t v = (uint32_t(column) * 374761393u) ^ (uint32_t(row) * 668265263u) ^ (uint32_t(seed) * 0x85EBCA77u);
    v ^= v >> 13;
    v *= 1274126177u;
    return ((v >> 3) ^ (v >> 19)) % 7 == 0;
}

void fell_or_split(WorldState& world, float x, float z, float yaw, float reach, float arc) {
    bool found = false;
    Target target;
    const int64_t cx = cell_of(x), cz = cell_of(z);
    for (int64_t row = cz - SEARCH; row <= cz + SEARCH; ++row)
        for (int64_t column = cx - SEARCH; column <= cx + SEARCH; ++column) {
            if (column < 0 || row < 0 || column >= MAP_WIDTH || row >= MAP_HEIGHT) continue;
            const WallPillar pillar = wall_pillar_at(world.map, int32_t(column), int32_t(row));
            if (!pillar.present) continue;
            const float centre = std::hypot(pillar.x - x, pillar.y - z);
            const float gap = centre - pillar.radius;
            if (!(gap <= reach)) continue;
            // Wrapped so that headings either side of the half turn compare closely: bearing -3.1
            // against yaw 3.1 differs by 0.08, not 6.2.
            const float off = std::fabs(wrap_angle(std::atan2(pillar.y - z, pillar.x - x) - yaw));
            // An arc of 1.2 accepts anything less than 0.95 radians to each side.
            if (!(centre < CLOSE_TARGET || off < 0.5f * arc + ARC_SLACK)) continue;
            if (found && !(gap < target.gap)) continue;
            found = true;
            target = Target{int32_t(column), int32_t(row), pillar, gap};
        }
    if (!found) return;
    const float px = target.pillar.x, pz = target.pillar.y;

    // Checked after the search, so the hint appears only when a pillar is in reach.
    if (world.player.weapon != FELLING_WEAPON) {
        show_toast(world, "Only the Reaver Greataxe can fell trees or split stone. [2] to wield it.", 3.0f);
        spawn_village_sparks(world, px, pz, 4, HINT_SPARKS, 2.0f);
        return;
    }
    if (on_outer_ring(world.map, target.column, target.row)) {
        // The edge of the woods stands: the axe only glances off it.
        spawn_village_sparks(world, px, pz, 4, HINT_SPARKS, 2.0f);
        return;
    }

    const bool boulder = pillar_is_boulder(target.column, target.row, world.map.seed);
    LastHit& last = world.village.last_hit;
    // Only blows in a row on one pillar add up; striking another starts again at 1. The cap keeps
    // the byte from wrapping to 0.
    if (last.column == target.column && last.row == target.row) {
        last.hits = uint8_t(std::min<int>(last.hits + 1, 255));
    } else {
        last.column = target.column;
        last.row = target.row;
        last.hits = 1;
    }
    spawn_village_sparks(world, px, pz, 10, boulder ? STONE_CHIPS : TREE_CHIPS, 3.0f);
    queue_sound(world, SOUND_THUD, 0.8f);
    world.shake = std::max(world.shake, 0.12f);
    if (last.hits < (boulder ? BOULDER_STRIKES : TREE_STRIKES)) return;

    // The floor is opened before the distance field is rebuilt at the end, so that the rebuild
    // sees the new ground.
    world.map.floor[cell_index(target.column, target.row)] = 1;
    world.map.revision += 1;
    world.village.felled.push_back(FelledSpot{target.column, target.row});
    last = LastHit{};

    const int item = boulder ? ITEM_STONE : ITEM_WOOD;
    const uint32_t gain = boulder ? BOULDER_STONE : TREE_WOOD;
    world.village.inv[item] = add_saturating(world.village.inv[item], gain);
    FloatingText text;
    text.text = "+";
    append_count(text.text, gain, VILLAGE_ITEMS[item].name, VILLAGE_ITEMS[item].plural);
    text.x = px;
    text.y = pz;
    text.color = GAIN_TEXT;
    text.life = 1.8f;
    text.emphasis = 1;
    world.floating_texts.push_back(std::move(text));
    spawn_village_sparks(world, px, pz, 24, boulder ? STONE_FALL : TREE_FALL, 4.5f);
    queue_sound(world, SOUND_FINISHER, 0.9f);
    build_distance_field(world.map, world.player.player_pos.x, world.player.player_pos.y);
}

std::string weapon_display_name(const PlayerState& player, uint32_t slot) {
    // Slot, forge and imbue are clamped to a highest index, so a larger value still gets a name.
    // Forge 0 puts no metal in front; the suffix is appended without a space, so it has to bring
    // its own.
    const uint32_t s = std::min<uint32_t>(slot, WEAPON_SLOT_COUNT - 1);
    const uint8_t f = player.forge[s], i = player.imbue[s];
    std::string name(WEAPONS[s].name);
    if (f != 0) name = std::string(METALS[std::min(f, MAX_WEAPON_LEVEL)].name) + " " + name;
    return name + std::string(IMBUE_SUFFIXES[std::min(i, MAX_WEAPON_LEVEL)]);
}
