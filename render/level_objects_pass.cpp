// Reliquaries, urns, weeping saints, braziers and the gnome trader.
#include "render/level_objects_pass.h"

#include <algorithm>
#include <cmath>

#include "game/terrain.h"
#include "game/world.h"
#include "mesh/primitives.h"

namespace {

constexpr float LID_OPEN_TIME = 0.55f;     // seconds
constexpr float LID_OPEN_ANGLE = 1.46f;    // radians
// Must enclose everything an object draws, glow sprites included; otherwise objects vanish while
// part of them is still in view.
constexpr float OBJECT_CULL_RADIUS = 4.0f;        // world units around O + (0, 1, 0)
constexpr float DETAIL_NEAR = 49.0f;       // squared world units: rivets and keyhole within 7
constexpr uint64_t OBJECT_LATHE_DETAIL = 12;
// Lean frames: an object wholly beyond the far detail distance (its foot
// farther than it plus LEVEL_OBJECT_REACH) is built at SIMPLE_DETAIL; its
// lathes keep OBJECT_LATHE_DETAIL whatever the batch's detail.
constexpr uint64_t SIMPLE_DETAIL = 5;

// Adds solids to one batch with one light value, so the drawing code below gives only shape and
// colour. It holds a reference to the batch and is made afresh for each object. A LathePoint here
// is a radius and a height above the base.
struct Solid {
    MeshBatch& batch;
    float light;
    // A lathe at detail 12, the batch's detail restored.
    void lathe(Vec3 base, LathePoint a, LathePoint b, Colour c, float emissive = 0.0f) {
        const uint64_t detail = batch.detail;
        batch.detail = OBJECT_LATHE_DETAIL;
        add_capped_lathe(batch, base, WORLD_UP, a, b, c, light, emissive);
        batch.detail = detail;
    }
    // An open lathe (no cap), detail 12.
    void cone(Vec3 base, LathePoint a, LathePoint b, Colour c, float emissive = 0.0f) {
        const uint64_t detail = batch.detail;
        batch.detail = OBJECT_LATHE_DETAIL;
        const LathePoint profile[2] = {a, b};
        add_lathe(batch, base, WORLD_UP, profile, c, light, emissive);
        batch.detail = detail;
    }
    void box(Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Colour colour, float emissive = 0.0f) {
        add_rounded_box(batch, centre, a, b, c, colour, light, emissive);
    }
};

void draw_reliquary(const LevelObject& o, Vec3 origin, float light, const CreaturePassView& view, double now,
                    MeshBatch& opaque, MeshBatch& glow) {
    const float f = reliquary_opening(o.opened, now);
    const float a = reliquary_lid_angle(f);
    // h is the hinge, on the -x edge just above the body. u runs from it across the lid and n out
    // of the lid's top, so every lid part placed by u and n swings with it. At angle 0 the lid
    // lies flat along +x; at 1.46 radians it stands almost upright.
    const Vec3 h = origin + Vec3{-0.225f, 0.29f, 0};
    const Vec3 u{std::cos(a), std::sin(a), 0}, n{-std::sin(a), std::cos(a), 0};
    const Colour body{0.352941f, 0.215686f, 0.137255f, 1};
    const Colour band{0.737255f, 0.556863f, 0.282353f, 1};
    Solid s{opaque, light};
    opaque.material = SURFACE_PLANKS;
    s.box(origin + Vec3{0, 0.14f, 0}, {0.23f, 0, 0}, {0, 0.14f, 0}, {0, 0, 0.33f}, body);
    // A dark sheet just over the body's top, covered by the lid while closed and seen as the
    // emptied inside once it swings up.
    if (o.used)
        s.box(origin + Vec3{0, 0.281f, 0}, {0.208f, 0, 0}, {0, 0.005f, 0}, {0, 0, 0.3f},
              Colour{0.14902f, 0.0823529f, 0.101961f, 1});
    s.box(h + 0.225f * u, 0.225f * u, 0.05f * n, {0, 0, 0.332f}, body);
    opaque.material = SURFACE_METAL;
    for (float side : {-1.0f, 1.0f})
        s.box(origin + Vec3{0, 0.145f, 0.24f * side}, {0.238f, 0, 0}, {0, 0.14f, 0}, {0, 0, 0.027f}, band);
    for (float side : {-1.0f, 1.0f})
        s.box(h + 0.225f * u + 0.053f * n + Vec3{0, 0, 0.24f * side}, 0.225f * u, 0.007f * n, {0, 0, 0.027f}, band);
    // The clasp sits at the lid's free edge, 0.45 from the hinge, and so lifts with it.
    s.box(h + 0.452f * u, 0.012f * u, 0.043f * n, {0, 0, 0.048f}, band, 0.12f);
    const float dx = origin.x - view.eye.x, dz = origin.z - view.eye.z;
    if (dx * dx + dz * dz < DETAIL_NEAR) {
        // Each pair is a distance along the lid and a z offset. The z values match the bands at
        // 0.24, and 0.062 along n puts the rivets' centres just above the bands' outer face at
        // 0.06.
        const float rivets[4][2] = {{0.1f, -0.24f}, {0.34f, -0.24f}, {0.1f, 0.24f}, {0.34f, 0.24f}};
        for (const auto& r : rivets) {
            const float q = 0.011f;
            add_ellipsoid(opaque, h + r[0] * u + 0.062f * n + Vec3{0, 0, r[1]}, {q, 0, 0}, {0, q, 0}, {0, 0, q},
                          Colour{0.854902f, 0.678431f, 0.360784f, 1}, light, 0.03f);
        }
        add_box_plain(opaque, h + 0.462f * u, 0.003f * u, 0.023f * n, {0, 0, 0.007f},
                      Colour{0.152941f, 0.117647f, 0.129412f, 1}, light, 0.0f);
    }
    opaque.material = SURFACE_PLAIN;
    const float g = reliquary_glow(f, o.used != 0);
    // A used reliquary has no glow once its lid is at rest, and the sprite is then left out.
    if (g > 0.0f)
        add_billboard(glow, origin + Vec3{0, 0.39f + 0.19f * f, 0}, 0.54f + 0.05f * std::sin(3.0f * view.time),
                      Colour{1, 0.733333f, 0.309804f, g}, view.right, view.up, false);
}

void draw_urn(const LevelObject& o, Vec3 origin, float light, MeshBatch& opaque) {
    // No material is set here, nor for the saint and the brazier: they take what the batch holds,
    // which is why the reliquary and the trader go back to plain when done.
    Solid s{opaque, light};
    if (!o.used) {
        // Each piece starts at the height and radius where the one below ends (0.22 and 0.17, then
        // 0.42 and 0.08), so the three form one outline. Changing one means changing its
        // neighbour.
        s.lathe(origin, {0.1f, 0}, {0.17f, 0.22f}, Colour{0.541176f, 0.376471f, 0.258824f, 1});
        s.lathe(origin + Vec3{0, 0.22f, 0}, {0.17f, 0}, {0.08f, 0.2f}, Colour{0.588235f, 0.415686f, 0.290196f, 1});
        s.lathe(origin + Vec3{0, 0.42f, 0}, {0.08f, 0}, {0.1f, 0.06f}, Colour{0.439216f, 0.298039f, 0.203922f, 1});
        return;
    }
    for (int k = 0; k < 3; ++k) {
        // Broken urns leave three shards about a third of a turn apart. Taking the starting angle
        // from the urn's x varies the pattern between urns but keeps it still from frame to frame.
        const float th = o.x + 2.1f * float(k);
        const float c = std::cos(th), sn = std::sin(th);
        s.box(origin + Vec3{0.14f * c, 0.03f, 0.14f * sn}, 0.06f * Vec3{c, 0, sn}, {0, 0.03f, 0},
              0.04f * Vec3{-sn, 0, c}, Colour{0.431373f, 0.298039f, 0.211765f, 1});
    }
}

void draw_saint(const LevelObject& o, Vec3 origin, float light, const CreaturePassView& view, MeshBatch& opaque,
                MeshBatch& glow) {
    Solid s{opaque, light};
    s.box(origin + Vec3{0, 0.1f, 0}, {0.3f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.3f}, Colour{0.407843f, 0.407843f, 0.454902f, 1});
    s.lathe(origin + Vec3{0, 0.2f, 0}, {0.2f, 0}, {0.1f, 0.75f}, Colour{0.52549f, 0.533333f, 0.588235f, 1});
    s.box(origin + Vec3{0, 1.05f, 0}, {0.09f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.09f}, Colour{0.611765f, 0.619608f, 0.67451f, 1});
    // A used saint keeps its stone but loses both glow sprites.
    if (o.used) return;
    add_billboard(glow, origin + Vec3{0, 0.8f, 0}, 0.9f + 0.1f * std::sin(2.0f * view.time),
                  Colour{0.470588f, 0.745098f, 1, 0.16f}, view.right, view.up, false);
    add_billboard(glow, origin + Vec3{0, 1.07f, 0}, 0.06f, Colour{0.745098f, 0.901961f, 1, 0.9f}, view.right, view.up,
                  false);
}

void draw_brazier(size_t i, Vec3 origin, float light, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow) {
    Solid s{opaque, light};
    s.lathe(origin, {0.14f, 0}, {0.05f, 0.4f}, Colour{0.211765f, 0.196078f, 0.211765f, 1});
    s.lathe(origin + Vec3{0, 0.4f, 0}, {0.08f, 0}, {0.3f, 0.2f}, Colour{0.329412f, 0.305882f, 0.313726f, 1});
    // The flames start above the bowl's rim at 0.6. The last argument depends on the object's
    // index, so it differs between braziers.
    draw_flames(FlameContext{view.time, view.right, view.up}, glow, origin + Vec3{0, 0.68f, 0}, 0.2f, 1.3f * float(i));
}

// Draws the mushroom house around o, then the gnome beside its door. The house keeps its
// direction, while the gnome is built on axes that follow the eye. All solids get 0.3 more light
// than the place has, except the window, which is fully lit.
void draw_trader(size_t index, Vec3 o, float light, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow) {
    const float t = view.time, i = float(index);
    Solid s{opaque, light + 0.3f};
    opaque.material = SURFACE_PLANKS;
    s.box(o + Vec3{0, 0.45f, 0}, {0.55f, 0, 0}, {0, 0.45f, 0}, {0, 0, 0.55f}, Colour{0.627451f, 0.431373f, 0.25098f, 1});
    opaque.material = SURFACE_GLOWING_VEINS;
    s.lathe(o + Vec3{0, 0.9f, 0}, {0.9f, 0}, {0.12f, 0.62f}, Colour{0.839216f, 0.156863f, 0.235294f, 1}, 0.05f);
    opaque.material = SURFACE_PLAIN;
    s.lathe(o + Vec3{0.25f, 1.25f, 0.2f}, {0.07f, 0}, {0.06f, 0.4f}, Colour{0.376471f, 0.352941f, 0.376471f, 1});
    s.box(o + Vec3{0, 0.3f, 0.56f}, {0.16f, 0, 0}, {0, 0.3f, 0}, {0, 0, 0.02f}, Colour{0.25098f, 0.14902f, 0.0941176f, 1});
    s.box(o + Vec3{0.1f, 0.3f, 0.585f}, {0.02f, 0, 0}, {0, 0.02f, 0}, {0, 0, 0.01f},
          Colour{0.941176f, 0.784314f, 0.352941f, 1}, 0.4f);
    add_rounded_box(opaque, o + Vec3{-0.33f, 0.52f, 0.56f}, {0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.02f},
                    Colour{1, 0.839216f, 0.470588f, 1}, 1.0f, 0.95f);
    // Two sines out of step keep the flicker between 0.6 and 1, and the index shifts it for each
    // trader. The alpha therefore stays within 0.12 to 0.2.
    const float flicker = 0.8f + 0.2f * std::sin(11.0f * t + i) * std::cos(23.0f * t + 2.0f * i);
    add_billboard(glow, o + Vec3{-0.33f, 0.52f, 0.64f}, 0.55f, Colour{1, 0.745098f, 0.352941f, 0.2f * flicker},
                  view.right, view.up, false);

    // The trader beside the door, facing the eye.
    const Vec3 p = o + Vec3{0.55f, 0, 0.85f};
    // Only the horizontal direction to the eye counts, so he turns but never leans. F points to
    // the eye and S sideways; placing the body parts by them turns him as one piece.
    const float yaw = std::atan2(view.eye.z - p.z, view.eye.x - p.x);
    const Vec3 F{std::cos(yaw), 0, std::sin(yaw)}, S{-std::sin(yaw), 0, std::cos(yaw)};
    // w moves between 0.05 and 0.55, swinging both arms from nearly straight down to well forward.
    // At w = 0.3 the direction is 0.55 forward and 0.7 down, before normalising.
    const float w = 0.3f + 0.25f * std::sin(i + 2.0f * t);
    const Vec3 d = normalize_or_zero((w + 0.25f) * F - (1.0f - w) * WORLD_UP);
    const Vec3 across = normalize_or_zero(cross(d, S));
    const Colour skin{0.862745f, 0.65098f, 0.533333f, 1};
    for (float side : {-1.0f, 1.0f}) {
        s.box(p + 0.0625f * side * S + Vec3{0, 0.105f, 0}, 0.0375f * F, {0, 0.105f, 0}, 0.0375f * S,
              Colour{0.117647f, 0.188235f, 0.617647f, 1});
        const Vec3 shoulder = p + 0.13125f * side * S + Vec3{0, 0.4f, 0};
        // The box's centre lies half an arm's length along d from the shoulder, so the arm pivots
        // at the shoulder and not at its middle.
        s.box(shoulder + 0.09f * d, 0.09f * d, 0.03125f * S, 0.03125f * across, skin);
    }
    s.box(p + Vec3{0, 0.32f, 0}, 0.0625f * F, {0, 0.115f, 0}, 0.10625f * S, Colour{0.156863f, 0.25098f, 0.823529f, 1});
    s.box(p + 0.01f * F + Vec3{0, 0.49f, 0}, 0.045f * F, {0, 0.05f, 0}, 0.045f * S, skin);
    s.box(p + Vec3{0, 0.53f, 0}, 0.1f * F, {0, 0.092f, 0}, 0.1f * S, Colour{0.878431f, 0.666667f, 0.54902f, 1});
    s.box(p + 0.1f * F + Vec3{0, 0.572f, 0}, 0.014f * F, {0, 0.01f, 0}, 0.095f * S,
          Colour{0.544627f, 0.413333f, 0.340392f, 1});
    s.box(p + 0.12f * F + Vec3{0, 0.528f, 0}, 0.03f * F, {0, 0.017f, 0}, 0.017f * S,
          Colour{0.983843f, 0.746667f, 0.614902f, 1});
    for (float side : {-1.0f, 1.0f})
        add_triangle(opaque, p + 0.1f * side * S + 0.02f * F + Vec3{0, 0.555f, 0}, p + 0.1f * side * S + Vec3{0, 0.5f, 0},
                     p + 0.195f * side * S - 0.04f * F + Vec3{0, 0.575f, 0}, Colour{0.746667f, 0.566667f, 0.466667f, 1},
                     light + 0.3f, 0.0f, F);
    // The hat narrows to a radius of 0.001, so it needs no cap and uses the open lathe.
    s.cone(p + Vec3{0, 0.6f, 0}, {0.14f, 0}, {0.001f, 0.36f}, Colour{0.878431f, 0.141176f, 0.188235f, 1}, 0.1f);
    s.lathe(p + 0.09f * F + Vec3{0, 0.26f, 0}, {0.015f, 0}, {0.085f, 0.25f}, Colour{0.933333f, 0.933333f, 0.972549f, 1},
            0.15f);
    // The eyes are sprites at 0.105 along F, just in front of the face at 0.1, so the head doesn't
    // hide them.
    for (float side : {-1.0f, 1.0f})
        add_billboard(glow, p + 0.105f * F + 0.04f * side * S + Vec3{0, 0.55f, 0}, 0.016f, Colour{1, 1, 1, 1},
                      view.right, view.up, false);
    // A small bright core, with a wider faint halo at the same point below. Both are placed from
    // the house and don't turn with the gnome.
    add_billboard(glow, o + Vec3{0.62f, 0.95f, 0.6f}, 0.07f, Colour{0.784314f, 1, 0.54902f, 1}, view.right, view.up,
                  false);
    add_billboard(glow, o + Vec3{0.62f, 0.95f, 0.6f}, 0.3f, Colour{0.588235f, 1, 0.352941f, 0.25f}, view.right, view.up,
                  false);
}

}  // namespace

float reliquary_opening(std::optional<double> opened, double now) {
    // An unopened reliquary counts as fully closed. Otherwise the elapsed time runs from 0 to 1:
    // opened at 10.0, it is half open at 10.275. Times before the opening give 0, and so does NaN.
    if (!opened) return 0.0f;
    const double f = (now - *opened) / double(LID_OPEN_TIME);
    return std::isnan(f) ? 0.0f : float(std::clamp(f, 0.0, 1.0));
}

float reliquary_lid_angle(float f) { return f * f * (3.0f - 2.0f * f) * LID_OPEN_ANGLE; }

// A used one flares while its lid moves, up to 0.3 at half open, and is dark at both ends; an
// unused one glows steadily.
float reliquary_glow(float f, bool used) { return used ? f * (1.0f - f) * 1.2f : 0.2f; }

void draw_level_objects(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow) {
    for (size_t i = 0; i < world.objects.size(); ++i) {
        const LevelObject& o = world.objects[i];
        // Relies on the order of the kinds: the ones handled here come up to and including the
        // gnome trader. A kind added among them without its own case below would be drawn as a
        // trader.
        if (o.kind > OBJECT_GNOME_TRADER) continue;  // the village scene's
        // The cheap distance test comes first and spares far objects the ground and light lookups.
        // The object's y is the world's z.
        if (!(std::hypot(o.x - view.eye.x, o.y - view.eye.z) < view.reach)) continue;
        const float g = ground_height(world.map, o.x, o.y);
        if (view.planes && !sphere_in_frustum(Vec3{o.x, g + 1.0f, o.y}, OBJECT_CULL_RADIUS, *view.planes)) continue;
        const float light = light_at(world.map, view.lights, o.x, o.y);
        const Vec3 origin{o.x, g, o.y};
        const uint64_t detail = opaque.detail;
        if (std::hypot(o.x - view.eye.x, o.y - view.eye.z) - LEVEL_OBJECT_REACH > view.far_detail)
            opaque.detail = SIMPLE_DETAIL;
        switch (o.kind) {
        case OBJECT_RELIQUARY: draw_reliquary(o, origin, light, view, double(view.time), opaque, glow); break;
        case OBJECT_CONTAINER: draw_urn(o, origin, light, opaque); break;
        case OBJECT_WEEPING_SAINT: draw_saint(o, origin, light, view, opaque, glow); break;
        case OBJECT_BRAZIER: draw_brazier(i, origin, light, view, opaque, glow); break;
        default: draw_trader(i, origin, light, view, opaque, glow); break;
        }
        // Put back for every object, or one distant object would leave all later ones, and the
        // passes after this, at the simple detail.
        opaque.detail = detail;
    }
}
