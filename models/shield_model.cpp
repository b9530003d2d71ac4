// The player's heater shield: dark planks in a metal rim with a brass inlay
// and rivets, a domed boss with a brass cap, a small emblem, two bands and
// an iron-mounted grip with a leather wrap.
#include <array>

#include "mesh/primitives.h"
#include "models/item_models.h"

namespace {

// The outline (y across, z up), a flat top, slanted shoulders and a point.
constexpr std::array<std::array<float, 2>, 9> OUTLINE{{
    {-0.167f, 0.125f}, {-0.115f, 0.182f}, {0.115f, 0.182f}, {0.167f, 0.125f}, {0.145f, -0.071f},
    {0.082f, -0.158f}, {0.0f, -0.22f}, {-0.082f, -0.158f}, {-0.145f, -0.071f},
}};

constexpr Colour PLANKS{0.239f, 0.180f, 0.176f, 1.0f};
constexpr Colour RIM{0.510f, 0.439f, 0.400f, 1.0f};
constexpr Colour RIM_EDGE{0.347f, 0.299f, 0.272f, 1.0f};  // 0.68 × the rim
constexpr Colour SHIELD_BRASS{0.737f, 0.549f, 0.302f, 1.0f};
constexpr Colour SHIELD_IRON{0.361f, 0.376f, 0.424f, 1.0f};
constexpr Colour GRIP_WOOD{0.376f, 0.243f, 0.149f, 1.0f};
constexpr Colour SHIELD_LEATHER{0.275f, 0.173f, 0.118f, 1.0f};

// The placement of the shield: local points to world points.
struct ShieldFrame {
    Vec3 c, x, y, z;
    Vec3 at(float px, float py, float pz) const { return c + x * px + y * py + z * pz; }
    // Outline point i scaled by k toward the centre, at depth px.
    Vec3 rim(size_t i, float k, float px) const {
        const auto& o = OUTLINE[i % OUTLINE.size()];
        return at(px, k * o[0], k * o[1]);
    }
};


}  // namespace

void draw_shield(MeshBatch& b, Vec3 C, Vec3 X, Vec3 Y, Vec3 Z, float gleam) {
    const ShieldFrame s{C, X, Y, Z};
    const Vec3 face = normalize_or_zero(X * -1.0f);
    const float rim_light[4] = {0.52f, 0.52f, 0.52f, 0.52f};
    const float inlay_light[4] = {0.57f, 0.57f, 0.57f, 0.57f};
    for (size_t i = 0; i < OUTLINE.size(); ++i) {
        const size_t j = i + 1;
        b.material = SURFACE_PLANKS;
        add_triangle(b, s.at(-0.032f, 0.0f, -0.012f), s.rim(i, 0.87f, 0.006f), s.rim(j, 0.87f, 0.006f),
                     scale_colour(PLANKS, 0.89f + 0.09f * float(i % 3)), 0.65f, 0.0f, face);
        add_quad(b, s.rim(i, 1.0f, 0.018f), s.rim(j, 1.0f, 0.018f), s.rim(j, 0.87f, 0.006f), s.rim(i, 0.87f, 0.006f),
                 RIM, rim_light, 0.19f * gleam, face, SURFACE_METAL);
        const auto& o0 = OUTLINE[i];
        const auto& o1 = OUTLINE[j % OUTLINE.size()];
        const Vec3 outward = normalize_or_zero(Y * (o0[1] - o1[1]) + Z * (o1[0] - o0[0]));
        add_quad(b, s.rim(i, 1.0f, 0.018f), s.rim(j, 1.0f, 0.018f), s.rim(j, 1.0f, 0.032f), s.rim(i, 1.0f, 0.032f),
                 RIM_EDGE, rim_light, 0.0f, outward, SURFACE_METAL);
        add_quad(b, s.rim(i, 0.88f, 0.01f), s.rim(j, 0.88f, 0.01f), s.rim(j, 0.84f, 0.01f), s.rim(i, 0.84f, 0.01f),
                 SHIELD_BRASS, inlay_light, 0.04f, face, SURFACE_METAL);
        b.material = SURFACE_METAL;
        add_sphere(b, s.rim(i, 0.93f, -0.005f), 0.009f, SHIELD_BRASS, 0.56f, 0.1f);
    }
    b.material = SURFACE_METAL;
    add_ellipsoid(b, s.at(-0.035f, 0.0f, 0.032f), Y * 0.043f, Z * 0.041f, X * 0.018f, RIM, 0.65f, 0.05f);
    add_ellipsoid(b, s.at(-0.049f, 0.0f, 0.032f), Y * 0.021f, Z * 0.025f, X * 0.009f, SHIELD_BRASS, 0.66f, 0.48f * gleam);
    constexpr std::array<std::array<float, 2>, 7> EMBLEM{{
        {-0.041f, -0.095f}, {-0.05f, -0.055f}, {-0.023f, -0.074f}, {0.0f, -0.045f},
        {0.023f, -0.074f}, {0.05f, -0.055f}, {0.041f, -0.095f},
    }};
    for (size_t i = 0; i + 1 < EMBLEM.size(); ++i)
        add_cylinder(b, s.at(-0.034f, EMBLEM[i][0], EMBLEM[i][1]), s.at(-0.034f, EMBLEM[i + 1][0], EMBLEM[i + 1][1]),
                     0.0035f, 0.0035f, SHIELD_BRASS, 0.65f, 0.08f);
    add_cylinder(b, s.at(-0.034f, -0.041f, -0.095f), s.at(-0.034f, 0.041f, -0.095f), 0.0035f, 0.0035f, SHIELD_BRASS, 0.65f,
                 0.08f);
    for (float sg : {-1.0f, 1.0f}) {
        const Vec3 a = s.at(-0.022f, 0.091f * sg, 0.104f), m = s.at(-0.029f, 0.072f * sg, 0.035f);
        add_cylinder(b, a, m, 0.007f, 0.007f, SHIELD_BRASS, 0.57f, 0.05f);
        add_cylinder(b, m, s.at(-0.029f, 0.035f * sg, -0.092f), 0.007f, 0.004f, SHIELD_BRASS, 0.57f, 0.05f);
    }
    // Grip mounts, lower then upper: from the back of the face to the grip bar.
    for (const auto& [z, z_bar] : {std::array<float, 2>{-0.043f, -0.028f}, std::array<float, 2>{0.107f, 0.092f}}) {
        add_cylinder(b, s.at(-0.012f, 0.0f, z), s.at(-0.068f, 0.0f, z_bar), 0.009f, 0.0075f, SHIELD_IRON, 0.55f, 0.0f);
        add_sphere(b, s.at(-0.014f, 0.0f, z), 0.011f, SHIELD_BRASS, 0.6f, 0.08f);
    }
    b.material = SURFACE_PLANKS;
    add_cylinder(b, s.at(-0.068f, 0.0f, -0.038f), s.at(-0.068f, 0.0f, 0.102f), 0.0085f, 0.0085f, GRIP_WOOD, 0.55f,
                 0.0f);
    b.material = SURFACE_CLOTH;
    add_cylinder(b, s.at(-0.068f, 0.0f, -0.01f), s.at(-0.068f, 0.0f, 0.074f), 0.0098f, 0.0098f, SHIELD_LEATHER, 0.55f, 0.0f);
    b.material = SURFACE_METAL;
    add_sphere(b, s.at(-0.068f, 0.0f, -0.038f), 0.0105f, SHIELD_BRASS, 0.6f, 0.08f);
    add_sphere(b, s.at(-0.068f, 0.0f, 0.102f), 0.0105f, SHIELD_BRASS, 0.6f, 0.08f);
}
