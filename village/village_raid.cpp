/*
 * Runs the raid as a small state machine and simulates the fireworks. raid_wave is 0 with no raid
 * on, otherwise the number of the next wave to send, and one past the last while the final wave is
 * being fought. start_raid sets it to 1, and step_raid then waits for the field to be empty and
 * the timer to run out before it sends a wave or ends the raid. Fireworks share one particle list,
 * where kind 0 is a rocket that will burst and kind 1 anything that merely fades. Both halves draw
 * from the world's random stream, so the order of the draws is part of the result.
 */
#include "village/village_raid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game/population.h"
#include "game/world.h"
#include "village/village_events.h"
#include "village/village_quests.h"
#include "village/village_tables.h"
#include "game/scalar.h"

namespace {

// The raid's ring about the plaza: creatures come out between these radii.
constexpr float RAID_CENTRE_X = 60.0f, RAID_CENTRE_Z = 46.0f;
constexpr float RAID_MIN_RADIUS = 22.0f, RAID_MAX_RADIUS = 34.0f;  // world units, both exclusive
// Nearer spots are refused, so that no creature appears right beside the player.
constexpr float RAID_PLAYER_CLEARANCE = 10.0f;                     // world units
constexpr int RAID_SPOT_TRIES = 200;
constexpr float RAID_HOLD = 4.0f;   // seconds after the last creature of a wave dies
constexpr float RAID_START = 3.0f;  // seconds from the horn to the first wave

// Firework colours, bytes.
constexpr std::array<std::array<uint8_t, 3>, 6> FIREWORK_PALETTE{{
    {255, 90, 80}, {120, 255, 120}, {110, 170, 255}, {255, 220, 90}, {240, 120, 255}, {120, 255, 240}}};

constexpr float SPARK_GRAVITY = 3.0f;   // world units per second²
constexpr float SPARK_DRAG = 1.4f;      // per second
constexpr float ROCKET_GRAVITY = 2.0f;  // world units per second²
constexpr uint32_t BURST_SPARKS = 80;
constexpr float BURST_HEARD = 30.0f;    // world units

// Looks at every creature in the world, not just those of the raid, so any living one holds the
// raid up.
bool any_creature_alive(const WorldState& world) {
    return std::any_of(world.creatures.begin(), world.creatures.end(),
                       [](const Creature& c) { return c.health > 0.0f; });
}

// A raid can also run without its quest; progress is written only when this holds.
bool raid_quest_active(const WorldState& world) {
    return world.village.q_active != 0 && village_quest(world.village.quest).kind == OBJECTIVE_RAID_WAVES;
}

// Sends 2w + 3 creatures, so 5, 7 and 9 in the first three waves. It sets no timer: the living
// creatures refill it at the next step_raid.
void send_wave(WorldState& world, uint32_t w, uint32_t wave_count) {
    const uint64_t creatures = 2 * uint64_t(w) + 3;
    for (uint64_t i = 0; i < creatures; ++i) {
        const uint8_t kind = raid_creature_kind(w, uint32_t(std::min<uint64_t>(i, UINT32_MAX)));
        // Draws cell centres until one passes every test. A creature that finds no place in 200
        // tries is left out, and the wave is that much smaller.
        for (int t = 0; t < RAID_SPOT_TRIES; ++t) {
            const uint64_t a = next_random_output(world);
            const uint64_t b = next_random_output(world);
            // x runs from 12.5 to 110.5 and z from 10.5 to 82.5, a box that holds the whole ring
            // (x 26 to 94, z 12 to 80).
            const float x = float((a >> 33) % 99) + 12.5f;
            const float z = float((b >> 33) % 73) + 10.5f;
            const float dc = std::hypot(x - RAID_CENTRE_X, z - RAID_CENTRE_Z);
            const float dp = std::hypot(x - world.player.player_pos.x, z - world.player.player_pos.y);
            if (dc > RAID_MIN_RADIUS && dc < RAID_MAX_RADIUS && box_is_free(world.map, x, z, 0.35f) &&
                dp > RAID_PLAYER_CLEARANCE) {
                spawn_creature(world, kind, x, z, false);
                break;
            }
        }
    }
    // step_raid calls this only with nothing alive, so these are the creatures just spawned; they
    // start out hunting.
    for (Creature& c : world.creatures)
        if (c.health > 0.0f) c.state = CREATURE_CHASE;
    show_toast(world, "Wave " + std::to_string(w) + " of " + std::to_string(wave_count), 3.0f);
    // Sending wave w means that w - 1 waves have been held. The last one is credited when the raid
    // ends.
    if (raid_quest_active(world)) world.village.q_prog = w - 1;
    world.village.raid_wave = w + 1;
}

Colour palette_colour(WorldState& world) {
    const auto& c = FIREWORK_PALETTE[next_random_output(world) % FIREWORK_PALETTE.size()];
    return Colour{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
}

}  // namespace

// The kinds repeat every five creatures, shifted by one each wave. The sum is taken in 64 bits so
// that it cannot wrap.
uint8_t raid_creature_kind(uint32_t wave, uint32_t i) {
    switch ((uint64_t(i) + wave) % 5) {
        case 1: return CREATURE_CRAWLER;
        case 2: return wave == 1 ? CREATURE_HOLLOW : CREATURE_SKELETAL_ARCHER;
        // The last creature has i = 2w + 2, and its sum 3w + 2 leaves 4 only in waves 4, 9, 14 and
        // so on. In wave 4 that is i = 10: 14 mod 5 = 4, a brute.
        case 4: return (uint64_t(i) == 2 * uint64_t(wave) + 2 && wave >= 3) ? CREATURE_BRUTE : CREATURE_HOLLOW;
        default: return CREATURE_HOLLOW;
    }
}

// Worked out from the quest number at each call rather than fixed when the horn sounds.
uint32_t raid_wave_count(uint64_t quest) { return std::max<uint32_t>(3, village_quest(quest).goal); }

void start_raid(WorldState& world) {
    world.village.raid_wave = 1;
    world.village.raid_timer = RAID_START;
    show_toast(world, "The horn sounds. The Hollow are coming out of the trees!", 5.0f);
    queue_sound(world, SOUND_HORN, 0.9f);
}

void step_raid(WorldState& world, float dt) {
    VillageState& v = world.village;
    const uint32_t w = v.raid_wave;
    if (w == 0) return;
    if (any_creature_alive(world)) {
        // The countdown starts afresh while anything lives, so the full hold passes after the last
        // death. This also replaces the 3 s of the horn if a creature is still about.
        v.raid_timer = RAID_HOLD;
        return;
    }
    v.raid_timer -= dt;
    if (v.raid_timer > 0.0f) return;
    const uint32_t wave_count = raid_wave_count(v.quest);
    // One past the last wave means that the final wave has been sent and has died.
    if (w > wave_count) {
        v.raid_wave = 0;
        if (raid_quest_active(world)) v.q_prog = wave_count;
        show_toast(world, "Dadaziriv holds! Speak with the Elder.", 6.0f);
        queue_sound(world, SOUND_CHIME, 1.0f);
        return;
    }
    send_wave(world, w, wave_count);
}

void spawn_firework(WorldState& world, float x, float z) {
    // Drawn before the outdoor test, so both kinds of firework take their colour from the same
    // place in the random stream.
    const Colour colour = palette_colour(world);
    if (is_outdoor(world.map)) {
        VillageParticle rocket;
        rocket.x = x;
        rocket.y = 0.6f;
        rocket.z = z;
        rocket.vx = -0.7f + 1.4f * next_random_unit(world);
        rocket.vy = 8.0f + 1.5f * next_random_unit(world);
        rocket.vz = -0.7f + 1.4f * next_random_unit(world);
        // The life is the fuse: 0.95 to 1.15 s until the rocket bursts.
        rocket.life = rocket.max_life = 0.95f + 0.2f * next_random_unit(world);
        rocket.red = colour.r;
        rocket.green = colour.g;
        rocket.blue = colour.b;
        rocket.alpha = 1.0f;
        rocket.size = 0.14f;
        rocket.kind = 0;
        world.village.village_particles.push_back(rocket);
        return;
    }
    for (int i = 0; i < 36; ++i) {
        VillageParticle spark;
        const float angle = FULL_TURN * next_random_unit(world);
        // One sideways speed in a random direction and a varied upward one make a small fountain.
        spark.vx = 1.1f * std::cos(angle);
        spark.vy = 1.8f + 1.5f * next_random_unit(world);
        spark.vz = 1.1f * std::sin(angle);
        spark.life = spark.max_life = 0.6f + 0.5f * next_random_unit(world);
        spark.x = x;
        spark.y = 1.0f;
        spark.z = z;
        spark.red = colour.r;
        spark.green = colour.g;
        spark.blue = colour.b;
        spark.alpha = 1.0f;
        spark.size = 0.045f;
        spark.kind = 1;
        world.village.village_particles.push_back(spark);
    }
}

void step_village_particles(WorldState& world, float dt) {
    std::vector<VillageParticle>& list = world.village.village_particles;
    if (list.empty()) return;

    // Trails are appended after the pass, then the bursts. A rocket whose fuse
    // ran out stays where it burst (it is removed at the end of the step), so
    // the bursts are read from the rockets themselves: however many burst in
    // one step, nothing is noted aside and nothing is allocated for them.
    const size_t before = list.size();
    // Bounded by the old length, so trails added on the way are not aged or moved until the next
    // step.
    for (size_t i = 0; i < before; ++i) {
        VillageParticle& p = list[i];
        p.life -= dt;
        if (p.kind == 1) {
            // At 1/60 s this keeps about 0.977 of the speed. The factor turns negative for dt
            // above about 0.71 s, so steps have to stay short.
            const float drag = 1.0f - SPARK_DRAG * dt;
            p.vx *= drag;
            p.vy = (p.vy - SPARK_GRAVITY * dt) * drag;
            p.vz *= drag;
        } else {
            p.vy -= ROCKET_GRAVITY * dt;
            if (p.life <= 0.0f) continue;  // bursts below, from where it stands
            VillageParticle trail;
            trail.x = p.x;
            trail.y = p.y;
            trail.z = p.z;
            // A little scatter, plus a drift against the rocket's flight: climbing at 8, it leaves
            // specks sinking at about 0.64.
            trail.vx = -0.3f + 0.6f * next_random_unit(world) - 0.08f * p.vx;
            trail.vy = -0.3f + 0.6f * next_random_unit(world) - 0.08f * p.vy;
            trail.vz = -0.3f + 0.6f * next_random_unit(world) - 0.08f * p.vz;
            trail.life = trail.max_life = 0.45f;
            trail.red = 1.0f;
            trail.green = 0.824f;
            trail.blue = 0.549f;
            trail.alpha = 1.0f;
            trail.size = 0.05f;
            trail.kind = 1;
            // The list may grow and move; the rocket is read again through its index.
            list.push_back(trail);
        }
        VillageParticle& q = list[i];
        q.x += q.vx * dt;
        q.y += q.vy * dt;
        q.z += q.vz * dt;
    }

    for (size_t r = 0; r < before; ++r) {
        // Spent sparks also have no life left; the kind is what tells a rocket apart.
        if (list[r].kind != 0 || list[r].life > 0.0f) continue;
        // A copy, because the sparks pushed below may move the list and leave a reference
        // dangling.
        const VillageParticle burst = list[r];
        const float s = 4.5f + 1.5f * next_random_unit(world);
        for (uint32_t k = 0; k < BURST_SPARKS; ++k) {
            // u is the upward part of a unit direction and q the sideways part: u = 0.6 gives q =
            // 0.8. An even u with an even angle spreads the sparks evenly over a sphere. The max
            // keeps rounding from passing a negative number to the root.
            const float u = 2.0f * next_random_unit(world) - 1.0f;
            const float f = 0.85f + 0.15f * next_random_unit(world);
            const float w = next_random_unit(world);
            const float phi = FULL_TURN * next_random_unit(world);
            const float q = std::sqrt(std::max(0.0f, 1.0f - u * u));
            VillageParticle spark;
            spark.x = burst.x;
            spark.y = burst.y;
            spark.z = burst.z;
            spark.vx = f * s * q * std::cos(phi);
            spark.vy = u * s * f;
            spark.vz = f * s * q * std::sin(phi);
            spark.life = spark.max_life = 1.3f + 0.6f * w;
            // Every third spark, 27 of the 80, is halfway to white: a channel of 0.4 becomes 0.7.
            const bool pale = k % 3 == 0;
            spark.red = pale ? (burst.red + 1.0f) / 2.0f : burst.red;
            spark.green = pale ? (burst.green + 1.0f) / 2.0f : burst.green;
            spark.blue = pale ? (burst.blue + 1.0f) / 2.0f : burst.blue;
            spark.alpha = burst.alpha;
            spark.size = 0.16f;
            spark.kind = 1;
            list.push_back(spark);
        }
        VillageParticle flash;
        flash.x = burst.x;
        flash.y = burst.y;
        flash.z = burst.z;
        flash.life = flash.max_life = 0.2f;
        flash.red = 1.0f;
        flash.green = 0.98f;
        flash.blue = 0.902f;
        flash.alpha = 1.0f;
        flash.size = 4.5f;
        flash.kind = 1;
        list.push_back(flash);
        // Measured over the ground only; the height of the burst does not count.
        if (std::hypot(burst.x - world.player.player_pos.x, burst.z - world.player.player_pos.y) <= BURST_HEARD)
            queue_sound(world, SOUND_THUD, 0.35f);
    }

    // Runs after the bursts, since they are read from rockets whose life is already spent.
    // Anything that has sunk to the ground goes too, whatever life it has left.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const VillageParticle& p) { return p.life <= 0.0f || p.y <= 0.02f; }),
               list.end());
}
