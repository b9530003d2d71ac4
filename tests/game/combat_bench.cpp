// Prints what the combat steps cost a frame: the particle step at its limit
// of 1400, the projectile step with a volley in flight among a pack, the
// rings, the torch embers, and one hit on a creature and on the player.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "game/damage.h"
#include "game/particles.h"
#include "game/projectiles.h"
#include "tests/game/combat_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The result is a double, so fractions of a microsecond survive when thousands of short steps are
// summed.
double microseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

// The three frame loops refill their lists before reading the clock, so only the steps are timed.
// Each hall has a fixed seed. Nothing is held against a limit: the program prints its averages and
// returns 0.
int main() {
    const int frames = 2000;
    const float dt = 1.0f / 60.0f;
    double checksum = 0.0;  // keeps the work from being optimised away

    // Particles: topped up to the limit every frame.
    WorldState w = combat_hall(4);
    double particle_us = 0.0;
    for (int f = 0; f < frames; ++f) {
        // Asks for 100 more than the room left under PARTICLE_LIMIT: with a limit of 1400 and 1350
        // alive, that is 150.
        spawn_particles(w, 12.0f, 12.0f, static_cast<uint32_t>(PARTICLE_LIMIT + 100 - w.particles.size()),
                        colour_from_bytes(200, 90, 40), 5.0f, 1);
        const Clock::time_point start = Clock::now();
        step_particles(w.particles, dt);
        particle_us += microseconds_since(start);
        checksum += w.particles.size();
    }

    // Projectiles: 60 friendly bolts and 40 hostile arrows among 40 creatures.
    WorldState p = combat_hall(5);
    // Eight columns 2 apart and five rows 4 apart, all west of the rock at x = 30: i = 13 is
    // column 5, row 1, so (22, 9). Serials run from 1 to 40, so no two creatures share one.
    for (uint32_t i = 0; i < 40; ++i)
        p.creatures.push_back(test_creature(CREATURE_BRUTE, 12.0f + (i % 8) * 2.0f, 5.0f + (i / 8) * 4.0f, i + 1));
    double projectile_us = 0.0;
    for (int f = 0; f < frames; ++f) {
        // Full health before every step keeps damage from adding up over the 2000 frames.
        for (Creature& c : p.creatures) c.health = c.max_health;
        while (p.projectiles.size() < 100) {
            const float a = TAU * draw_random_unit(p.rng);
            // The choice goes by the list's size at that moment. Filling from empty, sizes 0 to 99
            // give 60 bolts and 40 arrows; a refill from 98 sees remainders 3 and 4 and adds two
            // arrows.
            if (p.projectiles.size() % 5 < 3) {
                spawn_soul_bolt(p, 10.0f, 15.0f, 12.0f * std::cos(a), 12.0f * std::sin(a), 1.0f);
            } else {
                Projectile arrow;
                arrow.x = 25.0f;
                arrow.y = 15.0f;
                arrow.vx = 9.0f * std::cos(a);
                arrow.vy = 9.0f * std::sin(a);
                arrow.radius = 0.15f;
                arrow.damage = 5.0f;
                arrow.life = 3.0f;
                p.projectiles.push_back(arrow);
            }
        }
        // Undoes the last frame's damage, death and invulnerability, so arrows meet the same
        // player every frame.
        p.player.dead = false;
        p.player.health = 100.0f;
        p.player.invuln_timer = 0.0f;
        // Emptied outside the timed span; otherwise what earlier frames left here would pile up
        // and weigh on later measurements.
        p.particles.clear();
        p.floating_texts.clear();
        p.sounds.clear();
        p.decals.clear();
        p.pending_blasts.clear();
        const Clock::time_point start = Clock::now();
        step_projectiles(p, dt);
        projectile_us += microseconds_since(start);
        checksum += p.projectiles.size();
    }

    // Rings and embers.
    WorldState r = combat_hall(6);
    r.map.torches = {Vec2{6.0f, 2.2f}, Vec2{20.0f, 2.2f}, Vec2{35.0f, 2.2f}};
    double ring_us = 0.0;
    // The refill to 64 is untimed. Its fifth argument grows with the list, from 0.50 for the first
    // ring to 1.13 for the 64th, so a fresh set is not uniform.
    for (int f = 0; f < frames; ++f) {
        while (r.rings.size() < 64) push_spell_effect(r, 10.0f, 10.0f, 3.0f, 0.5f + 0.01f * r.rings.size(), 9);
        const Clock::time_point start = Clock::now();
        age_effect_rings(r.rings, dt);
        remove_finished_rings(r.rings);
        spawn_torch_embers(r, dt);
        ring_us += microseconds_since(start);
        checksum += r.rings.size();
    }

    // One hit each.
    const int hits = 20000;
    Creature c = test_creature(CREATURE_SKELETON_KNIGHT, 5.0f, 5.0f, 1);
    // Faces against the (1, 0) passed to damage_creature below, for the hit that the printout
    // calls guarded.
    c.look = Vec2{-1.0f, 0.0f};
    std::vector<Particle> particles;
    std::vector<FloatingText> texts;
    // Room for more than the 23 particles the printout gives for a hit, so adding them does not
    // reallocate inside the timed loop.
    particles.reserve(40);
    uint64_t rng = seed_random_state(7);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < hits; ++i) {
        particles.clear();
        texts.clear();
        damage_creature(c, particles, texts, rng, 100.0f, 1.0f, 0.0f, 9.0f, 1);
        checksum += particles.size();
    }
    // One clock reading spans all 20000 hits, so the average also holds the loop's clearing and
    // checksum work.
    const double creature_hit_us = microseconds_since(start) / hits;
    WorldState h = combat_hall(8);
    start = Clock::now();
    for (int i = 0; i < hits; ++i) {
        // Health and invulnerability are reset before each hit, so one hit does not change the
        // conditions of the next.
        h.player.health = 100.0f;
        h.player.invuln_timer = 0.0f;
        h.particles.clear();
        h.decals.clear();
        h.sounds.clear();
        damage_player(h, 10.0f, 11.0f, 12.0f);
        checksum += h.player.health;
    }
    const double player_hit_us = microseconds_since(start) / hits;

    std::printf("step_particles: %.2f us a frame at %zu particles\n", particle_us / frames, PARTICLE_LIMIT);
    // The counts in these labels are plain text: change them together with the set-up above.
    std::printf("step_projectiles: %.2f us a frame (100 projectiles, 40 creatures)\n", projectile_us / frames);
    std::printf("rings and embers: %.2f us a frame (64 rings, 3 torches)\n", ring_us / frames);
    std::printf("damage_creature: %.3f us a hit (Knight, guarded, 23 particles)\n", creature_hit_us);
    std::printf("damage_player: %.3f us a hit (lands, 12 particles, a stain)\n", player_hit_us);
    std::printf("checksum: %.0f\n", checksum);
    return 0;
}
