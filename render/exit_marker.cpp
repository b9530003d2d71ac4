// The tavern door, the village portal and the depths' doorway.
#include "render/exit_marker.h"

#include <cmath>

#include "game/terrain.h"
#include "game/world.h"
#include "mesh/frustum.h"
#include "mesh/primitives.h"

namespace {

constexpr float ARENA_HALL_ROW = 31.0f;  // the arena's marker shows only with the eye below this z
constexpr float PORTAL_RING = 1.75f;     // world units, centre to the ring stones
constexpr float WEDGE_ANGLE = 0.22439948f;  // radians, 2π / 28
constexpr uint64_t SIMPLE_PORTAL_DETAIL = 5;

constexpr Vec3 Z_AXIS{0, 0, 1};

// Layers the door toward smaller z, the side the room is on: the frame's front face lies at zd -
// 0.06, the leaf's at zd - 0.10, the plank seams' at zd - 0.115 and the metal bands' at zd -
// 0.127, so each shows in front of the last. Heights count from y = 0, as no ground height is
// passed in.
void draw_tavern_door(float ex, float ez, float light, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow) {
    const float zd = tavern_door_plane(ez);
    opaque.material = SURFACE_PLANKS;
    add_rounded_box(opaque, {ex, 1.2f, zd}, {0.95f, 0, 0}, {0, 1.2f, 0}, {0, 0, 0.06f},
                    Colour{0.227451f, 0.156863f, 0.109804f, 1}, light, 0.0f);
    add_rounded_box(opaque, {ex, 1.08f, zd - 0.05f}, {0.75f, 0, 0}, {0, 1.06f, 0}, {0, 0, 0.05f},
                    Colour{0.392157f, 0.258824f, 0.156863f, 1}, light, 0.0f);
    for (float k : {-0.6f, -0.3f, 0.0f, 0.3f, 0.6f})
        add_rounded_box(opaque, {ex + k, 1.08f, zd - 0.105f}, {0.012f, 0, 0}, {0, 1, 0}, {0, 0, 0.01f},
                        Colour{0.235294f, 0.156863f, 0.101961f, 1}, light, 0.0f);
    opaque.material = SURFACE_METAL;
    for (float y : {0.45f, 1.7f})
        add_rounded_box(opaque, {ex, y, zd - 0.115f}, {0.76f, 0, 0}, {0, 0.05f, 0}, {0, 0, 0.012f},
                        Colour{0.27451f, 0.27451f, 0.298039f, 1}, light, 0.1f);
    const float r = 0.05f;
    add_ellipsoid(opaque, {ex + 0.5f, 1.05f, zd - 0.15f}, {r, 0, 0}, {0, r, 0}, {0, 0, r},
                  Colour{0.745098f, 0.588235f, 0.313726f, 1}, light, 0.3f);
    // The material stays set on the batch, so it goes back to plain here for the glowing strip and
    // lamp and for whatever is added after the door.
    opaque.material = SURFACE_PLAIN;
    add_rounded_box(opaque, {ex, 0.02f, zd - 0.12f}, {0.7f, 0, 0}, {0, 0.02f, 0}, {0, 0, 0.02f},
                    Colour{0.588235f, 0.705882f, 1, 1}, 1.0f, 0.9f);
    const float lamp = 0.07f;
    add_ellipsoid(opaque, {ex, 2.65f, zd - 0.2f}, {lamp, 0, 0}, {0, lamp, 0}, {0, 0, lamp},
                  Colour{1, 0.823529f, 0.509804f, 1}, 1.0f, 0.9f);
    // The halo's centre at zd - 0.3 clears the lamp, whose nearest point is zd - 0.27.
    add_billboard(glow, {ex, 2.65f, zd - 0.3f}, 0.7f, Colour{1, 0.745098f, 0.392157f, 0.3f}, view.right, view.up, false);
}

// `solid` false leaves out the masonry and the orbiting stones (out of view)
// and keeps the sprites and the disc.
void draw_portal(float ex, float ez, float g, float light, const CreaturePassView& view, MeshBatch& opaque,
                 MeshBatch& glow, bool solid) {
    const float t = view.time;
    const Vec3 c{ex, g + PORTAL_LIFT, ez};
    opaque.material = SURFACE_MASONRY;
    if (solid) {
        add_rounded_box(opaque, {ex, g + 0.12f, ez}, {2.6f, 0, 0}, {0, 0.12f, 0}, {0, 0, 1.3f},
                        Colour{0.462745f, 0.447059f, 0.486275f, 1}, light, 0.0f);
        add_rounded_box(opaque, {ex, g + 0.34f, ez}, {2.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.95f},
                        Colour{0.509804f, 0.494118f, 0.541176f, 1}, light, 0.0f);
    }
    // The stones stand 18 degrees apart, about 0.55 along the ring, and are 0.62 wide, so
    // neighbours overlap and close the ring. The lowest reaches down to g + 0.28, inside the upper
    // slab, whose top is g + 0.44.
    for (int j = 0; j < 20; ++j) {
        const float phi = FULL_TURN * float(j) / 20.0f;
        const float co = std::cos(phi), si = std::sin(phi);
        // j = 5 is a quarter turn from the x axis, the top of the ring, so the larger keystone
        // lands there.
        const bool key = j == 5;
        const float radial = key ? 0.38f : 0.27f, depth = key ? 0.34f : 0.27f;
        const Colour colour = key       ? Colour{0.588235f, 0.54902f, 0.666667f, 1}
                              : (j & 1) ? Colour{0.384314f, 0.368627f, 0.431373f, 1}
                                        : Colour{0.439216f, 0.423529f, 0.486275f, 1};
        const Vec3 stone = c + PORTAL_RING * Vec3{co, si, 0};
        if (solid)
            add_rounded_box(opaque, stone, 0.31f * Vec3{-si, co, 0}, radial * Vec3{co, si, 0}, {0, 0, depth}, colour,
                            light, 0.0f);
        if (!(j & 1)) continue;
        // p swings between 0 and 1, giving a half size of 0.08 to 0.12 and an alpha of 0.5 to 0.9;
        // adding j to the phase keeps the stones from pulsing together.
        const float p = 0.5f + 0.5f * std::sin(float(j) + 2.0f * t);
        for (float side : {-0.3f, 0.3f})
            add_billboard(glow, stone + Vec3{0, 0, side}, 0.08f + 0.04f * p,
                          Colour{0.784314f, 0.627451f, 1, 0.5f + 0.4f * p}, view.right, view.up, false);
    }
    opaque.material = SURFACE_PLAIN;

    const float lights[4] = {1, 1, 1, 1};
    const Colour surface{0.431373f, 0.235294f, 0.862745f, 0.5f + 0.1f * std::sin(2.0f * t)};
    // A fan of 28 wedges around the centre. Passing p2 twice folds each quad into a triangle, and
    // the radius of 1.55 tucks the disc's edge behind the ring stones, whose inner faces start at
    // about 1.48.
    for (int k = 0; k < 28; ++k) {
        const float a0 = FULL_TURN * float(k) / 28.0f, a1 = a0 + WEDGE_ANGLE;
        const Vec3 p1 = c + 1.55f * Vec3{std::cos(a0), std::sin(a0), 0};
        const Vec3 p2 = c + 1.55f * Vec3{std::cos(a1), std::sin(a1), 0};
        add_quad(glow, c, p1, p2, p2, surface, lights, 0.8f, Z_AXIS, 0.0f);
    }
    for (int arm = 0; arm < 4; ++arm)
        for (int m = 0; m < 18; ++m) {
            // From the rim inward the sprites shrink from 0.36 to about 0.15 and brighten from
            // violet toward white.
            const float u = float(m) / 18.0f;
            add_billboard(glow, c + portal_swirl_offset(arm, m, t), 0.22f * (1.0f - u) + 0.14f,
                          Colour{0.7f + 0.3f * u, 0.45f + 0.55f * u, 1, 0.5f}, view.right, view.up, false);
        }
    add_billboard(glow, c, 0.9f, Colour{1, 0.901961f, 1, 0.7f}, view.right, view.up, false);
    // The widest sprite: its corners reach 5 · √2 ≈ 7.07 from the centre, which PORTAL_CULL_RADIUS
    // has to cover. Enlarging it means raising that constant too.
    add_billboard(glow, c, 5.0f, Colour{0.588235f, 0.392157f, 1, 0.16f}, view.right, view.up, false);
    for (int m = 0; m < 14; ++m) {
        const PortalMote mote = portal_mote(m, t);
        add_billboard(glow, c + mote.offset, 0.07f, Colour{0.862745f, 0.745098f, 1, mote.alpha}, view.right, view.up,
                      false);
    }
    opaque.material = SURFACE_BARK;
    for (int k = 0; k < 4; ++k) {
        // Four stones a quarter turn apart circle on a flat ellipse, once in about 15.7 seconds.
        // The farthest point, 2.9 + 0.17 = 3.07 from the foot, must stay below PORTAL_REACH.
        const float a = 0.4f * t + float(k) * HALF_TURN / 2.0f;
        const float sk = std::sin(a), ck = std::cos(a);
        const Vec3 stone{ex + 2.9f * ck, c.y + 0.5f * sk + 0.2f + 0.15f * std::sin(1.3f * t + float(k)), ez + 1.2f * sk};
        const float r = 0.17f;
        if (solid)
            add_ellipsoid(opaque, stone, {r, 0, 0}, {0, r, 0}, {0, 0, r}, Colour{0.376471f, 0.360784f, 0.423529f, 1}, light,
                      0.0f);
        add_billboard(glow, stone, 0.35f, Colour{0.666667f, 0.509804f, 1, 0.3f}, view.right, view.up, false);
    }
    opaque.material = SURFACE_PLAIN;
}

void draw_doorway(const WorldState& world, float ex, float ez, float g, float light, const CreaturePassView& view,
                  MeshBatch& opaque, MeshBatch& glow) {
    const float t = view.time;
    const Colour post{0.431373f, 0.423529f, 0.486275f, 1};
    for (float side : {-0.5f, 0.5f})
        add_rounded_box(opaque, {ex + side, g + 0.8f, ez}, {0.12f, 0, 0}, {0, 0.8f, 0}, {0, 0, 0.12f}, post, light, 0.0f);
    add_rounded_box(opaque, {ex, g + 1.68f, ez}, {0.72f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.16f},
                    Colour{0.494118f, 0.478431f, 0.541176f, 1}, light, 0.0f);
    // The open veil breathes slowly, alpha 0.35 to 0.65; the closed one pulses faster, alpha 0.3
    // to 0.7.
    const Colour veil = world.exit_open ? Colour{0.54902f, 0.784314f, 1, 0.5f + 0.15f * std::sin(2.5f * t)}
                                        : Colour{0.784314f, 0.156863f, 0.156863f, 0.5f + 0.2f * std::sin(6.0f * t)};
    const float lights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The veil is slightly wider than the gap between the posts (0.4 against 0.38 to each side)
    // and ends at 1.58, the underside of the lintel, so no slit shows around it.
    add_quad(glow, {ex - 0.4f, g, ez}, {ex + 0.4f, g, ez}, {ex + 0.4f, g + 1.58f, ez}, {ex - 0.4f, g + 1.58f, ez}, veil,
             lights, 0.5f, Vec3{0, 1, 0}, 0.0f);
    add_billboard(glow, {ex, g + 0.9f, ez}, 1.5f, Colour{veil.r, veil.g, veil.b, 0.2f}, view.right, view.up, false);
}

}  // namespace

// Just short of the far edge of the exit's cell: an exit at z = 7.5 gives 7 + 1 - 0.04 = 7.96.
float tavern_door_plane(float exit_z) { return std::floor(exit_z) + 1.0f - 0.04f; }

ExitLook exit_marker_look(const WorldState& world, Vec3 eye, float reach) {
    const Vec2 e = world.map.exit;
    // The exit is a map position, so its y is the world's z. Written as a negated "less than", the
    // test also hides the marker when the distance is NaN.
    if (!(std::hypot(e.x - eye.x, e.y - eye.z) < reach)) return EXIT_HIDDEN;
    if (is_arena(world.map) && !(eye.z < ARENA_HALL_ROW)) return EXIT_HIDDEN;
    // The tavern is tested first because in_village is set there as well; in the other order its
    // door would turn into the portal.
    if (world.in_village && world.village.in_tavern) return EXIT_TAVERN_DOOR;
    if (world.in_village) return EXIT_PORTAL;
    return EXIT_DOORWAY;
}

Vec3 portal_swirl_offset(int arm, int m, float t) {
    const float u = float(m) / 18.0f;
    // Each arm is a spiral: m = 0 sits on the rim at radius 1.5, m = 9 at 0.75 and 2 radians
    // further round, m = 17 close to the centre. The negative clock term turns all arms together,
    // once in about 3.5 seconds.
    const float beta = -1.8f * t + 4.0f * u + float(arm) * HALF_TURN / 2.0f;
    return 1.5f * (1.0f - u) * Vec3{std::cos(beta), std::sin(beta), 0};
}

PortalMote portal_mote(int m, float t) {
    // The fraction f is a mote's progress through a cycle of about 2.9 seconds. Fourteen steps of
    // 0.071 add up to nearly 1, which spreads the motes evenly over the cycle. For m = 0 at t = 1,
    // f = 0.35, the radius is 3.4 · 0.65 + 0.2 = 2.41 and the opacity about 0.30.
    const float e = 0.35f * t + 0.071f * float(m);
    const float f = e - std::trunc(e), q = 1.0f - f;
    // Here alpha is the angle around the centre; the opacity is the 0.85 · f returned last. It is
    // zero when f wraps, so the jump from the centre back to the outside is not seen.
    const float rho = 3.4f * q + 0.2f, alpha = 2.39f * float(m) + 0.6f * t;
    const float side = (m & 1) ? -1.0f : 1.0f;
    return {rho * Vec3{std::cos(alpha), std::sin(alpha), 0} + Vec3{0, 0, 1.2f * q * side}, 0.85f * f};
}

void draw_exit_marker(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow) {
    const ExitLook look = exit_marker_look(world, view.eye, view.reach);
    if (look == EXIT_HIDDEN) return;
    const float ex = world.map.exit.x, ez = world.map.exit.y;
    const float g = ground_height(world.map, ex, ez);
    const float light = light_at(world.map, view.lights, ex, ez) + 0.2f;
    if (look == EXIT_TAVERN_DOOR) draw_tavern_door(ex, ez, light, view, opaque, glow);
    else if (look == EXIT_PORTAL) {
        // The portal and its glow (the widest sprite's corners) lie within
        // PORTAL_CULL_RADIUS of its centre, its stones within
        // PORTAL_SOLID_RADIUS, and within PORTAL_REACH of its foot
        // horizontally. Wholly beyond the far detail distance the stones are
        // plain boxes.
        const Vec3 c{ex, g + PORTAL_LIFT, ez};
        // Null planes mean that nothing is culled by view, here and for the stones below.
        if (view.planes && !sphere_in_frustum(c, PORTAL_CULL_RADIUS, *view.planes)) return;
        const bool solid = !view.planes || sphere_in_frustum(c, PORTAL_SOLID_RADIUS, *view.planes);
        const uint64_t detail = opaque.detail;
        const float dx = ex - view.eye.x, dz = ez - view.eye.z;
        // Taking off PORTAL_REACH makes even the nearest stone lie beyond the limit: with
        // far_detail at 20, the foot must be more than 23.2 away. The batch is shared, so its
        // detail is put back after drawing.
        if (std::sqrt(dx * dx + dz * dz) - PORTAL_REACH > view.far_detail) opaque.detail = SIMPLE_PORTAL_DETAIL;
        draw_portal(ex, ez, g, light, view, opaque, glow, solid);
        opaque.detail = detail;
    }
    else draw_doorway(world, ex, ez, g, light, view, opaque, glow);
}
