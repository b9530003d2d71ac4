// The creature part builders.
#include "models/creature_parts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The quad's far edge and the base of the tip triangle both use this factor; if they differed, the
// cloth would split or step at B.
constexpr float CLOTH_NARROWING = 0.78f;   // width at B against the top edge
constexpr float CLOTH_TIP_SHADE = 0.79f;   // the point at C is this much darker
constexpr float SPIKE_DARK = 0.91f;
constexpr float SPIKE_LIGHT = 1.1f;
// The stance formula divides by 0.3, half of this value, so that it ends at exactly -1 where the
// swing begins. Changing one without the other makes the foot jump.
constexpr float SWING_START = 0.6f;        // share of the step cycle on the ground

const Colour SKULL_BONE{0.769f, 0.718f, 0.631f, 1.0f};
const Colour SOCKET{0.071f, 0.051f, 0.086f, 1.0f};

// Unlike the public builders, this takes a world radius already multiplied by the scale and a
// colour already flashed, so callers must do both first and the flash is not applied twice.
void sphere(ModelFrame& f, Vec3 centre, float radius, Colour flashed) {
    add_ellipsoid(f.batch, centre, Vec3{radius, 0.0f, 0.0f}, Vec3{0.0f, radius, 0.0f}, Vec3{0.0f, 0.0f, radius},
                  flashed, f.light, 0.0f);
}

}  // namespace

void add_cloth_panel(ModelFrame& f, Vec3 a, Vec3 b, Vec3 c, float w, Colour colour, float emissive) {
    const Vec3 half = f.side * (w * f.scale);
    // The normal is perpendicular to the side axis and the fall of the cloth. It comes out zero
    // when A and B coincide or lie along the side axis.
    const Vec3 normal = normalize_or_zero(cross(half, b - a));
    const Colour flashed = hurt_flash(f, colour);
    const float lights[4] = {f.light, f.light, f.light, f.light};
    add_quad(f.batch, a - half, a + half, b + half * CLOTH_NARROWING, b - half * CLOTH_NARROWING, flashed, lights,
             emissive, normal, SURFACE_CLOTH);
    // The triangle call has no surface argument, unlike the quad above, so the cloth surface is
    // set on the batch and the caller's material put back afterwards.
    const float previous = f.batch.material;
    f.batch.material = SURFACE_CLOTH;
    const Colour tip{flashed.r * CLOTH_TIP_SHADE, flashed.g * CLOTH_TIP_SHADE, flashed.b * CLOTH_TIP_SHADE, 1.0f};
    add_triangle(f.batch, b - half * CLOTH_NARROWING, b + half * CLOTH_NARROWING, c, tip, f.light, emissive, normal);
    f.batch.material = previous;
}

// The surface is whatever batch.material holds at the call, so callers such as add_skull set it
// first.
void add_part_ellipsoid(ModelFrame& f, Vec3 centre, float forward_half, float up_half, float side_half,
                        Colour colour) {
    add_ellipsoid(f.batch, centre, tilted_forward(f) * (forward_half * f.scale), tilted_up(f) * (up_half * f.scale),
                  f.side * (side_half * f.scale), hurt_flash(f, colour), f.light, 0.0f);
}

void add_glowing_eyes(ModelFrame& f, Vec3 centre, float spacing, float radius, Colour rgba) {
    // The halo replaces the caller's alpha with its own fixed one and keeps only the colour.
    const Colour halo{rgba.r, rgba.g, rgba.b, 0.26f};
    for (float sigma : {-1.0f, 1.0f}) {
        const Vec3 eye = centre + f.side * (sigma * spacing * f.scale);
        add_billboard(f.glow, eye, radius * f.scale, rgba, f.cam_right, f.cam_up, false);
        add_billboard(f.glow, eye, 3.4f * radius * f.scale, halo, f.cam_right, f.cam_up, false);
    }
}

// Each leg runs the same cycle half a turn apart. An amount of 0 removes stride, lift and bob,
// leaving the feet under the hips. The bob follows twice the phase, once per step, and is returned
// in model units, not multiplied by the scale.
float add_walking_legs(ModelFrame& f, float phase, float amount, float hip_height, float half_spread,
                       float stride, float thigh_radius, float foot_radius, Colour leg, Colour foot) {
    const float bob = 0.033f * amount * std::cos(2.0f * phase);
    const float s_ = f.scale;
    for (float sigma : {-1.0f, 1.0f}) {
        const float psi = sigma < 0.0f ? phase : phase + HALF_TURN;
        float cycle = psi / FULL_TURN;
        // Taking the floor keeps the share in range for negative phases too: a cycle of -0.25
        // gives 0.75. A tiny negative cycle can round up to 1, which the next line sends back to
        // 0.
        float g = cycle - std::floor(cycle);
        if (!(g >= 0.0f && g < 1.0f)) g = 0.0f;  // rounding at the turn
        float s, lift;
        if (g < SWING_START) {
            // On the ground the foot moves back at a steady rate: g = 0 gives 1, 0.3 gives 0 and
            // 0.6 gives -1.
            s = 1.0f - g / 0.3f;
            lift = 0.0f;
        } else {
            const float q = (g - SWING_START) / (1.0f - SWING_START);
            // The swing eases from -1 back to 1, meeting the stance at both ends without a jump.
            // At g = 0.8, q is 0.5, so the foot is level with the hip and at its highest.
            s = 2.0f * q * q * (3.0f - 2.0f * q) - 1.0f;
            lift = std::sin(HALF_TURN * q);
        }
        // The stride follows move_dir rather than the facing, so a creature moving sideways also
        // steps sideways. The base height of foot_radius keeps a planted foot's centre above the
        // ground.
        const Vec3 foot_point = frame_point(f, sigma * half_spread, foot_radius + 0.48f * stride * amount * lift, 0.0f) +
                                f.move_dir * (stride * s * amount * s_);
        const Vec3 hip = frame_point(f, sigma * half_spread, hip_height + bob, 0.035f * amount * std::sin(psi));
        // The bend stays in model units because add_bent_limb scales it. The knee point below
        // therefore multiplies it by the scale itself, to land on the same joint.
        const Vec3 bend = f.forward * ((0.07f + 0.08f * amount * std::max(std::cos(psi), 0.0f)) * hip_height);
        add_bent_limb(f, hip, foot_point, bend, thigh_radius, foot_radius, leg);
        if (f.batch.material == float(SURFACE_METAL)) {
            const Vec3 knee = (hip + foot_point) * 0.5f + bend * s_;
            add_spike(f, knee + f.forward * (0.8f * thigh_radius * s_), 0.93f * thigh_radius, 0.87f * thigh_radius,
                      0.34f * thigh_radius, scale_colour(leg, 1.18f));
            add_spike(f, knee + (foot_point - knee) * 0.55f + f.forward * (0.64f * foot_radius * s_),
                      0.76f * foot_radius, 1.42f * foot_radius, 0.4f * foot_radius, scale_colour(leg, 0.91f));
        }
        // This only raises or lowers the foot's centre along the toe direction; the ellipsoid's
        // own axes stay level.
        const float k = (0.1f * lift - 0.06f * s) * amount;
        const Vec3 toe{f.forward.x, k, f.forward.z};
        add_ellipsoid(f.batch, foot_point + toe * (0.8f * foot_radius * s_), f.forward * (1.7f * foot_radius * s_),
                      WORLD_UP * (0.9f * foot_radius * s_), f.side * (1.1f * foot_radius * s_), hurt_flash(f, foot),
                      f.light, 0.0f);
    }
    return bob;
}

void add_tapered_capsule(ModelFrame& f, Vec3 a, Vec3 b, float ra, float rb, Colour colour) {
    const Colour flashed = hurt_flash(f, colour);
    add_cylinder(f.batch, a, b, ra * f.scale, rb * f.scale, flashed, f.light, 0.0f);
    sphere(f, a, ra * f.scale, flashed);
    sphere(f, b, rb * f.scale, flashed);
}

void add_bent_limb(ModelFrame& f, Vec3 s, Vec3 e, Vec3 bend, float rs, float re, Colour colour) {
    const Colour flashed = hurt_flash(f, colour);
    const Vec3 joint = (s + e) * 0.5f + bend * f.scale;
    // Both tubes and the joint sphere share this mean radius, so the limb has no step at the
    // joint: 0.1 and 0.06 meet at 0.08.
    const float mean = 0.5f * (rs + re) * f.scale;
    add_cylinder(f.batch, s, joint, rs * f.scale, mean, flashed, f.light, 0.0f);
    add_cylinder(f.batch, joint, e, mean, re * f.scale, flashed, f.light, 0.0f);
    sphere(f, s, rs * f.scale, flashed);
    sphere(f, joint, mean, flashed);
    sphere(f, e, re * f.scale, flashed);
}

void add_zigzag_crest(ModelFrame& f, float z0, float y0, float size, Colour colour, float emissive) {
    // Points are side offset and height in multiples of size. The last repeats the first, so the
    // seven strips close the outline.
    constexpr std::array<std::array<float, 2>, 8> OUTLINE{{
        {-1.0f, -0.5f}, {-1.15f, 0.75f}, {-0.45f, 0.1f}, {0.0f, 1.0f},
        {0.45f, 0.1f}, {1.15f, 0.75f}, {1.0f, -0.5f}, {-1.0f, -0.5f},
    }};
    Vec3 previous = frame_point(f, OUTLINE[0][0] * size, y0 + OUTLINE[0][1] * size, z0);
    for (size_t i = 1; i < OUTLINE.size(); ++i) {
        const Vec3 next = frame_point(f, OUTLINE[i][0] * size, y0 + OUTLINE[i][1] * size, z0);
        add_flat_strip(f, previous, next, 0.1f * size, colour, emissive);
        previous = next;
    }
}

void add_flat_strip(ModelFrame& f, Vec3 p0, Vec3 p1, float w, Colour colour, float emissive) {
    const Vec3 u = tilted_forward(f);
    // The half-width runs across the band, making it 2w wide in model units. A band of no length,
    // or one along the tilted forward axis, gets zero width.
    const Vec3 v = normalize_or_zero(cross(u, p1 - p0)) * (w * f.scale);
    const float lights[4] = {f.light, f.light, f.light, f.light};
    add_quad(f.batch, p0 - v, p1 - v, p1 + v, p0 + v, hurt_flash(f, colour), lights, emissive, u, SURFACE_METAL);
}

void add_upright_lathe(ModelFrame& f, Vec3 base, std::span<const LathePoint> profile, Colour colour,
                       float emissive) {
    // The profile is scaled into a fixed local array, so the caller's points stay unchanged and
    // the count must be capped at the array's size.
    std::array<LathePoint, UPRIGHT_LATHE_MAX_POINTS> scaled;
    const size_t n = std::min(profile.size(), scaled.size());
    for (size_t i = 0; i < n; ++i) scaled[i] = {profile[i].radius * f.scale, profile[i].height * f.scale};
    add_lathe(f.batch, base, tilted_up(f), std::span<const LathePoint>(scaled.data(), n), hurt_flash(f, colour),
              f.light, emissive);
}

void add_spike(ModelFrame& f, Vec3 base, float side_half, float up_half, float length, Colour colour) {
    const float s = f.scale;
    const Vec3 tip = base + f.forward * (length * s);
    const Vec3 a = f.side * (side_half * s), u = WORLD_UP * (up_half * s);
    // The first point is repeated at the end so that face i can use i + 1 without wrapping. Faces
    // 0 to 2 lie on the positive side and take the dark shade, 3 to 5 the light one. The base has
    // no cap.
    const std::array<Vec3, 7> ring{base + u,
                                   base + a + u * 0.32f,
                                   base + a * 0.8f - u * 0.65f,
                                   base - u,
                                   base - a * 0.8f - u * 0.65f,
                                   base - a + u * 0.32f,
                                   base + u};
    const Colour dark = hurt_flash(f, scale_colour(colour, SPIKE_DARK));
    const Colour lit = hurt_flash(f, scale_colour(colour, SPIKE_LIGHT));
    for (size_t i = 0; i < 6; ++i) {
        const Vec3 normal = normalize_or_zero(cross(ring[i] - tip, ring[i + 1] - tip));
        add_triangle(f.batch, tip, ring[i], ring[i + 1], i < 3 ? dark : lit, f.light, 0.0f, normal);
    }
}

void add_skull(ModelFrame& f, float z0, float y0, float j, Colour eyes) {
    f.batch.material = SURFACE_BARK;
    add_part_ellipsoid(f, frame_point(f, 0.0f, y0 + 0.035f, z0), 0.132f, 0.146f, 0.115f, SKULL_BONE);
    for (float sigma : {-1.0f, 1.0f}) {
        f.batch.material = SURFACE_BARK;
        add_part_ellipsoid(f, frame_point(f, 0.081f * sigma, y0 - 0.027f, z0 + 0.095f), 0.067f, 0.028f, 0.028f, SKULL_BONE);
        f.batch.material = SURFACE_PLAIN;
        add_part_ellipsoid(f, frame_point(f, 0.051f * sigma, y0 + 0.028f, z0 + 0.118f), 0.024f, 0.04f, 0.037f,
                           SOCKET);
        f.batch.material = SURFACE_BARK;
        // Only the front end drops by j while the rear stays put, so the jaw opens as if hinged: j
        // = 0.05 moves the front from y0 - 0.106 to y0 - 0.156. The chin bar and lower teeth
        // subtract the same j to stay with it.
        add_tapered_capsule(f, frame_point(f, 0.087f * sigma, y0 - 0.053f, z0 + 0.011f),
                            frame_point(f, 0.06f * sigma, y0 - 0.106f - j, z0 + 0.108f), 0.022f, 0.02f, SKULL_BONE);
    }
    add_tapered_capsule(f, frame_point(f, -0.06f, y0 - 0.108f - j, z0 + 0.104f),
                        frame_point(f, 0.06f, y0 - 0.108f - j, z0 + 0.104f), 0.022f, 0.022f, SKULL_BONE);
    f.batch.material = SURFACE_PLAIN;
    add_part_ellipsoid(f, frame_point(f, 0.0f, y0 - 0.014f, z0 + 0.139f), 0.013f, 0.022f, 0.016f, SOCKET);
    for (float x : {-0.044f, -0.022f, 0.0f, 0.022f, 0.044f}) {
        // Teeth further from the middle sit further back to follow the curve of the face: at x =
        // 0.044 the setback is about 0.017.
        add_part_ellipsoid(f, frame_point(f, x, y0 - 0.067f, z0 + 0.147f - 0.38f * std::fabs(x)), 0.011f, 0.016f,
                           0.009f, SKULL_BONE);
        add_part_ellipsoid(f, frame_point(f, x, y0 - 0.09f - j, z0 + 0.141f - 0.38f * std::fabs(x)), 0.009f, 0.011f,
                           0.008f, SKULL_BONE);
    }
    // The sockets reach forward to z0 + 0.142, so the eyes at z0 + 0.147 sit just in front and are
    // not buried in them.
    add_glowing_eyes(f, frame_point(f, 0.0f, y0 + 0.029f, z0 + 0.147f), 0.051f, 0.017f, eyes);
}

// The raise is applied first and the strike then pulls from that result, so a full strike reaches
// the struck pose whatever the raise. With raise 1, strike 0.5 and rise 0, the height is halfway
// between 2.96 and 0.69, or 1.825.
Vec3 blend_model_point(const ModelFrame& f, float x, float phase, float amount, float lift, float rise, float raise,
                       float strike) {
    // Multiplying the swing by x sends the two hands in opposite directions.
    const Vec3 rest = frame_point(f, 0.65f * x, 1.04f + rise + 0.13f * lift,
                                  0.29f - 0.24f * lift + 0.16f * x * std::sin(phase) * amount);
    const Vec3 raised = frame_point(f, 0.28f * x, 2.96f + rise, 0.1f);
    const Vec3 struck = frame_point(f, 0.4f * x, 0.69f + rise, 0.93f);
    const Vec3 q = rest + (raised - rest) * std::clamp(raise, 0.0f, 1.0f);
    return q + (struck - q) * std::clamp(strike, 0.0f, 1.0f);
}
