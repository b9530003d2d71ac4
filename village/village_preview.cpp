/*
 * Stages a named still picture of the village by writing straight into the world. Stock and weapon
 * come first, then the homecoming; a scene from the table next gets its camera and whatever it is
 * about, and the field of view is worked out last, from the final position. The order matters:
 * return_home and enter_tavern both run before place_camera, so the scene's own camera has the
 * last word. The goblin and firework scenes also run the simulation for a moment, so that the
 * picture catches things in motion.
 */
#include "village/village_preview.h"

#include <array>
#include <cmath>

#include "game/world.h"
#include "village/village_home.h"
#include "village/village_raid.h"
#include "village/village_tables.h"
#include "village/village_tavern.h"
#include "village/village_tick.h"

namespace {

// The stock every scene starts from, in village item order.
constexpr std::array<uint32_t, VILLAGE_ITEM_COUNT> PREVIEW_STOCK{14, 6, 5, 2, 1, 1, 3};

constexpr float HALF_PI = 1.5707964f;

// What a scene adds to its camera. Brews and Tavern both enter the tavern and differ in tipsiness,
// 0 against 0.6; TavernOnly enters it and leaves tipsiness as it was.
enum class Extra { None, Raid, Brews, Tavern, TavernOnly, Goblins, Fireworks };

struct PreviewScene {
    std::string_view name;
    float x, z;   // camera, map cells
    float yaw;    // radians
    Extra extra;
};

// Every scene but "village" and "build" (which keep the homecoming's camera,
// or build first).
constexpr std::array<PreviewScene, 13> PREVIEW_SCENES{{
    {"raid", 60.5f, 56.5f, -1.2f, Extra::Raid},
    {"plaza", 60.5f, 58.0f, -1.6064954f, Extra::None},
    {"gnomes", 58.2f, 52.6f, -2.1730843f, Extra::None},
    {"portal", 60.5f, 72.3f, HALF_PI, Extra::None},
    {"wood", 26.6f, 62.6f, 2.4887459f, Extra::None},
    {"mill", 84.0f, 40.0f, -0.98279375f, Extra::None},
    {"tavernout", 28.8f, 65.4f, 2.992033f, Extra::None},
    {"brews", 49.5f, 50.5f, -HALF_PI, Extra::Brews},
    {"tavern", 49.5f, 50.5f, -HALF_PI, Extra::Tavern},
    {"tavern2", 55.5f, 46.5f, -3.0535853f, Extra::TavernOnly},
    {"tavern3", 52.5f, 47.5f, -0.49394137f, Extra::TavernOnly},
    {"goblins", 30.5f, 60.2f, 2.5308669f, Extra::Goblins},
    {"fireworks", 30.5f, 60.2f, 2.3808668f, Extra::Fireworks},
}};

// One cell of the house. build_house copies these numbers without clamping them to the piece's
// cost, so the table itself has to hold sensible values.
struct HouseCell {
    int32_t column, row;
    uint8_t kind, progress, roof;
};

// The house of "build": walls with part of a roof, a door, a bed, a chest,
// a floor, a campfire outside, and a wall and a bed just begun.
constexpr HouseCell HOUSE[] = {
    {78, 47, 1, 4, 4}, {79, 47, 1, 4, 4}, {80, 47, 1, 4, 4}, {81, 47, 1, 4, 2}, {82, 47, 1, 4, 2},
    {78, 48, 1, 4, 0}, {78, 49, 1, 4, 0}, {78, 50, 1, 4, 0}, {78, 51, 1, 4, 0}, {79, 51, 1, 4, 0},
    {81, 51, 1, 4, 0}, {82, 51, 1, 4, 0}, {82, 48, 8, 4, 0}, {82, 49, 8, 4, 0}, {82, 50, 8, 4, 0},
    {80, 51, 2, 3, 0}, {79, 48, 5, 5, 0}, {81, 48, 6, 5, 0}, {80, 49, 3, 2, 0}, {85, 50, 7, 5, 0},
    {84, 47, 1, 2, 0}, {85, 47, 5, 1, 0},
};

// Moves the true and the smoothed position together, so no gap is left between them for smoothing
// to close. The map's z goes into the y of each Vec2.
void place_camera(WorldState& world, float x, float z, float yaw) {
    PlayerState& p = world.player;
    p.player_pos = Vec2{x, z};
    p.smooth_pos = Vec2{x, z};
    p.yaw = yaw;
}

void build_house(VillageState& village) {
    for (const HouseCell& h : HOUSE) {
        // Cells lie row after row, so column 78 of row 47 is 78 + 47 × the grid width.
        BuildCell& cell = village.cells[size_t(h.column) + size_t(BUILD_GRID_WIDTH) * size_t(h.row)];
        cell.kind = h.kind;
        cell.progress = h.progress;
        cell.roof = h.roof;
    }
}

// Twelve seconds of wandering, eight tipsy goblins from the tavern green,
// the first twelve goblins lined up facing the camera, one shout.
void set_up_goblins(WorldState& world) {
    // The goblins may jostle the player while they wander; the picture is
    // taken from the camera's place all the same.
    const Vec2 camera = world.player.player_pos;
    const float camera_yaw = world.player.yaw;
    for (int i = 0; i < 720; ++i) village_tick(world, 1.0f / 60.0f, false);
    place_camera(world, camera.x, camera.y, camera_yaw);
    static constexpr uint8_t EFFECTS[8] = {1, 3, 6, 5, 9, 2, 8, 4};
    size_t given = 0;
    for (Villager& v : world.village.villagers) {
        if (given == 8) break;
        // Picks, in list order, goblins whose home is less than one cell from (25, 64). If there
        // are fewer than eight, the last effects go unused.
        if (!v.goblin || std::hypot(v.home_x - 25.0f, v.home_z - 64.0f) >= 1.0f) continue;
        v.effect = EFFECTS[given++];
        v.effect_time = 99.0f;
    }
    const float x0 = world.player.player_pos.x, z0 = world.player.player_pos.y;
    // (c, s) points where the camera looks and (-s, c) lies at right angles to it; the places
    // below are sums of these two.
    const float c = std::cos(world.player.yaw), s = std::sin(world.player.yaw);
    uint32_t i = 0;
    for (Villager& v : world.village.villagers) {
        if (!v.goblin) continue;
        const uint32_t n = i++;
        if (n >= 12) continue;
        // Ranks of four: goblin 6 has rank 1 and file 2, so it stands 2.6 + 1.6 = 4.2 ahead and
        // 1.3 × 0.5 = 0.65 to the side. The three ranks are at 2.6, 4.2 and 5.8.
        const float m = 2.6f + 1.6f * float(n / 4);
        const float o = float(n % 4) - 1.5f;
        const float sx = x0 + m * c - 1.3f * o * s, sz = z0 + m * s + 1.3f * o * c;
        // A blocked place stays empty: its goblin has already been counted and keeps the spot it
        // wandered to.
        if (!box_is_free(world.map, sx, sz, 0.3f)) continue;
        v.x = sx;
        v.z = sz;
        v.wait = 5.0f;
        v.yaw = std::atan2(z0 - sz, x0 - sx);
    }
    // Drops whatever texts the twelve seconds left behind, so that the shout stands alone.
    world.floating_texts.clear();
    spawn_speech_bubble(world, x0 + 2.6f * c, z0 + 2.6f * s, "I'M ENORMOUS!", colour_from_bytes(170, 255, 130));
}

// Shows two ages of rocket at once: three that have climbed for half a second with their trails,
// and three still at the start.
void set_up_fireworks(WorldState& world) {
    spawn_firework(world, 23.0f, 63.0f);
    spawn_firework(world, 25.0f, 64.0f);
    spawn_firework(world, 27.0f, 63.0f);
    // 30 steps make 0.5 s, short of the 0.95 s that is the shortest fuse, so none of the first
    // three has burst yet. Only particles are stepped, so the villagers stay put.
    for (int i = 0; i < 30; ++i) step_village_particles(world, 1.0f / 60.0f);
    spawn_firework(world, 20.0f, 61.0f);
    spawn_firework(world, 22.5f, 63.0f);
    spawn_firework(world, 25.0f, 61.0f);
}

// Ends the banner and the toast by running out their time; floating texts are left alone, which
// keeps the goblin's shout.
void clear_texts(WorldState& world) {
    world.banner = 0.0f;
    world.toast_time = 0.0f;
}

}  // namespace

void setup_village_preview(WorldState& world, std::string_view name) {
    PlayerState& p = world.player;
    p.owned[FELLING_WEAPON] = 1;
    p.weapon = FELLING_WEAPON;
    world.village.inv = PREVIEW_STOCK;
    world.village.q_active = 1;

    if (name == "build") {
        build_house(world.village);
        // The house is already in the grid when the homecoming runs.
        return_home(world, true);
        world.village.build_mode = 1;
        world.village.build_piece = PIECE_LOG_WALL;
        place_camera(world, 83.5f, 54.6f, -2.1f);
    } else {
        return_home(world, true);
        const PreviewScene* scene = nullptr;
        for (const PreviewScene& s : PREVIEW_SCENES)
            if (s.name == name) scene = &s;
        if (scene) {
            if (scene->extra == Extra::Brews || scene->extra == Extra::Tavern || scene->extra == Extra::TavernOnly)
                enter_tavern(world);
            place_camera(world, scene->x, scene->z, scene->yaw);
            switch (scene->extra) {
                case Extra::Raid:
                    // Cleared before start_raid, because the horn's own toast belongs in the
                    // picture; that is also why "raid" is left out of the clearing further down.
                    clear_texts(world);
                    world.village.quest = 3;
                    start_raid(world);
                    // With no creature alive, the next step_raid finds the timer run out and sends
                    // the first wave at once instead of after 3 s.
                    world.village.raid_timer = 0.0f;
                    break;
                case Extra::Brews: world.village.tipsiness = 0.0f; break;
                case Extra::Tavern: world.village.tipsiness = 0.6f; break;
                case Extra::Goblins: set_up_goblins(world); break;
                case Extra::Fireworks: set_up_fireworks(world); break;
                default: break;
            }
        }
        if (name != "village" && name != "raid") clear_texts(world);
    }
    // Has to follow every camera move above, or the visible cells would belong to the old
    // position.
    world.fov_pos = p.player_pos;
    update_field_of_view(world.map, p.player_pos.x, p.player_pos.y);
}
