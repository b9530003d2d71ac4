// The five player weapons: a wooden grip, then a ridged five-sided blade with
// a guard, or the Greataxe's single bit and collar.
#include <algorithm>
#include <array>

#include "mesh/primitives.h"
#include "models/item_models.h"

namespace {

// One weapon's proportions, world units.
struct WeaponModelRow {
    float grip;        // grip length past the hand
    float blade;       // blade length (0 for the axe)
    float half_width;  // blade half-width
    Colour colour;     // blade colour
    float emissive;    // blade glow
    float lean;        // sideways lean of the blade tip against the width axis
};

constexpr Colour WEAPON_STEEL{0.733f, 0.773f, 0.839f, 1.0f};
constexpr std::array<WeaponModelRow, 5> WEAPON_MODELS{{
    {0.1f, 0.58f, 0.044f, WEAPON_STEEL, 0.15f, 0.0f},                          // Knight's Sword
    {0.57f, 0.0f, 0.0f, WEAPON_STEEL, 0.1f, 0.0f},                             // Reaver Greataxe
    {0.1f, 0.3f, 0.042f, WEAPON_STEEL, 0.14f, 0.0f},                           // Twin Fangs
    {0.84f, 0.24f, 0.054f, WEAPON_STEEL, 0.12f, 0.0f},                         // Pilgrim's Spear
    {0.1f, 0.7f, 0.063f, Colour{0.502f, 0.820f, 1.0f, 1.0f}, 0.69f, 0.09f},  // Moonblade
}};

constexpr Colour GRIP{0.353f, 0.231f, 0.149f, 1.0f};
constexpr Colour WEAPON_BRASS{0.761f, 0.561f, 0.259f, 1.0f};
constexpr float GRIP_BELOW_HAND = 0.12f;  // world units
constexpr float RIDGE_HEIGHT = 0.024f;    // world units toward the up reference

void facet(MeshBatch& b, Vec3 p0, Vec3 p1, Vec3 p2, Colour c, float light, float emissive) {
    add_triangle(b, p0, p1, p2, c, light, emissive, normalize_or_zero(cross(p1 - p0, p2 - p0)));
}

}  // namespace

void draw_weapon(MeshBatch& b, Vec3 P, Vec3 D, Vec3 U, uint64_t slot, float light) {
    const WeaponModelRow& row = WEAPON_MODELS[slot < WEAPON_MODELS.size() ? slot : WEAPON_KNIGHTS_SWORD];
    if (slot >= WEAPON_MODELS.size()) slot = WEAPON_KNIGHTS_SWORD;
    const Vec3 W = normalize_or_zero(cross(U, D));

    b.material = SURFACE_PLANKS;
    add_cylinder(b, P - D * GRIP_BELOW_HAND, P + D * row.grip, 0.024f, 0.019f, GRIP, light, 0.0f);
    b.material = SURFACE_METAL;

    if (slot == WEAPON_REAVER_GREATAXE) {
        const Vec3 H = P + D * 0.52f;
        const Vec3 a = P + D * 0.3f - W * 0.24f, m = P + D * 0.52f - W * 0.31f, c = P + D * 0.71f - W * 0.24f;
        facet(b, H, a, m, row.colour, light, row.emissive);
        facet(b, H, m, c, row.colour, light, row.emissive);
        facet(b, H, c, P + D * 0.61f, row.colour, light, row.emissive);
        add_cylinder(b, P + D * 0.43f, P + D * 0.62f, 0.038f, 0.033f, WEAPON_BRASS, light, 0.0f);
        return;
    }
    const float L = row.blade, w = row.half_width;
    const Vec3 B = P + D * row.grip;
    auto lean = [&](float u) { return W * (-row.lean * u); };
    const std::array<Vec3, 6> outline{B + W * (0.48f * w),
                                      B - W * (0.48f * w),
                                      B + D * (0.29f * L) - W * w + lean(0.29f),
                                      B + D * L + lean(1.0f),
                                      B + D * (0.29f * L) + W * w + lean(0.29f),
                                      B + W * (0.48f * w)};
    const Vec3 R = B + D * (0.45f * L) + U * RIDGE_HEIGHT + lean(0.45f);
    const Colour bright = scale_colour(row.colour, 1.06f), dim = scale_colour(row.colour, 0.79f);
    for (size_t i = 0; i < 5; ++i)
        facet(b, R, outline[i], outline[i + 1], i % 2 == 0 ? bright : dim, light, row.emissive);
    const float h = slot == WEAPON_PILGRIMS_SPEAR ? 0.049f : 0.089f;
    add_cylinder(b, B + W * h, B - W * h, 0.018f, 0.018f, WEAPON_BRASS, light, 0.04f);
}
