// The spell sigils: a thin turning ring of sixteen strokes around the
// spell's own glyph, flat glowing strokes in any plane.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "mesh/primitives.h"
#include "models/item_models.h"

namespace {

// Coordinates are fractions of the sigil radius, so 1 lies on the ring.
struct GlyphPoint {
    float u, v;
};

// One spell's sigil: its ring colour and its glyph polyline.
struct SpellSigilRow {
    Colour ring;
    std::array<GlyphPoint, 8> points;
    // Points in use. The rest of the eight are zero, and drawing them would add a stray stroke to
    // the centre.
    size_t count;
};


// The spell number indexes this table directly, so row order matters. A glyph is one unbroken
// line, which is why some retrace themselves: the third row goes down, up and down its stem to
// reach the other arm.
constexpr std::array<SpellSigilRow, SPELL_COUNT> SIGILS{{
    {rgb(0.459f, 0.612f, 1.0f), {{{-0.6f, -0.5f}, {0.18f, 0.05f}, {-0.2f, 0.05f}, {0.5f, 0.58f}}}, 4},  // Soul Bolt
    {rgb(0.408f, 0.969f, 0.627f),
     {{{-0.63f, -0.5f}, {0.0f, 0.65f}, {0.63f, -0.5f}, {-0.63f, -0.5f}, {0.0f, 0.14f}, {0.63f, -0.5f}}},
     6},  // Witchfire Nova
    {rgb(1.0f, 0.588f, 0.310f), {{{-0.68f, 0.35f}, {0.0f, -0.57f}, {0.0f, 0.65f}, {0.0f, -0.57f}, {0.68f, 0.35f}}},
     5},  // Cinder Fan
    {rgb(0.984f, 0.827f, 0.490f), {{{0.0f, -0.61f}, {0.0f, 0.61f}, {0.0f, 0.0f}, {-0.57f, 0.0f}, {0.57f, 0.0f}}},
     5},  // Mending Light
    {rgb(0.706f, 0.565f, 1.0f),
     {{{0.0f, -0.62f}, {0.0f, 0.72f}, {-0.44f, 0.14f}, {0.0f, 0.42f}, {0.44f, 0.14f}, {0.0f, 0.72f}}},
     6},  // Grave Lance
    {rgb(1.0f, 0.420f, 0.333f),
     {{{0.0f, 0.66f}, {-0.57f, 0.0f}, {0.0f, -0.66f}, {0.57f, 0.0f}, {0.0f, 0.66f}, {0.0f, -0.66f}}},
     6},  // Ember Seal
    {rgb(0.686f, 0.886f, 1.0f),
     {{{-0.57f, 0.48f}, {0.57f, 0.48f}, {0.41f, -0.2f}, {0.0f, -0.68f}, {-0.41f, -0.2f}, {-0.57f, 0.48f}}},
     6},  // Silver Ward
    {rgb(0.788f, 0.675f, 0.973f),
     {{{-0.55f, -0.49f}, {0.02f, 0.0f}, {-0.55f, 0.49f}, {0.0f, 0.49f}, {0.57f, 0.0f}, {0.0f, -0.49f}}},
     6},  // Veil Step
    {rgb(0.588f, 0.863f, 1.0f), {{{0.25f, -0.68f}, {-0.3f, 0.02f}, {0.22f, 0.02f}, {-0.25f, 0.7f}}},
     4},  // Chain Lightning
    {rgb(0.627f, 0.941f, 1.0f),
     {{{0.0f, -0.66f}, {0.0f, 0.66f}, {0.0f, 0.0f}, {-0.57f, -0.33f}, {0.57f, 0.33f}, {0.0f, 0.0f}, {-0.57f, 0.33f},
       {0.57f, -0.33f}}},
     8},  // Frost Nova
    {rgb(1.0f, 0.925f, 0.588f),
     {{{0.0f, -0.66f}, {0.5f, 0.0f}, {0.0f, 0.66f}, {-0.5f, 0.0f}, {0.0f, -0.66f}, {0.0f, 0.2f}}},
     6},  // Summon Wisp
    {rgb(0.863f, 0.157f, 0.235f),
     {{{-0.5f, -0.55f}, {0.0f, 0.62f}, {0.5f, -0.55f}, {-0.62f, 0.15f}, {0.62f, 0.15f}, {-0.5f, -0.55f}}},
     6},  // Blood Pact
}};

constexpr float TURN_RATE = 1.8f;          // radians per second
// Tied to the eighth of a half turn used per stroke in the drawing loop: 16 strokes make one full
// turn. Changing one without the other leaves a gap or an overlap.
constexpr int RING_STROKES = 16;
constexpr float RING_HALF_WIDTH = 0.017f;  // × radius
constexpr float GLYPH_HALF_WIDTH = 0.025f; // × radius
constexpr float RING_ALPHA = 0.7f;
constexpr float GLYPH_ALPHA = 0.95f;
constexpr float GLYPH_BRIGHTENING = 1.4f;

}  // namespace

// An unknown spell gives black here, while drawing it adds nothing.
Colour sigil_ring_colour(uint8_t spell) { return spell < SPELL_COUNT ? SIGILS[spell].ring : rgb(0.0f, 0.0f, 0.0f); }

Vec3 sigil_point(const SigilFrame& f, float a, float b) { return f.centre + (f.u * a + f.v * b) * f.radius; }

void add_sigil_stroke(MeshBatch& glow, const SigilFrame& f, float a0, float b0, float a1, float b1, float k,
                      Colour rgba) {
    const Vec3 A = sigil_point(f, a0, b0), B = sigil_point(f, a1, b1);
    // The offset lies in the sigil's plane, square to the stroke. Normalizing makes the width
    // independent of stroke length, and a stroke of zero length collapses to no width.
    const Vec3 w = normalize_or_zero(cross(B - A, f.normal)) * (k * f.radius);
    const float lights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    add_quad(glow, A + w, A - w, B - w, B + w, rgba, lights, 0.5f, Vec3{0.0f, 1.0f, 0.0f}, SURFACE_PLAIN);
}

// U and V should be perpendicular unit vectors, or the ring is stretched and its size no longer
// matches the radius.
void draw_spell_sigil(MeshBatch& glow, Vec3 C, Vec3 U, Vec3 V, uint8_t spell, float radius, float time, float fade) {
    if (spell >= SPELL_COUNT) return;
    const SpellSigilRow& row = SIGILS[spell];
    const float theta = TURN_RATE * time, c = std::cos(theta), s = std::sin(theta);
    // Both axes turn together, so ring and glyph rotate as one. After a quarter turn U has become
    // V and V has become -U. The turn stays in the plane, so the normal can come from the unturned
    // axes.
    const SigilFrame f{C, U * c + V * s, V * c - U * s, cross(U, V), radius};

    const Colour ring{row.ring.r, row.ring.g, row.ring.b, RING_ALPHA * fade};
    for (int i = 0; i < RING_STROKES; ++i) {
        // Stroke 4 starts at a quarter turn, and stroke 15 ends at a full turn, where stroke 0
        // began.
        const float a0 = float(i) * HALF_TURN / 8.0f, a1 = float(i + 1) * HALF_TURN / 8.0f;
        add_sigil_stroke(glow, f, std::cos(a0), std::sin(a0), std::cos(a1), std::sin(a1), RING_HALF_WIDTH, ring);
    }
    const Colour bright = scale_colour(row.ring, GLYPH_BRIGHTENING);
    const Colour glyph{bright.r, bright.g, bright.b, GLYPH_ALPHA * fade};
    // Writing the test as i + 1 avoids unsigned wraparound for an empty row. Four points give
    // three strokes.
    for (size_t i = 0; i + 1 < row.count; ++i)
        add_sigil_stroke(glow, f, row.points[i].u, row.points[i].v, row.points[i + 1].u, row.points[i + 1].v,
                         GLYPH_HALF_WIDTH, glyph);
}
