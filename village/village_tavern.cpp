/*
 * Swaps the world between the village and the tavern's single room, and sells brews. Going in
 * builds a fresh map in place of the village's, sets a running raid's creatures aside in raid_held
 * and fills the room with goblins and objects; coming out lays the village out again. Both place
 * the player last, because the distance field and view are computed on the map just installed.
 */
#include "village/village_tavern.h"

#include <algorithm>
#include <string>

#include "game/boons.h"
#include "game/world.h"
#include "village/village_events.h"
#include "village/village_layout.h"
#include "village/village_tables.h"

namespace {

constexpr uint8_t MYSTERY_MUG = 4;

// Both ends are included, so {43, 55, 40, 40} is 13 cells of one row.
struct CellSpan {
    int32_t x0, x1, y0, y1;
};

// Blocking cells of the room: the bar, the stairs, the fireplace corner, the
// barrels and the six tables.
constexpr std::array<CellSpan, 13> TAVERN_FEATURES{{
    {43, 55, 40, 40},                                        // the bar
    {58, 58, 40, 51}, {59, 59, 40, 51},                      // the staircase
    {38, 38, 44, 46}, {40, 40, 45, 45},                      // the fireplace corner
    {38, 38, 51, 52}, {39, 39, 52, 52},                      // the barrels
    {43, 43, 48, 48}, {46, 46, 44, 44}, {52, 52, 44, 44},    // the tables
    {55, 55, 48, 48}, {53, 53, 50, 50}, {44, 44, 51, 51},
}};

constexpr std::array<Vec2, 5> TAVERN_TORCHES{{{41.5f, 52.4f}, {45.0f, 52.4f}, {54.0f, 52.4f}, {38.6f, 41.5f}, {38.6f, 49.0f}}};

void put_player(WorldState& world, Vec2 at, float yaw) {
    world.player.player_pos = at;
    world.player.smooth_pos = at;
    world.player.yaw = yaw;
    build_distance_field(world.map, at.x, at.y);
    update_field_of_view(world.map, at.x, at.y);
    world.fov_pos = at;
}

}  // namespace

void enter_tavern(WorldState& world) {
    queue_sound(world, SOUND_REWARD, 0.7f);
    DepthMap map = new_map_grid(TAVERN_MAP_SEED);
    map.place = PlaceKind::Tavern;
    // Columns 38 to 59 and rows 38 to 52 make the 22 by 15 of the Room below; the two must change
    // together.
    for (int32_t y = 38; y <= 52; ++y)
        for (int32_t x = 38; x <= 59; ++x) map.floor[cell_index(x, y)] = 1;
    for (const CellSpan& span : TAVERN_FEATURES)
        for (int32_t y = span.y0; y <= span.y1; ++y)
            for (int32_t x = span.x0; x <= span.x1; ++x) map.blocked[cell_index(x, y)] = 1;
    map.torches.assign(TAVERN_TORCHES.begin(), TAVERN_TORCHES.end());
    map.rooms = {Room{38, 38, 22, 15}};
    map.start = {49.5f, 50.8f};
    map.exit = {49.5f, 52.5f};
    map.exit_room = 0;

    world.map = std::move(map);
    // A raid waits outside: its wave stands where it was until the player comes out.
    if (world.village.raid_wave != 0) world.village.raid_held.swap(world.creatures);
    // Runs after the swap, so the raid's creatures are already out of what is reset.
    reset_level_entities(world);
    world.village.in_tavern = 1;
    world.village.villagers.clear();
    world.village.village_particles.clear();
    spawn_goblins(world, TAVERN_GOBLINS, 49.5f, 46.5f, 6.5f);
    for (const TavernObjectSpot& spot : TAVERN_OBJECTS) {
        LevelObject object;
        object.x = spot.x;
        object.y = spot.z;
        object.kind = spot.kind;
        object.variant = spot.variant;
        world.objects.push_back(object);
    }
    put_player(world, world.map.start, FRESH_YAW);
    show_toast(world, "The Grinning Goblin. Smoke, song, and something bubbling behind the bar.", 4.0f);
}

void leave_tavern(WorldState& world) {
    queue_sound(world, SOUND_REWARD, 0.5f);
    layout_village(world);
    put_player(world, Vec2{25.0f, 64.6f}, -0.49f);
}

void recompute_brew_maxima(WorldState& world) { recompute_player_stats(world.player); }

// A brew number past the table or too few souls returns false before anything changes.
bool buy_brew(WorldState& world, uint8_t brew) {
    if (brew >= BREWS.size()) return false;
    PlayerState& p = world.player;
    const uint32_t price = BREWS[brew].price;
    if (p.souls < price) return false;
    p.souls -= price;
    // The mug rolls 0 to 3, so it never pours itself; the other brews draw no random number.
    const uint8_t drunk = brew < MYSTERY_MUG ? brew : uint8_t((next_random_output(world) >> 33) % 4);
    p.brew = uint8_t(p.brew | (1u << drunk));
    // The maxima must include the new brew before the heal is capped: at 100 of 100, the
    // Troll-Blood Tonic lifts the cap to 140 and health to 120, while the old cap would hold it at
    // 100.
    recompute_brew_maxima(world);
    p.health = std::min(p.health + 20.0f, p.max_health);
    world.village.tipsiness += brew == MYSTERY_MUG ? 30.0f : 10.0f;
    if (brew == MYSTERY_MUG)
        show_toast(world, "The Mystery Mug was... " + std::string(BREWS[drunk].name) + "! The room tilts.", 4.0f);
    else
        show_toast(world, std::string(BREWS[brew].name) + " goes down warm.", 4.0f);
    queue_sound(world, SOUND_DRINK, 0.8f);
    return true;
}
