// The creature and corpse steps of the frame, and the flames.
#include "render/creature_pass.h"

#include <algorithm>
#include <cmath>

#include "game/world.h"
#include "mesh/primitives.h"
#include "models/creature_frame.h"
#include "models/creature_stand_in.h"
#include "render/detail_distances.h"

namespace {

constexpr float CREATURE_CULL_RADIUS = 3.0f;       // world units, around the ground point
constexpr float CULL_LIFT = 1.0f;         // world units
constexpr float BURNING_LIGHT = 0.5f;     // added to the light of a burning creature
constexpr float IDLE_BOB = 0.012f;        // world units
constexpr float CREATURE_FLAME_SCALE = 0.14f;
constexpr float BAR_LIFT = 0.28f;         // above the model's height
constexpr float WARNING_LIFT = 0.3f;      // above the model's height
constexpr float CORPSE_FALL_TIME = 0.55f; // seconds
constexpr float CORPSE_SINK_START = 1.4f; // seconds
constexpr float CORPSE_SINK_TIME = 0.8f;  // seconds
constexpr float CORPSE_SINK_DEPTH = 0.5f; // world units

bool is_boss(uint8_t kind) { return kind == CREATURE_BELL_WARDEN || kind == CREATURE_HOLLOW_KING; }

bool bobs(uint8_t kind) {
    return kind != CREATURE_WRAITH && kind != CREATURE_HOLLOW_KING && kind != CREATURE_SPIRIT_WOLF;
}

// Map positions are 2D, so the y of p is the world's z. Height plays no part, and the eye's own
// altitude does not shorten the reach.
float xz_distance(Vec3 eye, Vec2 p) { return std::hypot(p.x - eye.x, p.y - eye.z); }

// The distance and view tests; `ground` is filled only for a creature that passes.
bool in_view(const WorldState& world, const CreaturePassView& view, const Creature& c, float& distance, float& ground) {
    distance = xz_distance(view.eye, c.pos);
    // Written as a negated less-than so that a NaN distance is rejected as well.
    if (!(distance < view.reach)) return false;
    ground = ground_height(world.map, c.pos.x, c.pos.y);
    // Bosses are held to the reach alone, and so is every creature when the view has no planes;
    // this test must come before planes is dereferenced.
    if (is_boss(c.kind) || !view.planes) return true;
    // Centred one unit up with radius 3, the sphere covers from 2 units below the ground to 4
    // above it.
    return sphere_in_frustum(Vec3{c.pos.x, ground + CULL_LIFT, c.pos.y}, CREATURE_CULL_RADIUS, *view.planes);
}

// Deep in the fog a creature that is not a boss is drawn as its stand-in:
// where the fog at its own depth along the view, and at its top, hides
// enough of it.
bool stands_in(const CreaturePassView& view, const Creature& c, float distance, float ground) {
    if (!(distance > view.stand_in_beyond) || is_boss(c.kind) || !(view.fog_density > 0.0f)) return false;
    const float height = creature_stand_in(c.kind, c.elite != 0).height;
    const Vec3 middle{c.pos.x, ground + 0.5f * height, c.pos.y};
    // The depth runs along the camera's forward axis, so a creature off to the side counts as less
    // fogged than its distance suggests: 40 units away at 60° from forward gives a depth of 20. At
    // density 0.05, a top two units or more above the eye's ground needs a depth of about 38 to
    // pass.
    return fogged_for_stand_in(view.fog_density, dot(middle - view.eye, view.forward), ground + height - view.eye_ground);
}

// The batch a stand-in's model is built into for its glows.
MeshBatch& scratch_of(const CreaturePassView& view, MeshBatch& own) { return view.scratch ? *view.scratch : own; }

}  // namespace

// A negative hurt counts as zero, so it cannot push the model forwards, while swing and windup
// keep their sign. Hurt 0.1 gives -0.14 units and a swing of 1 gives +0.16.
float creature_offset(float hurt, float swing, float windup) {
    return -1.4f * std::max(hurt, 0.0f) + 0.16f * swing - 0.07f * windup;
}

// The curve is flat at both ends, so the body starts and stops tipping smoothly, and the clamp
// holds it at 1 afterwards. At 0.275 s the result is 0.5.
float corpse_fall(float seconds_dead) {
    const float f = std::clamp(seconds_dead / CORPSE_FALL_TIME, 0.0f, 1.0f);
    return f * f * (3.0f - 2.0f * f);
}

// The result is negative, ready to be added to the ground height: at 1.8 s it is -0.25. The sink
// starts 0.85 s after the fall has ended, so the two never overlap.
float corpse_sink(float seconds_dead) {
    return -CORPSE_SINK_DEPTH * std::clamp((seconds_dead - CORPSE_SINK_START) / CORPSE_SINK_TIME, 0.0f, 1.0f);
}

FiguresBuilt draw_creature_pass(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                                MeshBatch& glow, std::vector<HealthBarAnchor>& bars) {
    bars.clear();
    FiguresBuilt built;
    // Declared outside the loop so that one fallback batch serves the whole pass; it must outlive
    // the reference taken next.
    MeshBatch own_scratch;
    MeshBatch& scratch = scratch_of(view, own_scratch);
    const float t = view.time;
    const FlameContext flames{t, view.right, view.up};
    for (const Creature& c : world.creatures) {
        float distance = 0.0f, ground = 0.0f;
        if (!in_view(world, view, c, distance, ground)) continue;
        ++built.drawn;
        const bool simple = stands_in(view, c, distance, ground);
        built.stand_ins += simple;
        float light = light_at(world.map, view.lights, c.pos.x, c.pos.y);
        if (c.burn > 0.0f) light += BURNING_LIGHT;
        const float bob = bobs(c.kind) ? IDLE_BOB * std::sin(2.2f * c.clock) : 0.0f;
        const float k = creature_offset(c.hurt, c.lunge_pose, c.windup_pose);
        // Only the drawn model moves: culling, light and the wind-up ring keep using c.pos.
        const Vec3 p{c.pos.x + k * c.look.x, ground + bob, c.pos.y + k * c.look.y};
        // The last argument is the fall, 0 for a live creature and corpse_fall in the corpse pass.
        const float h = simple
                            ? draw_creature_stand_in(opaque, glow, scratch, c, p, light, t, view.eye, view.right, view.up,
                                                     distance, 0.0f)
                            : draw_creature(opaque, glow, c, p, light, t, view.right, view.up, distance, 0.0f);

        if (c.state == CREATURE_WINDUP) {
            // This ring stays at c.pos, so it does not slide as the creature leans back. As the
            // pose goes from 0 to 1 its band widens from 0.045 to 0.11 and its alpha rises from
            // 0.27 to 0.57.
            const float inner = c.radius + 0.12f;
            add_ring(glow, Vec3{c.pos.x, ground + 0.035f, c.pos.y}, inner, inner + 0.045f + 0.065f * c.windup_pose,
                     Colour{1.0f, 0.443137f, 0.192157f, 0.27f + 0.3f * c.windup_pose}, 24);
            add_billboard(glow, p + Vec3{0.0f, h + WARNING_LIFT, 0.0f}, 0.16f + 0.05f * std::sin(20.0f * t),
                          Colour{1.0f, 0.196078f, 0.117647f, 0.85f}, view.right, view.up, false);
        }
        // Unlike the wind-up ring, this one is placed from p and follows the model's bob and
        // offset.
        if (c.elite)
            add_ring(glow, p + Vec3{0.0f, 0.03f, 0.0f}, 1.2f * c.radius, 1.35f * c.radius,
                     Colour{1.0f, 0.784314f, 0.352941f, 0.6f}, 14);
        // The serial is the flicker phase, which keeps burning creatures with different serials
        // out of step.
        if (c.burn > 0.0f)
            draw_flames(flames, glow, p + Vec3{0.0f, 0.5f * h, 0.0f}, CREATURE_FLAME_SCALE, float(c.serial));
        // Bosses already have their rings and flames by here; only the bar is left out.
        if (is_boss(c.kind)) continue;
        if (c.health < c.max_health) {
            // Health 30 of 40 gives 0.75, and negative health clamps to 0. The finite test below
            // is still needed because clamp passes NaN through.
            const float fraction = c.max_health > 0.0f ? std::clamp(c.health / c.max_health, 0.0f, 1.0f) : 0.0f;
            bars.push_back({p.x, p.y + h + BAR_LIFT, p.z, std::isfinite(fraction) ? fraction : 0.0f, c.elite});
        }
    }
    return built;
}

FiguresBuilt draw_corpse_pass(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                              MeshBatch& glow) {
    FiguresBuilt built;
    MeshBatch own_scratch;
    MeshBatch& scratch = scratch_of(view, own_scratch);
    for (const Corpse& corpse : world.corpses) {
        const Creature& c = corpse.body;
        float distance = 0.0f, ground = 0.0f;
        if (!in_view(world, view, c, distance, ground)) continue;
        ++built.drawn;
        // A corpse gets the place's light alone, even when its body died burning.
        const float light = light_at(world.map, view.lights, c.pos.x, c.pos.y);
        const Vec3 p{c.pos.x, ground + corpse_sink(corpse.clock), c.pos.y};
        const bool simple = stands_in(view, c, distance, ground);
        built.stand_ins += simple;
        if (simple)
            draw_creature_stand_in(opaque, glow, scratch, c, p, light, view.time, view.eye, view.right, view.up, distance,
                                   corpse_fall(corpse.clock));
        else draw_creature(opaque, glow, c, p, light, view.time, view.right, view.up, distance, corpse_fall(corpse.clock));
    }
    return built;
}

void draw_flames(const FlameContext& context, MeshBatch& glow, Vec3 q, float h, float b) {
    const float t = context.time;
    // The product of the waves stays within -1..1, so the flicker runs between 0.6 and 1.
    const float flicker = 0.8f + 0.2f * std::sin(11.0f * t + b) * std::cos(23.0f * t + 2.0f * b);
    struct Tongue {
        float speed, offset, lift, size;
        Colour colour;
    };
    const Tongue tongues[3] = {
        {7.0f, 0.0f, 0.0f, 1.0f, {1.0f, 0.470588f, 0.117647f, 0.85f}},
        {9.0f, 1.0f, 0.36f, 0.75f, {1.0f, 0.705882f, 0.235294f, 0.85f}},
        {11.0f, 2.0f, 0.72f, 0.5f, {1.0f, 0.941176f, 0.745098f, 0.8f}},
    };
    for (const Tongue& tg : tongues) {
        const float d = tg.speed * t + b + tg.offset;
        // The absolute sine makes a tongue hop upwards from its base and never dip below it.
        // Higher tongues are smaller and paler, which tapers the flame.
        const Vec3 centre = q + Vec3{0.15f * h * std::sin(d), 0.24f * h * std::fabs(std::sin(1.3f * d)) + tg.lift * h,
                                     0.15f * h * std::cos(0.8f * d)};
        add_billboard(glow, centre, tg.size * h * flicker, tg.colour, context.right, context.up, false);
    }
    // This is the tongues' flicker with the phase moved on by 3, so the glow pulses apart from
    // them, its alpha between 0.096 and 0.16.
    const float glow_alpha = 0.16f * (0.8f + 0.2f * std::sin(11.0f * t + b + 3.0f) * std::cos(23.0f * t + 2.0f * b + 6.0f));
    add_billboard(glow, q + Vec3{0.0f, 0.1f, 0.0f}, 4.5f * h, Colour{1.0f, 0.54902f, 0.196078f, glow_alpha},
                  context.right, context.up, false);
}
