#include "tests/game/combat_worlds.h"

#include <cmath>
#include <cstring>

#include "game/population.h"
#include "game/rng.h"

WorldState open_room_world(int32_t w, int32_t h, Vec2 player, uint64_t seed) {
    WorldState world;
    world.rng = seed_random_state(seed);
    world.map = new_map_grid(1);
    world.map.width = static_cast<uint64_t>(w);
    world.map.height = static_cast<uint64_t>(h);
    world.map.place = PlaceKind::Rooms;
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) world.map.floor[cell_index(x, y)] = 1;
    world.map.rooms = {Room{1, 1, w - 2, h - 2}};
    world.map.exit_room = 0;
    world.map.start = player;
    world.map.exit = Vec2{static_cast<float>(w) * 0.5f, 2.5f};
    world.depth = 1;
    world.exit_open = 1;
    world.player.player_pos = player;
    world.player.smooth_pos = player;
    world.fov_pos = player;
    build_distance_field(world.map, player.x, player.y);
    update_field_of_view(world.map, player.x, player.y);
    return world;
}

void fill_rock(WorldState& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) world.map.floor[cell_index(x, y)] = 0;
}

Creature& add_creature(WorldState& world, uint8_t kind, Vec2 at, bool alert) {
    spawn_creature(world, kind, at.x, at.y, false);
    Creature& c = world.creatures.back();
    if (alert) {
        c.alerted = 1;
        c.state = CREATURE_CHASE;
        c.cooldown = 0.0f;
        c.special_cooldown = 0.0f;
    }
    return c;
}

namespace {

struct Hash {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void f(float v) { bytes(&v, sizeof v); }
    void u(uint64_t v) { bytes(&v, sizeof v); }
    void v2(Vec2 v) {
        f(v.x);
        f(v.y);
    }
    void colour(const Colour& c) {
        f(c.r);
        f(c.g);
        f(c.b);
        f(c.a);
    }
};

void hash_creature(Hash& h, const Creature& c) {
    h.v2(c.pos);
    h.v2(c.knock);
    h.v2(c.aim);
    h.v2(c.look);
    h.v2(c.walk_vel);
    h.u(c.serial);
    for (float v : {c.health, c.max_health, c.state_timer, c.cooldown, c.special_cooldown, c.hurt, c.burn, c.clock,
                    c.pattern, c.spin, c.walk_phase, c.walk_blend, c.windup_pose, c.lunge_pose, c.state_time})
        h.f(v);
    h.u(static_cast<uint64_t>(c.count));
    h.u(c.souls);
    for (uint8_t b : {c.state, c.variant, c.kind, c.alerted, c.elite, c.hit_done, c.enraged}) h.u(b);
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

uint64_t world_checksum(const WorldState& world) {
    Hash h;
    const PlayerState& p = world.player;
    h.v2(p.player_pos);
    h.v2(p.knock_vel);
    for (float v : {p.health, p.stamina, p.focus, p.yaw, p.jump_height, p.invuln_timer, p.camera_fx[0],
                    p.camera_fx[1], p.camera_fx[2]})
        h.f(v);
    h.u(p.souls);
    h.u(p.bulbs);
    h.u(world.rng);
    h.u(world.kills);
    h.f(world.shake);
    h.f(world.hitstop);
    h.f(world.clock);
    h.u(world.action);
    for (const Creature& c : world.creatures) hash_creature(h, c);
    for (const Corpse& c : world.corpses) {
        hash_creature(h, c.body);
        h.f(c.clock);
    }
    for (const Projectile& q : world.projectiles) {
        for (float v : {q.x, q.y, q.vx, q.vy, q.radius, q.damage, q.life}) h.f(v);
        h.u(static_cast<uint64_t>(q.pierce));
        h.u(q.friendly);
        h.u(q.look);
        for (uint32_t s : q.hit_serials) h.u(s);
    }
    for (const Particle& q : world.particles) {
        for (float v : {q.x, q.y, q.vx, q.vy, q.life, q.size}) h.f(v);
        h.colour(q.color);
    }
    for (const GroundDecal& d : world.decals) {
        h.f(d.x);
        h.f(d.y);
        h.f(d.size);
    }
    for (const FloatingText& t : world.floating_texts) {
        h.bytes(t.text.data(), t.text.size());
        h.f(t.x);
        h.f(t.y);
        h.f(t.life);
    }
    for (const LootDrop& d : world.loot) {
        for (float v : {d.x, d.y, d.vx, d.vy, d.age}) h.f(v);
        h.u(d.amount);
    }
    for (const SlamZone& z : world.slam_zones)
        for (float v : {z.x, z.y, z.radius, z.elapsed, z.delay, z.damage}) h.f(v);
    for (const EffectRing& r : world.rings)
        for (float v : {r.x, r.y, r.start_radius, r.end_radius, r.age, r.duration}) h.f(v);
    return h.h;
}

bool world_has_nan(const WorldState& world) {
    const PlayerState& p = world.player;
    if (!finite(p.player_pos) || !finite(p.knock_vel) || !std::isfinite(p.health) || !std::isfinite(p.stamina))
        return true;
    for (const Creature& c : world.creatures) {
        if (!finite(c.pos) || !finite(c.knock) || !finite(c.aim) || !finite(c.look) || !finite(c.walk_vel)) return true;
        for (float v : {c.health, c.state_timer, c.cooldown, c.special_cooldown, c.clock, c.pattern, c.spin,
                        c.walk_phase, c.walk_blend, c.windup_pose, c.lunge_pose, c.state_time})
            if (!std::isfinite(v)) return true;
    }
    for (const Projectile& q : world.projectiles)
        for (float v : {q.x, q.y, q.vx, q.vy, q.life}) if (!std::isfinite(v)) return true;
    for (const Particle& q : world.particles)
        for (float v : {q.x, q.y, q.vx, q.vy, q.life}) if (!std::isfinite(v)) return true;
    for (const LootDrop& d : world.loot)
        for (float v : {d.x, d.y, d.vx, d.vy, d.age}) if (!std::isfinite(v)) return true;
    for (const Corpse& c : world.corpses) if (!finite(c.body.pos)) return true;
    for (const SlamZone& z : world.slam_zones) if (!std::isfinite(z.x) || !std::isfinite(z.y)) return true;
    for (const EffectRing& r : world.rings) if (!std::isfinite(r.x) || !std::isfinite(r.age)) return true;
    return false;
}
