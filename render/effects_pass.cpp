// Projectiles, decals, telegraphs, effect rings, loot, the wisp and particles.
#include "render/effects_pass.h"

#include <algorithm>
#include <cmath>

#include "game/terrain.h"
#include "game/world.h"
#include "mesh/primitives.h"
#include "models/item_models.h"

namespace {

// Builds the frame's passing effects from the world's lists, nearly all as camera-facing sprites
// and flat rings in the glow batch; only arrows go into the opaque one. draw_effects_pass runs the
// seven steps in turn, and each reads the world without changing it. Positions are 2D map points,
// so each step looks up the ground height there and adds its own lift. The small functions near
// the end turn ages and remaining lives into the radii, sizes and alphas that the steps draw with.
constexpr float PROJECTILE_LIFT = 0.72f;  // world units above the ground
// The flat layers are stacked by height so that no two kinds share a plane: decals at 0.012,
// telegraphs from 0.02 to 0.03, rings at 0.05 and sigils at 0.065. A new layer needs a height of
// its own.
constexpr float DECAL_LIFT = 0.012f;
constexpr float RING_LIFT = 0.05f;
constexpr float SIGIL_LIFT = 0.065f;
constexpr uint8_t NO_SPELL = 0xFF;
constexpr float WISP_RADIUS = 0.9f;       // world units around the player

// The sprite colours of a bolt: halo, trail, core.
struct BoltLook {
    Colour halo, trail, core;
};
constexpr BoltLook BOLT_LOOKS[4] = {
    {{1, 0.431373f, 0.117647f, 0.5f}, {1, 0.431373f, 0.117647f, 0.3f}, {1, 0.862745f, 0.588235f, 1}},        // 1
    {{0.352941f, 0.705882f, 1, 0.55f}, {0.352941f, 0.705882f, 1, 0.3f}, {0.921569f, 0.980392f, 1, 1}},      // 2 souls
    {{0.627451f, 0.27451f, 1, 0.55f}, {0.627451f, 0.27451f, 1, 0.3f}, {0.941176f, 0.823529f, 1, 1}},        // 4
    {{1, 0.862745f, 0.509804f, 0.45f}, {1, 0.862745f, 0.509804f, 0.3f}, {0.980392f, 0.941176f, 0.784314f, 1}},  // 5+
};

// Every value gets a row: 0 shares the first with 1, and 3 falls through to the last with 5 and
// up. Arrows and blade waves are handled before this is called.
const BoltLook& bolt_look(uint8_t look) {
    if (look <= 1) return BOLT_LOOKS[0];
    if (look == 2) return BOLT_LOOKS[1];
    if (look == 4) return BOLT_LOOKS[2];
    return BOLT_LOOKS[3];
}

// Loot colours: outer glow and core.
struct LootLook {
    Colour glow, core;
};
constexpr LootLook RELIQUARY_SOULS{{0.666667f, 1, 0.235294f, 0.45f}, {0.901961f, 1, 0.666667f, 1}};
constexpr LootLook ORDINARY_LOOT{{0.862745f, 0.470588f, 1, 0.3f}, {0.862745f, 0.972549f, 1, 1}};
constexpr LootLook LARGE_LOOT{{0.431373f, 1, 0.54902f, 0.3f}, {0.745098f, 1, 0.784314f, 1}};

// False for a NaN position too, so callers that test this first skip such an item before asking
// for its ground height.
bool within(const CreaturePassView& view, float x, float z) {
    return std::hypot(x - view.eye.x, z - view.eye.z) < view.reach;
}

void draw_projectiles(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow) {
    for (const Projectile& pr : world.projectiles) {
        if (!within(view, pr.x, pr.y)) continue;
        const Vec3 q{pr.x, ground_height(world.map, pr.x, pr.y) + PROJECTILE_LIFT, pr.y};
        // The direction has no vertical part, so arrows lie level and trails sit at the height of
        // the projectile.
        const Vec3 d = normalize_or_zero(Vec3{pr.vx, 0.0f, pr.vy});
        if (pr.look == LOOK_ARROW) {
            // The third axis is d turned a quarter about the vertical, which keeps the box square
            // to its heading: d of (1, 0, 0) gives (0, 0, 1).
            add_rounded_box(opaque, q, 0.28f * d, Vec3{0, 0.012f, 0}, 0.012f * Vec3{-d.z, 0, d.x},
                            Colour{0.862745f, 0.823529f, 0.705882f, 1}, 0.8f, 0.5f);
        } else if (pr.look == LOOK_BLADE_WAVE) {
            // Three sprites fall back along the path at 0, 0.25 and 0.5 units, shrinking from 0.7
            // to 0.55 to 0.4 while alpha drops from 0.4 to 0.2.
            for (int k = 0; k < 3; ++k)
                add_billboard(glow, q - 0.25f * float(k) * d, 0.7f - 0.15f * float(k),
                              Colour{0.588235f, 0.862745f, 1, 0.4f - 0.1f * float(k)}, view.right, view.up, false);
        } else {
            const BoltLook& look = bolt_look(pr.look);
            const float r = pr.radius;
            add_billboard(glow, q, 2.6f * r, look.halo, view.right, view.up, false);
            // The sprites scale with the radius but the trail's setback does not: radius 0.1 gives
            // a trail of size 0.18, still 0.2 behind.
            add_billboard(glow, q - 0.2f * d, 1.8f * r, look.trail, view.right, view.up, false);
            add_billboard(glow, q, 0.9f * r, look.core, view.right, view.up, false);
        }
    }
}

void draw_decals(const WorldState& world, const CreaturePassView& view, MeshBatch& glow) {
    for (const GroundDecal& d : world.decals) {
        if (!within(view, d.x, d.y)) continue;
        // An inner radius of 0 makes the ring a filled disc.
        add_ring(glow, Vec3{d.x, ground_height(world.map, d.x, d.y) + DECAL_LIFT, d.y}, 0.0f, d.size,
                 Colour{d.color.r, d.color.g, d.color.b, 0.6f}, 8);
    }
}

// Takes no view, so slam zones are drawn at any distance.
void draw_telegraphs(const WorldState& world, MeshBatch& glow) {
    for (const SlamZone& z : world.slam_zones) {
        const float p = telegraph_fill(z.elapsed, z.delay);
        const float g = ground_height(world.map, z.x, z.y);
        const float r = z.radius;
        add_ring(glow, Vec3{z.x, g + 0.02f, z.y}, 0.0f, r, Colour{0.862745f, 0.117647f, 0.0784314f, 0.16f + 0.1f * p},
                 26);
        // This disc grows from the centre and meets the rim when the delay has run out: halfway
        // through, it covers half the radius and the base disc's alpha is 0.21.
        add_ring(glow, Vec3{z.x, g + 0.025f, z.y}, 0.0f, p * r, Colour{1, 0.27451f, 0.117647f, 0.3f}, 26);
        add_ring(glow, Vec3{z.x, g + 0.03f, z.y}, r - 0.07f, r, Colour{1, 0.352941f, 0.196078f, 0.9f}, 26);
    }
}

void draw_rings(const WorldState& world, const CreaturePassView& view, MeshBatch& glow) {
    for (const EffectRing& ring : world.rings) {
        // A ring of no duration has no age fraction: it is not drawn.
        if (!(ring.duration > 0.0f)) continue;
        const float p = ring.age / ring.duration, q = 1.0f - p;
        const float rho = effect_ring_radius(ring.start_radius, ring.end_radius, ring.age, ring.duration);
        const float g = ground_height(world.map, ring.x, ring.y);
        // The band thins from 0.19 to 0.03 units as the ring ages and fades. The max keeps the
        // inner edge from going negative while the radius is still smaller than the band.
        add_ring(glow, Vec3{ring.x, g + RING_LIFT, ring.y}, std::max(0.0f, rho - 0.16f * q - 0.03f), rho,
                 Colour{ring.color.r, ring.color.g, ring.color.b, 0.8f * q}, 28);
        // Only the sigil is held to the reach; the ring itself is drawn at any distance. At 0.76
        // of the ring's radius the sigil grows with it.
        if (ring.style != NO_SPELL && within(view, ring.x, ring.y))
            draw_spell_sigil(glow, Vec3{ring.x, g + SIGIL_LIFT, ring.y}, Vec3{1, 0, 0}, Vec3{0, 0, 1}, ring.style,
                             0.76f * rho, 0.55f * p, 0.75f * q);
    }
}

void draw_loot(const WorldState& world, const CreaturePassView& view, MeshBatch& glow) {
    const float t = view.time;
    for (const LootDrop& d : world.loot) {
        if (!within(view, d.x, d.y)) continue;
        // The drop's x shifts the phase, so drops at different x bob out of step, between 0.39 and
        // 0.51 above the ground.
        const Vec3 q{d.x, ground_height(world.map, d.x, d.y) + 0.45f + 0.06f * std::sin(5.0f * t + 3.0f * d.x), d.y};
        // The flag is tested first, so it overrides the colours of a health drop.
        const LootLook& look = d.bulb_flag ? RELIQUARY_SOULS : d.kind == LOOT_HEALTH ? LARGE_LOOT : ORDINARY_LOOT;
        add_billboard(glow, q, 0.16f, look.glow, view.right, view.up, false);
        add_billboard(glow, q, 0.045f, look.core, view.right, view.up, false);
    }
}

void draw_wisp(const WorldState& world, const CreaturePassView& view, MeshBatch& glow) {
    const float a = wisp_strength(world.player.wisp_time);
    if (!(a > 0.0f)) return;
    const float t = view.time;
    // One turn takes about 2.9 s. The ground is read under the wisp, not under the player, so it
    // follows slopes as it circles.
    const float x = world.player.player_pos.x + WISP_RADIUS * std::cos(2.2f * t);
    const float z = world.player.player_pos.y + WISP_RADIUS * std::sin(2.2f * t);
    const Vec3 w{x, ground_height(world.map, x, z) + 1.35f + 0.08f * std::sin(3.0f * t), z};
    add_billboard(glow, w, 0.42f, Colour{1, 0.862745f, 0.470588f, 0.22f * a}, view.right, view.up, false);
    add_billboard(glow, w, 0.16f, Colour{1, 0.941176f, 0.666667f, 0.8f * a}, view.right, view.up, false);
    add_billboard(glow, w, 0.06f, Colour{1, 1, 0.941176f, a}, view.right, view.up, false);
}

void draw_particles(const WorldState& world, const CreaturePassView& view, MeshBatch& glow) {
    uint32_t n = 0;
    for (const Particle& pt : world.particles) {
        // Skipped particles are counted as well, so culling one does not change the random value
        // of those after it.
        const uint32_t index = n++;
        if (!(pt.full_life > 0.0f)) continue;  // no life to fade over
        if (!within(view, pt.x, pt.y)) continue;
        const float p = particle_fraction(pt.life, pt.full_life);
        const ParticleSprite s = particle_sprite(p, particle_random(index), pt.size, pt.color.a, pt.glow != 0);
        add_billboard(glow, Vec3{pt.x, ground_height(world.map, pt.x, pt.y) + s.lift, pt.y}, s.half_size,
                      Colour{pt.color.r, pt.color.g, pt.color.b, s.alpha}, view.right, view.up, false);
    }
}

}  // namespace

// The multiply wraps modulo 2^32. Low bits of a product depend only on low bits of its factors, so
// the first result folds the upper half down onto them; the second is the raw product.
EffectHash effect_hash_of(uint32_t key, uint32_t stream) {
    const uint32_t a = key ^ stream;
    const uint32_t b = a ^ (a >> 13);
    const uint32_t m = b * 0x4BF19F61u;
    return {m ^ (m >> 16), m};
}

// Gives hundredths from 0 to 0.99; 1 is never reached.
float particle_random(uint32_t n) { return float(effect_hash(effect_key(n), PARTICLE_STREAM) % 100u) / 100.0f; }

// Fast at first and slowing towards the end: from 0 to 2, half the duration already gives 1.5. Age
// is expected within the duration, since beyond it the square grows again and the radius turns
// back.
float effect_ring_radius(float start, float end, float age, float duration) {
    if (!(duration > 0.0f)) return end;
    const float q = 1.0f - age / duration;
    return start + (end - start) * (1.0f - q * q);
}

// A zone without a delay counts as already full, which also avoids dividing by zero.
float telegraph_fill(float elapsed, float duration) {
    if (!(duration > 0.0f)) return 1.0f;
    return std::clamp(elapsed / duration, 0.0f, 1.0f);
}

float particle_fraction(float life, float full_life) {
    if (!(full_life > 0.0f)) return 0.0f;
    const float p = life / full_life;
    // NaN is caught before the clamp, which would let it through.
    return std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f);
}

// p is the share of life left, so sizes halve from 1.2 to 0.6 of their base as it runs out. With
// random 0.5 a glowing particle rises from 0.7 to 1.1, while a plain one drops from 0.63 to 0.03.
// The glowing kind ignores the given alpha and fades to nothing; the plain kind still has 40% of
// its alpha at the end.
ParticleSprite particle_sprite(float p, float random, float size, float alpha, bool glow) {
    if (glow) return {0.35f + 0.7f * random + 0.4f * (1.0f - p), 1.3f * size * (0.6f + 0.6f * p), p};
    return {0.03f + p * p * (0.2f + 0.8f * random), size * (0.6f + 0.6f * p), alpha * (0.4f + 0.6f * p)};
}

// A time running down from 3 stays at full strength until 1, then fades in step with it: 0.4 gives
// 0.4. Zero, negative and NaN times give 0, which draw_wisp takes as no wisp.
float wisp_strength(float wisp_time) { return wisp_time > 0.0f ? std::min(wisp_time, 1.0f) : 0.0f; }

void draw_effects_pass(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow) {
    draw_projectiles(world, view, opaque, glow);
    draw_decals(world, view, glow);
    draw_telegraphs(world, glow);
    draw_rings(world, view, glow);
    draw_loot(world, view, glow);
    draw_wisp(world, view, glow);
    draw_particles(world, view, glow);
}
