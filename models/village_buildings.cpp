// The village's landmarks outside the plaza: the windmill with its turning
// sails, the fishing pond, the vegetable garden with its scarecrow, the steam
// workshop and the watchtower.
#include <cmath>
#include <numbers>

#include "models/village_fixtures.h"
#include "models/village_parts.h"
#include "game/scalar.h"

namespace {

// Rebuilds five outdoor landmarks from primitives on each call, with solid parts going to
// call.opaque and glows, steam and ripples to call.glow. The windmill, garden and workshop are
// laid out in the object's turned axes, while the pond and watchtower take only its position and
// stay aligned with the world. Movement is computed straight from call.time, so nothing is carried
// from one frame to the next. A material set on the batch applies to the parts added after it, so
// the order of calls matters, and each drawer's last choice is SURFACE_PLAIN.
constexpr float SAIL_SPEED = 0.7f;   // radians per second
constexpr float WHEEL_SPEED = 1.2f;  // radians per second
constexpr Colour BUILDING_WOOD = rgb(0.518f, 0.361f, 0.227f);



// The three half-axes lie along world x, y and z, so the shape does not turn with the object's
// facing.
void add_world_ellipsoid(MeshBatch& b, Vec3 c, float x, float y, float z, Colour colour, float light, float e) {
    add_ellipsoid(b, c, {x, 0, 0}, {0, y, 0}, {0, 0, z}, colour, light, e);
}

}  // namespace

ArmDirection windmill_arm(uint32_t k, float time) {
    // The arms stand a quarter turn apart and share one rotation: at time 0 they point along
    // +side, +up, −side and −up. A full turn takes about 9 seconds.
    const float theta = SAIL_SPEED * time + float(k) * HALF_TURN / 2.0f;
    return {std::cos(theta), std::sin(theta)};
}

float pond_rock_radius(uint32_t k) {
    // The radius depends on k alone, so a rock keeps its size from frame to frame. The remainder
    // is at most 99, which gives the upper limit 0.16 + 0.099 = 0.259.
    const uint32_t u = k * 0x165667B1u;
    const uint32_t h = mix_hash(u ^ 0x726289C4u);
    return 0.16f + 0.1f * float(h % 100) / 100.0f;
}

// Each bed starts one plant further on, so neighbouring beds do not line up: bed 1 runs pumpkin,
// leek, cabbage. The remainder must stay within the enumerators 0 to 2, because the switch in
// draw_vegetable_garden has no default.
GardenPlant garden_plant(uint32_t bed, uint32_t place) { return GardenPlant((place + bed) % 3); }

void draw_windmill(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const PartAxes f = object_axes(call.frame);
    const float light = call.frame.light;
    const Colour plaster = rgb(0.839f, 0.800f, 0.729f);
    set_material(b, SURFACE_MASONRY);
    const LathePoint tower[2] = {{1.6f, 0.0f}, {1.05f, 5.2f}};
    // A nearly flat cone that closes the open top of the tower; its radius shrinks from 1.05 to
    // almost nothing over a rise of 0.001.
    const LathePoint tower_top[2] = {{1.05f, 5.2f}, {0.001f, 5.201f}};
    add_fine_lathe(b, f.origin, tower, plaster, light, call.far);
    add_fine_lathe(b, f.origin, tower_top, plaster, light, call.far);
    set_material(b, SURFACE_PLANKS);
    const LathePoint cap[3] = {{1.35f, 0.0f}, {0.7425f, 0.9f}, {0.001f, 1.8f}};
    // The cap starts 0.1 below the tower's top and is 0.3 wider there, so it overlaps the wall and
    // leaves no gap at the eaves.
    add_lathe(b, f.at(0, 5.1f, 0), f.up, cap, rgb(0.588f, 0.235f, 0.173f), light, 0.0f);
    add_frame_box(b, f, f.at(0, 0.7f, 1.45f), 0.38f, 0.7f, 0.05f, rgb(0.392f, 0.251f, 0.149f), light, 0.0f);
    set_material(b, SURFACE_PLAIN);
    const Colour window = rgb(1.000f, 0.824f, 0.471f);
    add_frame_ellipsoid(b, f, f.at(0.45f, 2.6f, 1.124f), 0.18f, 0.22f, 0.03f, window, 1.0f, 0.9f);
    add_frame_ellipsoid(b, f, f.at(-0.4f, 3.8f, 1.052f), 0.18f, 0.22f, 0.03f, window, 1.0f, 0.9f);
    set_material(b, SURFACE_PLANKS);
    // The axle begins inside the tower, whose radius at height 4.4 is about 1.13, and comes out
    // through the front to carry the sails.
    add_cylinder(b, f.at(0, 4.4f, 0.95f), f.at(0, 4.4f, 1.4f), 0.12f, 0.1f, rgb(0.353f, 0.235f, 0.157f), light, 0.0f);
    for (uint32_t k = 0; k < 4; ++k) {
        const ArmDirection a = windmill_arm(k, call.time);
        const Vec3 d = f.side * a.side + f.up * a.up;
        // e is perpendicular to d in the plane of the sails and points against the rotation, so
        // the cloth trails its spar. For arm 0 at time 0, d is +side and e is −up.
        const Vec3 e = f.side * a.up - f.up * a.side;
        const Vec3 root = f.at(0, 4.4f, 1.37f);
        // Set again for each arm, since the cloth of the previous arm changed the material.
        set_material(b, SURFACE_PLANKS);
        add_cylinder(b, root, root + d * 3.1f, 0.05f, 0.035f, rgb(0.431f, 0.306f, 0.196f), light, 0.0f);
        set_material(b, SURFACE_CLOTH);
        // Measured from the hub, the cloth covers 0.7 to 3.0 of the 3.1 long spar and starts 0.01
        // to one side of it.
        add_rounded_box(b, f.at(0, 4.4f, 1.41f) + d * 1.85f + e * 0.25f, d * 1.15f, e * 0.24f, f.forward * 0.015f,
                        rgb(0.910f, 0.878f, 0.800f), light, 0.0f);
    }
    set_material(b, SURFACE_PLAIN);
    add_sphere(b, f.at(0, 4.4f, 1.43f), 0.1f, rgb(0.784f, 0.627f, 0.235f), light, 0.2f);
}

void draw_fishing_pond(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const Vec3 P = call.frame.position;
    const float light = call.frame.light;
    auto at = [&](float x, float y, float z) { return P + Vec3{x, y, z}; };
    set_material(b, SURFACE_PLAIN);
    add_world_ellipsoid(b, at(0, 0.03f, 0), 2.6f, 0.03f, 2.3f, rgb(0.157f, 0.314f, 0.471f), light, 0.3f);
    // One ripple lasts 2 seconds. Its outer radius grows from 0.45 to 2.25, inside the water's
    // shorter half-axis of 2.3, and its alpha reaches zero just as the cycle wraps, so the wide
    // ring does not vanish abruptly.
    const float q = frac(0.5f * call.time);
    add_ring(call.glow, at(0, 0.07f, 0), 1.8f * q + 0.4f, 1.8f * q + 0.45f, rgb(0.667f, 0.863f, 1.000f, 0.25f * (1.0f - q)),
             24);
    set_material(b, SURFACE_BARK);
    for (uint32_t k = 0; k < 14; ++k) {
        // Fourteen equal steps around an ellipse 0.1 larger than the water on both axes, so the
        // rocks cover its rim.
        const float theta = float(k) * 2.0f * HALF_TURN / 14.0f;
        add_sphere(b, at(2.7f * std::cos(theta), 0.05f, 2.4f * std::sin(theta)), pond_rock_radius(k),
                   rgb(0.471f, 0.463f, 0.431f), light, 0.0f);
    }
    set_material(b, SURFACE_PLAIN);
    const float pads[4][2] = {{0.8f, -0.5f}, {-1.1f, 0.6f}, {0.2f, 1.1f}, {-0.4f, -1.2f}};
    for (const auto& p : pads)
        add_world_ellipsoid(b, at(p[0], 0.07f, p[1]), 0.25f, 0.01f, 0.22f, rgb(0.275f, 0.549f, 0.235f), light, 0.0f);
    // The blossom sits on the last of the four pads and must move with that entry.
    add_sphere(b, at(-0.4f, 0.12f, -1.2f), 0.08f, rgb(0.980f, 0.784f, 0.863f), light, 0.3f);
    set_material(b, SURFACE_PLANKS);
    const float reed_heights[6] = {0.7f, 0.8f, 0.9f, 0.7f, 0.8f, 0.9f};
    for (int i = 0; i < 6; ++i) {
        const float x = -2.6f + 0.12f * float(i);
        add_cylinder(b, at(x, 0, -1.2f), at(x, reed_heights[i], -1.25f), 0.015f, 0.008f, rgb(0.353f, 0.510f, 0.235f),
                     light, 0.0f);
    }
    // The boards reach from x = −3.0 to −1.4. The water's edge at this z is near −2.34, so one end
    // rests on the bank and the other stands over the pond.
    add_rounded_box(b, at(-2.2f, 0.12f, 1.0f), {0.8f, 0, 0}, {0, 0.04f, 0}, {0, 0, 0.32f}, rgb(0.510f, 0.376f, 0.235f),
                    light, 0.0f);
    set_material(b, SURFACE_PLAIN);
}

void draw_vegetable_garden(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const PartAxes f = object_axes(call.frame);
    const float light = call.frame.light;
    const LathePoint leek[3] = {{0.06f, 0.0f}, {0.033f, 0.175f}, {0.001f, 0.35f}};
    for (uint32_t bed = 0; bed < 3; ++bed) {
        // Bed centres lie at −1.2, 0 and 1.2 along the facing axis, and the seven plants run from
        // −1.8 to 1.8 along the side axis, inside the bed's half-length of 2.2.
        const float c = -1.2f + 1.2f * float(bed);
        set_material(b, SURFACE_EARTH);
        add_frame_box(b, f, f.at(0, 0.05f, c), 2.2f, 0.08f, 0.35f, rgb(0.353f, 0.251f, 0.173f), light, 0.0f);
        set_material(b, SURFACE_PLAIN);
        for (uint32_t i = 0; i < 7; ++i) {
            const float a = -1.8f + 0.6f * float(i);
            switch (garden_plant(bed, i)) {
            case PLANT_CABBAGE:
                add_frame_ellipsoid(b, f, f.at(a, 0.16f, c), 0.16f, 0.16f, 0.16f, rgb(0.353f, 0.667f, 0.275f), light, 0.0f);
                break;
            case PLANT_PUMPKIN:
                add_frame_ellipsoid(b, f, f.at(a, 0.16f, c), 0.18f, 0.14f, 0.18f, rgb(0.902f, 0.471f, 0.118f), light, 0.05f);
                break;
            case PLANT_LEEK:
                add_lathe(b, f.at(a, 0.06f, c), f.up, leek, rgb(0.314f, 0.588f, 0.235f), light, 0.0f);
                break;
            }
        }
    }
    // The scarecrow beside the beds.
    set_material(b, SURFACE_PLANKS);
    // The post stands beyond the beds' end at 2.2. It runs up through the body and ends inside the
    // head, bridging the small gap between them.
    add_cylinder(b, f.at(2.6f, 0, 0), f.at(2.6f, 1.7f, 0), 0.04f, 0.04f, BUILDING_WOOD, light, 0.0f);
    add_cylinder(b, f.at(2.0f, 1.25f, 0), f.at(3.2f, 1.25f, 0), 0.035f, 0.035f, BUILDING_WOOD, light, 0.0f);
    set_material(b, SURFACE_CLOTH);
    add_frame_ellipsoid(b, f, f.at(2.6f, 1.15f, 0), 0.3f, 0.3f, 0.15f, rgb(0.471f, 0.275f, 0.196f), light, 0.0f);
    set_material(b, SURFACE_PLAIN);
    add_sphere(b, f.at(2.6f, 1.65f, 0), 0.17f, rgb(0.863f, 0.667f, 0.353f), light, 0.0f);
    const LathePoint hat[3] = {{0.24f, 0.0f}, {0.132f, 0.2f}, {0.001f, 0.4f}};
    // The hat's brim is at 1.75, below the top of the head at 1.82, so the hat sits down over it.
    add_lathe(b, f.at(2.6f, 1.75f, 0), f.up, hat, rgb(0.431f, 0.314f, 0.196f), light, 0.0f);
}

void draw_steam_workshop(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const PartAxes f = object_axes(call.frame);
    const float light = call.frame.light;
    const Vec3 right = call.frame.camera_right, up = call.frame.camera_up;
    set_material(b, SURFACE_METAL);
    add_cylinder(b, f.at(-0.7f, 0.55f, 0), f.at(0.7f, 0.55f, 0), 0.5f, 0.5f, rgb(0.706f, 0.510f, 0.275f), light, 0.1f);
    for (float a : {-0.6f, 0.0f, 0.6f})
        add_cylinder(b, f.at(a, 0.55f, -0.03f), f.at(a, 0.55f, 0.03f), 0.53f, 0.53f, rgb(0.471f, 0.353f, 0.235f), light,
                     0.05f);
    // The chimney starts at 0.9, inside the boiler whose top is at 1.05, so no gap shows where
    // they meet.
    add_cylinder(b, f.at(0.5f, 0.9f, 0), f.at(0.5f, 2.3f, 0), 0.12f, 0.1f, rgb(0.275f, 0.259f, 0.275f), light, 0.0f);
    const Colour brass = rgb(0.588f, 0.471f, 0.235f);
    add_cylinder(b, f.at(-1.0f, 0.9f, 0), f.at(-0.9f, 0.9f, 0), 0.45f, 0.45f, brass, light, 0.1f);
    for (int k = 0; k < 10; ++k) {
        // Ten evenly spaced teeth turn together, one revolution in about 5.2 seconds.
        const float phi = float(k) * 2.0f * HALF_TURN / 10.0f + WHEEL_SPEED * call.time;
        const float c = std::cos(phi), s = std::sin(phi);
        // The tooth's first two axes are the radial and tangential directions at phi, so it keeps
        // pointing outward as the wheel turns. It spans radii 0.42 to 0.58 and so bites into the
        // disc of radius 0.45.
        add_rounded_box(b, f.at(-0.95f, 0.9f + 0.5f * s, 0.5f * c), (f.forward * c + f.up * s) * 0.08f,
                        (f.up * c - f.forward * s) * 0.05f, f.side * 0.05f, brass, light, 0.1f);
    }
    set_material(b, SURFACE_PLAIN);
    for (int j = 0; j < 4; ++j) {
        // Four puffs share a 2.5 second cycle, a quarter apart: at time 0 they are at heights 2.4,
        // 2.9, 3.4 and 3.9. Each widens and fades to zero alpha before it starts again at the
        // chimney's mouth.
        const float q = frac(0.4f * call.time + float(j) / 4.0f);
        add_billboard(call.glow, f.at(0.5f + 0.3f * q, 2.4f + 2.0f * q, 0), 0.6f * q + 0.2f,
                      rgb(0.824f, 0.824f, 0.863f, 0.3f * (1.0f - q)), right, up, false);
    }
    // Placed 0.02 in front of the boiler's surface, which is 0.5 from its axis, so that the glow
    // is not buried in the metal.
    add_billboard(call.glow, f.at(0.2f, 0.55f, 0.52f), 0.12f, rgb(1.000f, 0.627f, 0.235f), right, up, false);
    const Colour lamp = rgb(0.549f, 0.863f, 1.000f);
    add_billboard(call.glow, f.at(0, 1.3f, 0.5f), 0.07f, lamp, right, up, false);
    add_billboard(call.glow, f.at(0, 1.3f, 0.5f), 0.45f, with_alpha(lamp, 0.25f), right, up, false);
}

void draw_watchtower(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const Vec3 P = call.frame.position;
    const float light = call.frame.light;
    const Vec3 right = call.frame.camera_right, up = call.frame.camera_up;
    auto at = [&](float x, float y, float z) { return P + Vec3{x, y, z}; };
    set_material(b, SURFACE_PLANKS);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The legs lean inward from 0.8 to 0.64 and go on past the platform up to 3.6.
    for (const auto& c : corners)
        add_cylinder(b, at(c[0] * 0.8f, 0, c[1] * 0.8f), at(c[0] * 0.64f, 3.6f, c[1] * 0.64f), 0.08f, 0.07f, BUILDING_WOOD, light,
                     0.0f);
    add_rounded_box(b, at(0, 3.0f, 0), {0.95f, 0, 0}, {0, 0.07f, 0}, {0, 0, 0.95f}, rgb(0.440f, 0.307f, 0.193f), light,
                    0.0f);
    // Each pass adds two opposite-facing railings by using the same value first as x and then as
    // z, so two passes close all four sides.
    for (float x : {0.9f, -0.9f}) {
        add_rounded_box(b, at(x, 3.3f, 0), {0.04f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.9f}, BUILDING_WOOD, light, 0.0f);
        add_rounded_box(b, at(0, 3.3f, x), {0.9f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.04f}, BUILDING_WOOD, light, 0.0f);
    }
    const LathePoint roof[3] = {{1.3f, 0.0f}, {0.715f, 0.6f}, {0.001f, 1.2f}};
    add_lathe(b, at(0, 4.2f, 0), WORLD_UP, roof, rgb(0.275f, 0.431f, 0.235f), light, 0.0f);
    add_cylinder(b, at(0.7f, 3.6f, 0.7f), at(0.7f, 4.2f, 0.7f), 0.03f, 0.03f, BUILDING_WOOD, light, 0.0f);
    for (int j = 0; j < 9; ++j) {
        // The rungs go from 0.3 to 2.86, ending just under the platform, and stand at z = 1.0,
        // clear of its edge at 0.95.
        const float h = 0.3f + 0.32f * float(j);
        add_cylinder(b, at(-0.25f, h, 1.0f), at(0.25f, h, 1.0f), 0.025f, 0.025f, BUILDING_WOOD, light, 0.0f);
    }
    set_material(b, SURFACE_CLOTH);
    // The flag swings as a whole by up to 0.08 along z. Its near edge is at x = 0, where the pole
    // stands.
    add_rounded_box(b, at(0.25f, 5.5f, 0.08f * std::sin(3.0f * call.time)), {0.25f, 0, 0}, {0, 0.14f, 0},
                    {0, 0, 0.01f}, rgb(0.235f, 0.588f, 0.275f), light, 0.1f);
    set_material(b, SURFACE_PLANKS);
    // The pole starts below the roof's peak at 5.4, so its foot is hidden in the roof.
    add_cylinder(b, at(0, 5.2f, 0), at(0, 5.8f, 0), 0.025f, 0.02f, BUILDING_WOOD, light, 0.0f);
    set_material(b, SURFACE_PLAIN);
    const Colour lamp = rgb(1.000f, 0.824f, 0.471f);
    add_billboard(call.glow, at(0, 3.6f, 0), 0.07f, lamp, right, up, false);
    add_billboard(call.glow, at(0, 3.6f, 0), 0.45f, with_alpha(lamp, 0.25f), right, up, false);
}
