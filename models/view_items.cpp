// The held items of the first-person view.
#include "models/view_items.h"

#include <array>
#include <cmath>

#include "mesh/primitives.h"
#include "models/item_models.h"

namespace {

// Indexed by forge level through forge_colour, so the order of the rows matters.
constexpr std::array<Colour, 4> FORGE_COLOURS{{
    rgb(0.698f, 0.722f, 0.776f),  // Iron
    rgb(0.808f, 0.831f, 0.894f),  // Steel
    rgb(0.588f, 0.839f, 0.729f),  // Gnomesteel
    rgb(0.769f, 0.690f, 1.0f),    // Starmetal
}};
constexpr Colour ITEM_WOOD = rgb(0.431f, 0.290f, 0.173f);
constexpr Colour ITEM_LEATHER = rgb(0.259f, 0.157f, 0.110f);
constexpr Colour ITEM_BRASS = rgb(0.745f, 0.573f, 0.251f);
constexpr Colour FANG_STEEL = rgb(0.769f, 0.8f, 0.839f);
constexpr Colour MOON_STEEL = rgb(0.51f, 0.784f, 1.0f);
constexpr Colour MOON_GEM = rgb(0.518f, 0.835f, 1.0f);
constexpr Colour ITEM_MOON_GLOW{0.431f, 0.745f, 1.0f, 0.22f};
constexpr Colour AXE_COLLAR = rgb(0.353f, 0.361f, 0.408f);
constexpr Colour AXE_EDGE = rgb(0.902f, 0.918f, 0.957f);
constexpr Colour AXE_NECK = rgb(0.416f, 0.408f, 0.451f);
constexpr Colour SPEAR_SOCKET = rgb(0.471f, 0.431f, 0.376f);
constexpr Colour WAND_TIP = rgb(0.314f, 0.192f, 0.176f);
constexpr Colour FLASK_DRAUGHT = rgb(0.773f, 0.369f, 0.122f);

// Gives the four corners the same light and passes metal explicitly, so blade faces do not depend
// on the batch's current material.
void quad(MeshBatch& b, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Colour c, float light, float emissive, Vec3 normal) {
    const float lights[4] = {light, light, light, light};
    add_quad(b, p0, p1, p2, p3, c, lights, emissive, normal, SURFACE_METAL);
}


// A tube of `length` along D starting `at` along D from H.
void band(MeshBatch& b, Vec3 H, Vec3 D, float at, float length, float r0, float r1, Colour c, float light,
          float emissive) {
    add_cylinder(b, H + at * D, H + (at + length) * D, r0, r1, c, light, emissive);
}

// The hilt of the sword-like weapons.
void sword_hilt(MeshBatch& b, MeshBatch& glow, bool moon, Vec3 H, Vec3 D, Vec3 W, Vec3 T, Vec3 right, Vec3 up) {
    // Centre of the crossguard. The blades that use this hilt start at 0.04 along D, inside the
    // guard's 0.008 radius around 0.035, which hides their open base.
    const Vec3 G = H + 0.035f * D;
    b.material = SURFACE_METAL;
    add_cylinder(b, G - 0.048f * W, G + 0.048f * W, 0.008f, 0.008f, ITEM_BRASS, 0.35f, 0.05f);
    // The guard's ends turn toward the blade and slightly outward.
    add_cylinder(b, G - 0.048f * W, G - 0.048f * W + 0.018f * D - 0.005f * W, 0.01f, 0.006f, ITEM_BRASS, 0.48f, 0.05f);
    add_cylinder(b, G + 0.048f * W, G + 0.048f * W + 0.018f * D + 0.005f * W, 0.01f, 0.006f, ITEM_BRASS, 0.48f, 0.05f);
    add_ellipsoid(b, H - 0.075f * D, 0.013f * D, 0.015f * W, 0.015f * T, ITEM_BRASS, 0.35f, 0.05f);
    if (moon) add_ellipsoid(b, G, 0.016f * D, 0.012f * W, 0.014f * T, MOON_GEM, 0.55f, 0.65f);
    b.material = SURFACE_CLOTH;
    // The grip starts at -0.065, inside the pommel, whose upper end reaches -0.062.
    add_cylinder(b, H - 0.065f * D, H + 0.03f * D, 0.0095f, 0.0085f, ITEM_LEATHER, 0.35f, 0.0f);
    b.material = SURFACE_METAL;
    band(b, H, D, -0.06f, 0.003f, 0.011f, 0.011f, ITEM_BRASS, 0.47f, 0.02f);
    band(b, H, D, -0.048f, 0.003f, 0.0105f, 0.0105f, ITEM_BRASS, 0.47f, 0.02f);
    band(b, H, D, 0.022f, 0.003f, 0.01f, 0.01f, ITEM_BRASS, 0.47f, 0.02f);
    // The halo goes to the separate glow batch and uses the camera axes so it faces the viewer. At
    // 0.22 it sits near the middle of the blade, which runs from 0.04 to 0.42.
    if (moon) add_billboard(glow, H + 0.22f * D, 0.22f, ITEM_MOON_GLOW, right, up, true);
}

void greataxe(MeshBatch& b, Colour forge, Vec3 H, Vec3 D, Vec3 W, Vec3 T) {
    // Centre of the axe head. The collar around it spans 0.33 to 0.45 along D and covers the
    // shaft's end at 0.44.
    const Vec3 C = H + 0.39f * D;
    b.material = SURFACE_PLANKS;
    add_cylinder(b, H - 0.14f * D, H + 0.44f * D, 0.013f, 0.012f, ITEM_WOOD, 0.35f, 0.0f);
    b.material = SURFACE_METAL;
    add_cylinder(b, C - 0.06f * D, C + 0.06f * D, 0.017f, 0.017f, AXE_COLLAR, 0.35f, 0.0f);
    // The crescent head over eleven angles, thinning toward its edge.
    auto inner = [&](float th) { return C + 0.014f * W + 0.055f * std::sin(th) * D; };
    // The edge stands 0.125 out at the middle angle and about 0.081 at either end, which makes the
    // crescent. Its tips spread about 0.096 along D against 0.05 for the inner line.
    auto outer = [&](float th) { return C + (0.05f + 0.075f * std::cos(th)) * W + 0.105f * std::sin(th) * D; };
    for (int k = 0; k < 10; ++k) {
        // The end angle uses the same formula as the next strip's start, so neighbouring strips
        // meet without cracks.
        const float a0 = -1.15f + 2.3f * float(k) / 10.0f, a1 = -1.15f + 2.3f * float(k + 1) / 10.0f;
        const Vec3 i0 = inner(a0), i1 = inner(a1), o0 = outer(a0), o1 = outer(a1);
        // Builds the two faces, mirrored across the head's plane. Half thickness falls from 0.009
        // at the inner line to 0.0015 at the edge.
        for (float s : {1.0f, -1.0f})
            quad(b, i0 + 0.009f * s * T, i1 + 0.009f * s * T, o1 + 0.0015f * s * T, o0 + 0.0015f * s * T, forge, 0.35f,
                 0.05f, s * T);
        // The cutting edge: its normal out of the crescent, away from the inner line.
        const Vec3 mid = 0.5f * (o0 + o1), along = o1 - o0;
        Vec3 out = normalize_or_zero(cross(along, T));
        // The cross product may point either way depending on the axes' handedness, so it is
        // checked against the direction from the inner line to the edge.
        if (dot(out, mid - 0.5f * (i0 + i1)) < 0.0f) out = -out;
        quad(b, o0 + 0.0015f * T, o1 + 0.0015f * T, o1 - 0.0015f * T, o0 - 0.0015f * T, AXE_EDGE, 0.4f, 0.12f, out);
    }
    const LathePoint spike[3] = {{0.016f, 0.0f}, {0.0088f, 0.04f}, {0.001f, 0.08f}};
    // Runs along -W, opposite the crescent, and starts inside the collar.
    add_lathe(b, C - 0.012f * W, -W, spike, forge, 0.35f, 0.05f);
    add_cylinder(b, C + 0.012f * W, C + 0.055f * W, 0.028f, 0.013f, AXE_NECK, 0.43f, 0.0f);
    add_sphere(b, H - 0.145f * D, 0.016f, ITEM_BRASS, 0.35f, 0.05f);
}

void spear(MeshBatch& b, Colour forge, Vec3 H, Vec3 D, Vec3 W, Vec3 T) {
    // Top of the shaft and base of the head. The socket spans it from -0.04 to 0.01, covering the
    // joint, and the 0.16 blade puts the tip 0.78 from the hand.
    const Vec3 K = H + 0.62f * D;
    b.material = SURFACE_PLANKS;
    add_cylinder(b, H - 0.2f * D, K, 0.011f, 0.01f, ITEM_WOOD, 0.35f, 0.0f);
    b.material = SURFACE_METAL;
    add_cylinder(b, K - 0.04f * D, K + 0.01f * D, 0.014f, 0.012f, SPEAR_SOCKET, 0.35f, 0.0f);
    add_cylinder(b, K - 0.014f * D, K - 0.006f * D, 0.016f, 0.016f, ITEM_BRASS, 0.5f, 0.05f);
    add_cylinder(b, K - 0.039f * D, K - 0.031f * D, 0.016f, 0.016f, ITEM_BRASS, 0.5f, 0.05f);
    add_curved_blade(b, K, D, W, T, 0.16f, 0.026f, 0.008f, 0.0f, forge, 0.06f);
    b.material = SURFACE_CLOTH;
    // The leather wrap is wider than the shaft, so it shows around the hand.
    add_cylinder(b, H - 0.05f * D, H + 0.06f * D, 0.0135f, 0.0135f, ITEM_LEATHER, 0.35f, 0.0f);
}

}  // namespace

// Levels from 3 upward share the last colour, which keeps the index in range for large values.
Colour forge_colour(uint64_t level) { return FORGE_COLOURS[level < 3 ? level : 3]; }
Colour fang_steel_colour() { return FANG_STEEL; }

Vec3 view_width_axis(Vec3 D, Vec3 camera_right, Vec3 camera_up) {
    // Removes the part of the camera's right that lies along D and flips the rest, so the result
    // points to the camera's left and is square to D. D must be a unit vector.
    const Vec3 w = normalize_or_zero(dot(D, camera_right) * D - camera_right);
    // When D lies along the camera's right nothing remains and the first result is zero, so the
    // axis comes from the camera's up instead.
    return w == Vec3{} ? normalize_or_zero(cross(camera_up, D)) : w;
}

// Sweeps a four-cornered diamond section from base to tip and joins neighbouring stations with
// side faces. No end face is built, so callers start the blade inside a guard or socket.
void add_curved_blade(MeshBatch& b, Vec3 base, Vec3 D, Vec3 W, Vec3 T, float len, float half_width,
                      float half_thickness, float bend, Colour colour, float emissive) {
    std::array<Vec3, 4> previous{};
    Vec3 previous_centre;
    for (int i = 0; i < CURVED_BLADE_STATIONS; ++i) {
        const float t = float(i) / float(CURVED_BLADE_STATIONS - 1);
        // The curve grows with the square of t, so the blade leaves the hilt straight. A bend of
        // 0.12 on a 0.38 blade moves the tip about 0.046 along W, and a negative bend curves it
        // the other way.
        const Vec3 centre = base + len * t * D + bend * len * t * t * W;
        // Width narrows gently to about 0.87 at t = 0.72, then runs straight to zero at the tip.
        // The 0.87 matches the first part's end value, so changing 0.18 or 0.72 alone makes a step
        // in the outline.
        const float u = t < 0.72f ? 1.0f - 0.18f * t : 0.87f * (1.0f - t) / 0.28f;
        // Thickness falls to 0.3 of its start and not to zero, so the tip ends in a short ridge.
        const float v = 1.0f - 0.7f * t;
        // Corners go around the section in order, so each one and the next bound a side face.
        const std::array<Vec3, 4> corners{centre + half_width * u * W, centre + half_thickness * v * T,
                                          centre - half_width * u * W, centre - half_thickness * v * T};
        // The first station has nothing to join to and just records its corners.
        if (i > 0) {
            const Vec3 mid = 0.5f * (centre + previous_centre);
            for (size_t a = 0; a < 4; ++a) {
                const size_t c = (a + 1) % 4;
                const Vec3 p0 = previous[a], p1 = corners[a], p2 = corners[c], p3 = previous[c];
                Vec3 normal = normalize_or_zero(cross(p1 - p0, p3 - p0));
                // If the edges at the first corner give no normal, the opposite pair of edges is
                // tried.
                if (normal == Vec3{}) normal = normalize_or_zero(cross(p2 - p1, p0 - p1));
                // Compares the face centre with the blade's centre line so that normals point
                // outward whatever the handedness of D, W and T.
                if (dot(normal, 0.25f * (p0 + p1 + p2 + p3) - mid) < 0.0f) normal = -normal;
                quad(b, p0, p1, p2, p3, colour, 0.35f, emissive, normal);
            }
        }
        previous = corners;
        previous_centre = centre;
    }
}

// Weapons 2 and 4 keep their own steel and ignore the forge colour. Any number outside 1 to 4,
// including 0, draws the straight sword.
void draw_view_weapon(MeshBatch& b, MeshBatch& glow, uint64_t weapon, Colour forge, Vec3 H, Vec3 D, Vec3 W, Vec3 T,
                      Vec3 right, Vec3 up) {
    switch (weapon) {
        case 1: return greataxe(b, forge, H, D, W, T);
        case 2:
            add_curved_blade(b, H + 0.04f * D, D, W, T, 0.22f, 0.017f, 0.005f, 0.07f, FANG_STEEL, 0.06f);
            return sword_hilt(b, glow, false, H, D, W, T, right, up);
        case 3: return spear(b, forge, H, D, W, T);
        case 4:
            add_curved_blade(b, H + 0.04f * D, D, W, T, 0.38f, 0.024f, 0.006f, 0.12f, MOON_STEEL, 0.75f);
            return sword_hilt(b, glow, true, H, D, W, T, right, up);
        default:
            add_curved_blade(b, H + 0.04f * D, D, W, T, 0.36f, 0.021f, 0.0065f, 0.0f, forge, 0.06f);
            return sword_hilt(b, glow, false, H, D, W, T, right, up);
    }
}

void draw_view_wand(MeshBatch& b, Vec3 H, Vec3 D, Colour tip) {
    b.material = SURFACE_PLANKS;
    add_cylinder(b, H - 0.075f * D, H + 0.15f * D, 0.015f, 0.01f, ITEM_WOOD, 0.61f, 0.0f);
    add_cylinder(b, H + 0.15f * D, H + 0.235f * D, 0.01f, 0.004f, WAND_TIP, 0.61f, 0.0f);
    b.material = SURFACE_METAL;
    for (float at : {-0.068f, 0.051f, 0.137f}) band(b, H, D, at, 0.009f, 0.016f, 0.014f, ITEM_BRASS, 0.62f, 0.16f);
    const LathePoint crystal[3] = {{0.012f, 0.0f}, {0.0066f, 0.012f}, {0.001f, 0.024f}};
    // The crystal's base sits at 0.224, inside the wand tip that ends at 0.235. Its alpha is set
    // to 1 whatever the given colour carries.
    add_lathe(b, H + 0.224f * D, D, crystal, Colour{tip.r, tip.g, tip.b, 1.0f}, 0.68f, 0.55f);
}

// Works out its own width and thickness axes from the camera, where draw_view_weapon expects them
// from the caller.
void draw_view_left_fang(MeshBatch& b, Vec3 H, Vec3 D, Colour forge, Vec3 right, Vec3 up) {
    const Vec3 W = view_width_axis(D, right, up);
    const Vec3 T = cross(W, D);
    b.material = SURFACE_CLOTH;
    add_cylinder(b, H - 0.053f * D, H + 0.035f * D, 0.011f, 0.01f, ITEM_LEATHER, 0.42f, 0.0f);
    b.material = SURFACE_METAL;
    add_cylinder(b, H + 0.034f * D - 0.027f * W, H + 0.034f * D + 0.027f * W, 0.0055f, 0.0055f, ITEM_BRASS, 0.5f, 0.08f);
    add_sphere(b, H - 0.055f * D, 0.012f, ITEM_BRASS, 0.45f, 0.06f);
    // Same size as the weapon 2 blade but with the bend negated, so the pair curve in opposite
    // directions.
    add_curved_blade(b, H + 0.035f * D, D, W, T, 0.22f, 0.017f, 0.005f, -0.07f, forge, 0.06f);
}

void draw_view_flask(MeshBatch& b, Vec3 H, Vec3 D) {
    // The flask's bottom lies 0.02 behind the hand, so the hand closes around the body.
    const Vec3 B = H - 0.02f * D;
    b.material = SURFACE_PLAIN;
    const LathePoint body[6] = {{0.012f, 0.0f},   {0.032f, 0.012f}, {0.033f, 0.045f},
                                {0.019f, 0.067f}, {0.011f, 0.077f}, {0.011f, 0.095f}};
    add_lathe(b, B, D, body, FLASK_DRAUGHT, 0.65f, 0.31f);
    b.material = SURFACE_METAL;
    // Covers the shoulder where the profile narrows into the neck, between 0.067 and 0.077.
    add_cylinder(b, B + 0.066f * D, B + 0.079f * D, 0.016f, 0.016f, ITEM_BRASS, 0.5f, 0.05f);
    b.material = SURFACE_PLANKS;
    // The stopper starts 0.005 inside the neck, which ends at 0.095, so no gap shows.
    add_cylinder(b, B + 0.09f * D, B + 0.104f * D, 0.011f, 0.014f, ITEM_WOOD, 0.5f, 0.0f);
}

void draw_view_shield(MeshBatch& b, Vec3 centre, Vec3 forward, Vec3 side, Vec3 up, float glint) {
    draw_shield(b, centre, forward, side, up, glint);
}

void draw_view_sigil(MeshBatch& glow, Vec3 centre, Vec3 axis_u, Vec3 axis_v, uint8_t spell, float size, float spin,
                     float fade) {
    // The spin arrives as a time in seconds, not an angle: a value of 1 turns the sigil by 1.8
    // radians.
    draw_spell_sigil(glow, centre, axis_u, axis_v, spell, size, spin, fade);
}

// Gives black for a spell number outside the table.
Colour view_spell_colour(uint8_t spell) { return sigil_ring_colour(spell); }
