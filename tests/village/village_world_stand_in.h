// The rest of the world update, cut down to what a village left running for
// a long time needs around its tick: floating texts and particles age and
// go, arrows fly and hurt creatures, creatures walk at the player, who cuts
// down those beside them, the dead are removed, and the sound queue is
// emptied as the game loop would.
#pragma once
#include <algorithm>
#include <cmath>

#include "game/world.h"

inline void step_world_stand_in(WorldState& world, float dt) {
    for (FloatingText& t : world.floating_texts) t.life -= dt;
    world.floating_texts.erase(std::remove_if(world.floating_texts.begin(), world.floating_texts.end(),
                                              [](const FloatingText& t) { return t.life <= 0.0f; }),
                               world.floating_texts.end());
    for (Particle& p : world.particles) {
        p.life -= dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    }
    world.particles.erase(std::remove_if(world.particles.begin(), world.particles.end(),
                                         [](const Particle& p) { return p.life <= 0.0f; }),
                          world.particles.end());
    if (world.particles.size() > PARTICLE_LIMIT)
        world.particles.erase(world.particles.begin(),
                              world.particles.begin() + long(world.particles.size() - PARTICLE_LIMIT));

    for (Projectile& a : world.projectiles) {
        a.life -= dt;
        a.x += a.vx * dt;
        a.y += a.vy * dt;
        if (cell_blocks_sight(world.map, a.x, a.y)) a.dying = 1;
        for (Creature& c : world.creatures) {
            if (a.dying || c.health <= 0.0f) continue;
            if (std::hypot(c.pos.x - a.x, c.pos.y - a.y) < c.radius + a.radius) {
                c.health -= a.damage;
                a.dying = 1;
            }
        }
    }
    world.projectiles.erase(std::remove_if(world.projectiles.begin(), world.projectiles.end(),
                                           [](const Projectile& a) { return a.dying || a.life <= 0.0f; }),
                            world.projectiles.end());

    world.field_timer -= dt;
    if (world.field_timer <= 0.0f) {  // the creatures' guide follows the player
        world.field_timer = 0.5f;
        build_distance_field(world.map, world.player.player_pos.x, world.player.player_pos.y);
    }
    for (Creature& c : world.creatures) {
        if (std::hypot(c.pos.x - world.player.player_pos.x, c.pos.y - world.player.player_pos.y) < 1.2f) {
            c.health -= 25.0f * dt;  // the player's blade
            continue;
        }
        const Vec2 dir = chase_direction(world, c);
        const float nx = c.pos.x + dir.x * c.speed * dt, ny = c.pos.y + dir.y * c.speed * dt;
        if (circle_is_free(world.map, nx, ny, c.radius * 0.5f)) c.pos = {nx, ny};
    }
    world.creatures.erase(std::remove_if(world.creatures.begin(), world.creatures.end(),
                                         [](const Creature& c) { return c.health <= 0.0f; }),
                          world.creatures.end());
    world.sounds.clear();
}
