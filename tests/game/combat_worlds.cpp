/*
 * Builds small repeatable worlds for tests and boils a whole world down to one hash or one name. A
 * test starts from open_room_world, shapes the result with fill_rock and add_creature, steps it
 * with the game code, and then reads it through world_checksum or non_finite_in. The two readers
 * change nothing and share no state; each walks the world with a small collector of its own. Their
 * fields are listed by hand, so a new field or list of the world counts only once it is added
 * there.
 */
#include "tests/game/combat_worlds.h"

#include <cmath>
#include <cstring>

#include "game/population.h"
#include "game/rng.h"

// The same arguments and seed give the same starting world. For w = 30 and h = 20 the floor covers
// x 1 to 28 and y 1 to 18, and the outermost cells keep what new_map_grid gave them.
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
    // Centred across the width near the low-y edge: (15, 2.5) for a world 30 wide.
    world.map.exit = Vec2{static_cast<float>(w) * 0.5f, 2.5f};
    world.depth = 1;
    world.exit_open = 1;
    // The three positions start equal, and fov_pos names the spot from which the field of view is
    // computed below.
    world.player.player_pos = player;
    world.player.smooth_pos = player;
    world.fov_pos = player;
    // Both calls take the map as input, so they come after its size and floor are set.
    build_distance_field(world.map, player.x, player.y);
    update_field_of_view(world.map, player.x, player.y);
    return world;
}

// Both ends are included, so x0 = x1 = 16 fills one column, and a reversed rectangle changes
// nothing. The caller keeps the cells inside the grid. Only the floor changes: the distance field
// and view from open_room_world stay until they are rebuilt.
void fill_rock(WorldState& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) world.map.floor[cell_index(x, y)] = 0;
}

// Adding another creature may move the list's storage, so after a second call reach the first one
// through world.creatures again.
Creature& add_creature(WorldState& world, uint8_t kind, Vec2 at, bool alert) {
    spawn_creature(world, kind, at.x, at.y, false);
    // Relies on spawn_creature having put the new creature at the end of the list.
    Creature& c = world.creatures.back();
    // Zero cooldowns let an attack begin on the first step. Without alert, the creature keeps the
    // state spawn_creature gave it.
    if (alert) {
        c.alerted = 1;
        c.state = CREATURE_CHASE;
        c.cooldown = 0.0f;
        c.special_cooldown = 0.0f;
    }
    return c;
}

namespace {

// Runs bytes through the FNV-1a steps: xor a byte in, then multiply, wrapping at 64 bits. The
// order of the calls is part of the result, so moving a field changes the checksum.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the bit pattern, not the value: 0.0 and -0.0 compare equal but feed different bytes,
    // so the smallest drift between two runs is fed in.
    void f(float v) { bytes(&v, sizeof v); }
    // Widening to eight bytes first makes a one-byte 1 and a four-byte 1 feed the same bytes.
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

// Goes field by field, because padding bytes in the struct could differ between equal creatures.
// Radius, speed and damage take no part.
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

}  // namespace

// Meant for comparing worlds within one build, since adding or reordering fields shifts the
// result. List order counts, and an empty list feeds nothing, as no lengths are hashed.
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
    // With the random state included, one extra or missing draw shows up even before it has moved
    // anything.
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
        // Tells apart two otherwise equal projectiles that have struck different creatures.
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

namespace {

// Collects the name of the first number that is not finite.
struct FiniteCheck {
    // Empty means nothing found yet, so the names passed in must not be empty.
    std::string first;
    void f(const char* what, float v) {
        // NaN and both infinities fail isfinite. Later finds are ignored, so the earliest one in
        // walking order is kept.
        if (first.empty() && !std::isfinite(v)) first = what;
    }
    void v2(const char* what, Vec2 v) {
        f(what, v.x);
        f(what, v.y);
    }
    void colour(const char* what, const Colour& c) {
        for (float v : {c.r, c.g, c.b, c.a}) f(what, v);
    }
    void creature(const char* what, const Creature& c) {
        for (Vec2 v : {c.pos, c.knock, c.aim, c.look, c.walk_vel}) v2(what, v);
        for (float v : {c.health, c.max_health, c.radius, c.speed, c.damage, c.state_timer, c.cooldown,
                         c.special_cooldown, c.hurt, c.burn, c.clock, c.pattern, c.spin, c.walk_phase, c.walk_blend,
                         c.windup_pose, c.lunge_pose, c.state_time})
            f(what, v);
    }
};

}  // namespace

// Walks everything even after a find. The answer names a group, not a field or index: with a NaN
// in both a creature's health and a ring's age it is "creature", because creatures are visited
// first.
std::string non_finite_in(const WorldState& world) {
    FiniteCheck k;
    const PlayerState& p = world.player;
    for (Vec2 v : {p.player_pos, p.smooth_pos, p.knock_vel, p.roll_dir, p.slide_vel, p.move_vel, p.cast_origin,
                   p.cast_dir, p.cast_target})
        k.v2("player vector", v);
    for (float v : {p.stride, p.yaw, p.pitch, p.facing, p.jump_height, p.jump_speed, p.landing_dip, p.crouch_amount,
                    p.slide_timer, p.roll_timer, p.camera_fx[0], p.camera_fx[1], p.camera_fx[2], p.health,
                    p.max_health, p.health_shown, p.stamina, p.max_stamina, p.stamina_delay, p.focus, p.invuln_timer,
                    p.death_timer, p.swing_timer, p.guard_ease, p.spell_cooldown})
        k.f("player number", v);
    for (float v : {world.shake, world.hitstop, world.clock, world.run_time, world.victory_timer, world.field_timer})
        k.f("world timer", v);
    k.v2("fov_pos", world.fov_pos);
    for (const Creature& c : world.creatures) k.creature("creature", c);
    for (const Corpse& c : world.corpses) {
        k.creature("corpse", c.body);
        k.f("corpse clock", c.clock);
    }
    for (const Projectile& q : world.projectiles)
        for (float v : {q.x, q.y, q.vx, q.vy, q.radius, q.damage, q.life}) k.f("projectile", v);
    for (const Particle& q : world.particles) {
        for (float v : {q.x, q.y, q.vx, q.vy, q.life, q.full_life, q.size, q.drag}) k.f("particle", v);
        k.colour("particle colour", q.color);
    }
    for (const GroundDecal& d : world.decals) {
        for (float v : {d.x, d.y, d.size}) k.f("decal", v);
        k.colour("decal colour", d.color);
    }
    for (const FloatingText& t : world.floating_texts)
        for (float v : {t.x, t.y, t.life}) k.f("floating text", v);
    for (const LootDrop& d : world.loot)
        for (float v : {d.x, d.y, d.vx, d.vy, d.age}) k.f("loot", v);
    // Level objects and pending blasts are checked here although world_checksum does not visit
    // them.
    for (const LevelObject& o : world.objects)
        for (float v : {o.x, o.y}) k.f("object", v);
    for (const SlamZone& z : world.slam_zones)
        for (float v : {z.x, z.y, z.radius, z.elapsed, z.delay, z.damage}) k.f("slam zone", v);
    for (const PendingBlast& b : world.pending_blasts)
        for (float v : {b.x, b.y, b.radius, b.damage}) k.f("pending blast", v);
    for (const EffectRing& r : world.rings) {
        for (float v : {r.x, r.y, r.start_radius, r.end_radius, r.age, r.duration}) k.f("ring", v);
        k.colour("ring colour", r.color);
    }
    return k.first;
}
