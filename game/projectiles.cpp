#include "game/projectiles.h"

#include <algorithm>
#include <cmath>

#include "game/boons.h"
#include "game/damage.h"
#include "game/depth_map.h"
#include "game/particles.h"
#include "game/reliquaries.h"
#include "game/rng.h"
#include "game/world.h"

namespace {

constexpr float SOUL_BOLT_RADIUS = 0.2f;       // world units
constexpr float SOUL_BOLT_LIFE = 1.6f;         // seconds
constexpr int32_t PIERCING_GRIEF_PIERCE = 99;  // creatures a piercing bolt passes
constexpr float TRAIL_RATE = 40.0f;            // chances per second
constexpr float PROJECTILE_KNOCKBACK = 4.0f;   // push of a friendly hit
constexpr float CONTAINER_REACH = 0.35f;       // added to the projectile radius
constexpr float PLAYER_HIT_RADIUS = 0.26f;     // added to the projectile radius

bool projectile_is_finite(const Projectile& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.vx) && std::isfinite(p.vy) &&
           std::isfinite(p.radius) && std::isfinite(p.damage) && std::isfinite(p.life);
}

void add_wall_sparks(WorldState& world, const Projectile& p, float dt) {
    const float from_x = p.x - p.vx * dt;
    const float from_y = p.y - p.vy * dt;
    const Colour colour = p.friendly ? colour_from_bytes(140, 220, 255) : colour_from_bytes(255, 170, 90);
    for (int i = 0; i < 5; ++i) {
        const float theta = TAU * draw_random_unit(world.rng);
        const float speed = 0.5f + 2.5f * draw_random_unit(world.rng);
        Particle s;
        s.x = from_x;
        s.y = from_y;
        s.vx = std::cos(theta) * speed - p.vx * 0.1f;
        s.vy = std::sin(theta) * speed - p.vy * 0.1f;
        s.life = 0.3f;
        s.full_life = 0.3f;
        s.size = 0.06f;
        s.color = colour;
        s.drag = 4.0f;
        s.glow = 1;
        world.particles.push_back(s);
    }
}

void add_trail(WorldState& world, const Projectile& p, float dt) {
    const std::optional<Colour> colour = trail_colour(p.look);
    if (!colour) return;
    if (!(draw_random_unit(world.rng) < TRAIL_RATE * dt)) return;
    const float theta = TAU * draw_random_unit(world.rng);
    Particle t;
    t.x = p.x;
    t.y = p.y;
    t.vx = std::cos(theta) * 0.4f;
    t.vy = std::sin(theta) * 0.4f;
    t.life = 0.3f;
    t.full_life = 0.3f;
    t.size = p.radius * 0.5f;
    t.color = *colour;
    t.drag = 1.0f;
    t.glow = 1;
    world.particles.push_back(t);
}

void hit_creatures_and_containers(WorldState& world, Projectile& p) {
    const float speed = std::sqrt(p.vx * p.vx + p.vy * p.vy);
    const float dir_x = speed > 0.0f ? p.vx / speed : 1.0f;
    const float dir_y = speed > 0.0f ? p.vy / speed : 0.0f;
    for (Creature& c : world.creatures) {
        if (c.health <= 0.0f) continue;
        if (std::find(p.hit_serials.begin(), p.hit_serials.end(), c.serial) != p.hit_serials.end()) continue;
        const float dx = c.pos.x - p.x;
        const float dy = c.pos.y - p.y;
        if (!(std::sqrt(dx * dx + dy * dy) < c.radius + p.radius)) continue;
        damage_creature(c, world.particles, world.floating_texts, world.rng, p.damage, dir_x, dir_y,
                        PROJECTILE_KNOCKBACK, 0);
        world.sounds.push_back({SOUND_HIT, 0.5f});
        p.hit_serials.push_back(c.serial);
        p.pierce -= 1;
        if (p.pierce < 0) {
            p.dying = 1;
            break;
        }
    }
    for (size_t i = 0; i < world.objects.size(); ++i) {
        const LevelObject& o = world.objects[i];
        if (o.kind != OBJECT_CONTAINER || o.used != 0) continue;
        const float dx = o.x - p.x;
        const float dy = o.y - p.y;
        if (std::sqrt(dx * dx + dy * dy) < p.radius + CONTAINER_REACH) open_container(world, i);
    }
}

void hit_player(WorldState& world, Projectile& p) {
    const PlayerState& player = world.player;
    if (player.dead || player.invuln_timer > 0.0f) return;
    const float dx = player.player_pos.x - p.x;
    const float dy = player.player_pos.y - p.y;
    if (!(std::sqrt(dx * dx + dy * dy) < p.radius + PLAYER_HIT_RADIUS)) return;
    p.dying = 1;
    damage_player(world, p.damage, p.x - p.vx * 0.1f, p.y - p.vy * 0.1f);
}

}  // namespace

void spawn_soul_bolt(WorldState& world, float x, float y, float vx, float vy, float damage) {
    Projectile bolt;
    bolt.x = x;
    bolt.y = y;
    bolt.vx = vx;
    bolt.vy = vy;
    bolt.radius = SOUL_BOLT_RADIUS;
    bolt.damage = damage;
    bolt.life = SOUL_BOLT_LIFE;
    bolt.pierce = world.player.boons[BOON_PIERCING_GRIEF] > 0 ? PIERCING_GRIEF_PIERCE : 0;
    bolt.friendly = 1;
    bolt.look = LOOK_SOUL_BOLT;
    if (!projectile_is_finite(bolt)) return;
    world.projectiles.push_back(std::move(bolt));
}

void step_projectiles(WorldState& world, float dt) {
    // Projectiles made while the step runs land in the world's (now empty)
    // list and join the walked ones at the end.
    std::vector<Projectile> flying = std::move(world.projectiles);
    world.projectiles.clear();
    for (Projectile& p : flying) {
        if (p.dying) continue;
        p.life -= dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        if (!projectile_is_finite(p)) {
            p.dying = 1;
            continue;
        }
        if (p.life <= 0.0f) {
            p.dying = 1;
            continue;
        }
        if (cell_blocks_sight(world.map, p.x, p.y)) {
            p.dying = 1;
            add_wall_sparks(world, p, dt);
            continue;
        }
        add_trail(world, p, dt);
        if (p.friendly)
            hit_creatures_and_containers(world, p);
        else
            hit_player(world, p);
    }
    std::erase_if(flying, [](const Projectile& p) { return p.dying != 0; });
    for (Projectile& fresh : world.projectiles) flying.push_back(std::move(fresh));
    world.projectiles = std::move(flying);
}
