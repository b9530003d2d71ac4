#include "game/reliquaries.h"

#include <cmath>
#include <string>

#include "game/particles.h"
#include "game/rng.h"
#include "game/sound_event.h"
#include "game/tables.h"
#include "game/world.h"

namespace {

constexpr uint32_t HEALTH_ORB_AMOUNT = 10;
constexpr float HEALTH_ORB_CHANCE = 0.14f;
constexpr float HEALTH_ORB_SPEED = 2.0f;    // units per second
constexpr float FIREBOMB_CHANCE = 0.5f;
constexpr float ELIXIR_CHANCE = 0.4f;       // when no firebomb was found

void drop_loot(WorldState& world, const LevelObject& o, float theta, float speed, uint32_t amount, uint8_t kind,
               uint8_t bulb_flag) {
    LootDrop d;
    d.x = o.x;
    d.y = o.y;
    d.vx = std::cos(theta) * speed;
    d.vy = std::sin(theta) * speed;
    d.amount = amount;
    d.age = 0.0f;
    d.kind = kind;
    d.bulb_flag = bulb_flag;
    world.loot.push_back(d);
}

void find_armament(WorldState& world) {
    PlayerState& p = world.player;
    size_t unowned[WEAPON_COUNT];
    size_t count = 0;
    for (size_t w = 0; w < WEAPON_COUNT; ++w)
        if (p.owned[w] == 0) unowned[count++] = w;
    if (count > 0) {
        const size_t w = count == 1 ? unowned[0] : unowned[draw_random_int(world.rng) % count];
        p.owned[w] = 1;
        world.toast = "Found the " + std::string(WEAPONS[w].name) + " - press " + std::to_string(w + 1) +
                      " (or R) to wield it";
        world.toast_time = 6.0f;
        return;
    }
    if (draw_random_unit(world.rng) < FIREBOMB_CHANCE) {
        p.bombs += 1;
        world.toast = "Found a Firebomb - throw it with G";
        world.toast_time = 4.0f;
    } else if (draw_random_unit(world.rng) < ELIXIR_CHANCE) {
        p.elixirs += 1;
        world.toast = "Found an Elixir - drink it with H";
        world.toast_time = 4.0f;
    }
}

}  // namespace

void open_reliquary(WorldState& world, size_t i) {
    if (i >= world.objects.size() || world.objects[i].used == 1) return;
    LevelObject& o = world.objects[i];
    o.used = 1;
    o.opened = static_cast<double>(world.clock);
    world.sounds.push_back({SOUND_REWARD, 0.8f});
    spawn_particles(world, o.x, o.y, 24, colour_from_bytes(255, 210, 110, 255), 4.0f, 1);
    world.action = REQUEST_RELIC_CHOICE;

    const uint32_t bulbs = 3 + draw_random_int(world.rng) % 4;
    for (uint32_t b = 0; b < bulbs; ++b) {
        const float theta = TAU * draw_random_unit(world.rng);
        const float speed = 1.0f + 2.0f * draw_random_unit(world.rng);
        drop_loot(world, o, theta, speed, 1, LOOT_SOULS, 1);
    }
    find_armament(world);
}

void open_container(WorldState& world, size_t i) {
    if (i >= world.objects.size() || world.objects[i].used == 1) return;
    LevelObject& o = world.objects[i];
    o.used = 1;
    world.sounds.push_back({SOUND_BREAK, 0.6f});
    spawn_particles(world, o.x, o.y, 12, colour_from_bytes(150, 110, 80, 255), 4.0f, 0);

    if (draw_random_unit(world.rng) < HEALTH_ORB_CHANCE) {
        const float theta = TAU * draw_random_unit(world.rng);
        drop_loot(world, o, theta, HEALTH_ORB_SPEED, HEALTH_ORB_AMOUNT, LOOT_HEALTH, 0);
        return;
    }
    const uint32_t drops = draw_random_int(world.rng) % 3 + 1;
    for (uint32_t d = 0; d < drops; ++d) {
        const uint32_t a = draw_random_int(world.rng);
        const float theta = TAU * draw_random_unit(world.rng);
        const float speed = 1.0f + 2.0f * draw_random_unit(world.rng);
        drop_loot(world, o, theta, speed, a % 3 + 1, LOOT_SOULS, 0);
    }
}
