// The Grinning Goblin's furniture: the bar counter with its shelves of
// bottles, kegs, cauldron and tankards; the round tables with their patrons
// and cards; the barrels. Inside the tavern every object faces +z, so these
// are laid out along the world axes.
#include <cmath>

#include "models/village_fixtures.h"
#include "models/village_parts.h"

namespace {

// Plain colour tables follow; those picked by hash are indexed modulo their length, so adding a
// colour also means changing the modulus where it is used.
constexpr Colour MUG = rgb(0.510f, 0.353f, 0.212f);
constexpr Colour FOAM = rgb(0.961f, 0.941f, 0.843f);
constexpr Colour BOTTLE_COLOURS[6] = {rgb(0.471f, 1.000f, 0.392f), rgb(1.000f, 0.471f, 0.235f),
                                      rgb(0.549f, 0.627f, 1.000f), rgb(1.000f, 0.863f, 0.314f),
                                      rgb(0.863f, 0.353f, 0.863f), rgb(0.353f, 0.784f, 0.627f)};
constexpr Colour TABLE_BOTTLES[3] = {rgb(0.235f, 0.549f, 0.275f), rgb(0.471f, 0.235f, 0.157f),
                                     rgb(0.275f, 0.314f, 0.588f)};
constexpr Colour COATS[5] = {rgb(0.431f, 0.275f, 0.196f), rgb(0.314f, 0.235f, 0.353f), rgb(0.471f, 0.353f, 0.157f),
                             rgb(0.275f, 0.275f, 0.235f), rgb(0.588f, 0.196f, 0.157f)};
constexpr Colour HATS[5] = {rgb(0.588f, 0.157f, 0.118f), rgb(0.235f, 0.353f, 0.196f), rgb(0.667f, 0.235f, 0.275f),
                            rgb(0.353f, 0.314f, 0.275f), rgb(0.157f, 0.157f, 0.196f)};
constexpr float PATRON_RADIUS = 0.98f;  // the first patron's distance from the table's centre
constexpr float SECOND_PATRON_RADIUS = 1.0f;
constexpr float SECOND_PATRON_TURN = 2.6f;  // radians past the first


// x, y and z are half-sizes along the world axes: the counter's body, centred 0.5 up with y = 0.5,
// runs from 0 to 1.0.
void box(MeshBatch& b, Vec3 c, float x, float y, float z, Colour col, float light, float em = 0.0f) {
    add_rounded_box(b, c, {x, 0, 0}, {0, y, 0}, {0, 0, z}, col, light, em);
}
void cyl(MeshBatch& b, Vec3 p0, Vec3 p1, float r0, float r1, Colour col, float light, float em = 0.0f) {
    add_cylinder(b, p0, p1, r0, r1, col, light, em);
}

// A mug from `low` to `high` with its foam head just above.
void add_tankard(MeshBatch& b, Vec3 foot, float low, float high, float light) {
    set_material(b, SURFACE_PLANKS);
    cyl(b, foot + Vec3{0, low, 0}, foot + Vec3{0, high, 0}, 0.05f, 0.05f, MUG, light);
    set_material(b, SURFACE_PLAIN);
    add_sphere(b, foot + Vec3{0, high + 0.01f, 0}, 0.045f, FOAM, light, 0.1f);
}

Vec3 direction(float angle) { return {std::cos(angle), 0.0f, std::sin(angle)}; }

}  // namespace

// Depends on nothing but shelf and place, so a bottle keeps its look from frame to frame.
uint32_t bar_bottle_hash(uint32_t shelf, uint32_t place) {
    return mix_hash((place * 0x165667B1u) ^ (shelf * 0x27D4EB2Fu) ^ 0x72C36D0Fu);
}

// Leaves out about one place in seven. draw_bar_counter repeats this % 7 test on the hash itself,
// so the two must change together.
bool bar_bottle_drawn(uint32_t shelf, uint32_t place) { return bar_bottle_hash(shelf, place) % 7 != 0; }

uint32_t round_table_hash(uint32_t index) { return mix_hash((index * 0x165667B1u) ^ 0x8711312Cu); }

// One of ten angles from 0 to 5.4 radians: a hash whose last decimal digit is 7 gives 7 * 0.6 =
// 4.2.
float round_table_angle(uint32_t index) { return float(round_table_hash(index) % 10) * 0.6f; }

// Builds the bar round the object's position, with shelves and kegs behind at negative z and the
// rail in front at positive z. A material set on the batch holds until the next set_material, so
// moving a part to another group changes its surface.
void draw_bar_counter(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const Vec3 P = call.frame.position;
    const float light = call.frame.light;
    const Vec3 right = call.frame.camera_right, up = call.frame.camera_up;
    auto at = [&](float x, float y, float z) { return P + Vec3{x, y, z}; };
    set_material(b, SURFACE_PLANKS);
    box(b, at(0, 0.5f, 0), 6.0f, 0.5f, 0.42f, rgb(0.361f, 0.235f, 0.141f), light);
    // The slab's top lies at 1.03 + 0.04 = 1.07, which is the foot height given to the tankards
    // below.
    box(b, at(0, 1.03f, 0), 6.15f, 0.04f, 0.55f, rgb(0.502f, 0.345f, 0.212f), light, 0.05f);
    for (int i = 0; i < 10; ++i)
        box(b, at(-5.4f + 1.2f * float(i), 0.5f, 0.43f), 0.05f, 0.45f, 0.02f, rgb(0.253f, 0.165f, 0.099f), light);
    set_material(b, SURFACE_METAL);
    cyl(b, at(-6.0f, 0.15f, 0.62f), at(6.0f, 0.15f, 0.62f), 0.03f, 0.03f, rgb(0.784f, 0.627f, 0.314f), light, 0.2f);
    for (uint32_t j = 0; j < 3; ++j) {
        set_material(b, SURFACE_PLANKS);
        // The lowest board's top is 1.05 + 0.03 = 1.08, the bottles' base; both rise by 0.48 per
        // shelf.
        box(b, at(0, 1.05f + 0.48f * float(j), -2.14f), 4.8f, 0.03f, 0.17f, rgb(0.353f, 0.235f, 0.149f), light);
        set_material(b, SURFACE_PLAIN);
        for (uint32_t i = 0; i < 19; ++i) {
            const uint32_t h = bar_bottle_hash(j, i);
            if (h % 7 == 0) continue;
            const float x = -4.5f + 0.5f * float(i), base = 1.08f + 0.48f * float(j);
            // Height and colour share one hash, and 6 is a multiple of 3, so they are tied: h % 6
            // = 4 means h % 3 = 1, a height of 0.22.
            const float ht = 0.16f + 0.06f * float(h % 3);
            cyl(b, at(x, base, -2.14f), at(x, base + ht, -2.14f), 0.055f, 0.03f, BOTTLE_COLOURS[h % 6], light, 0.55f);
            cyl(b, at(x, base + ht, -2.14f), at(x, base + ht + 0.07f, -2.14f), 0.015f, 0.015f,
                rgb(0.588f, 0.431f, 0.275f), light);
        }
    }
    for (float x : {-5.5f, 5.5f}) {
        set_material(b, SURFACE_PLANKS);
        cyl(b, at(x, 0, -1.9f), at(x, 0.95f, -1.9f), 0.08f, 0.08f, rgb(0.275f, 0.180f, 0.118f), light);
        cyl(b, at(x, 1.35f, -2.15f), at(x, 1.35f, -1.25f), 0.36f, 0.36f, rgb(0.455f, 0.306f, 0.180f), light);
        set_material(b, SURFACE_METAL);
        cyl(b, at(x, 1.35f, -2.0f), at(x, 1.35f, -1.96f), 0.375f, 0.375f, rgb(0.275f, 0.275f, 0.298f), light);
        cyl(b, at(x, 1.35f, -1.4f), at(x, 1.35f, -1.36f), 0.375f, 0.375f, rgb(0.275f, 0.275f, 0.298f), light);
        cyl(b, at(x, 1.25f, -1.25f), at(x, 1.15f, -1.12f), 0.03f, 0.025f, rgb(0.784f, 0.627f, 0.314f), light, 0.2f);
    }
    set_material(b, SURFACE_METAL);
    add_ellipsoid(b, at(-3.6f, 1.24f, 0), {0.26f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.26f}, rgb(0.157f, 0.157f, 0.173f), light,
                  0.1f);
    set_material(b, SURFACE_PLAIN);
    // The brew is given a light of 1.0 instead of the room's, so it does not darken with the
    // tavern.
    add_ellipsoid(b, at(-3.6f, 1.4f, 0), {0.21f, 0, 0}, {0, 0.02f, 0}, {0, 0, 0.21f}, rgb(0.471f, 1.000f, 0.392f), 1.0f,
                  0.9f);
    for (int k = 0; k < 4; ++k) {
        // Four bubbles, a quarter cycle apart. As q goes from 0 to 1 a bubble climbs 0.5, grows
        // from 0.03 to 0.07 and fades out, which hides its jump back to the start.
        const float q = frac(0.9f * call.time + float(k) / 4.0f);
        add_billboard(call.glow, at(-3.7f + 0.07f * float(k), 1.43f + 0.5f * q, 0.05f * float(k % 2)), 0.04f * q + 0.03f,
                      rgb(0.667f, 1.000f, 0.549f, 0.8f * (1.0f - q)), right, up, false);
    }
    add_billboard(call.glow, at(-3.6f, 1.47f, 0), 0.8f, rgb(0.471f, 1.000f, 0.392f, 0.18f), right, up, false);
    for (float x : {-1.5f, -0.4f, 0.3f, 1.4f, 2.1f, 3.2f}) add_tankard(b, at(x, 0, 0.15f), 1.07f, 1.2f, light);
    set_material(b, SURFACE_PLAIN);
}

// The hash picks the colours and sizes, the angle turns the seating. The table top ends at 0.79,
// and that height is repeated in the things standing on it, so they must move with it.
void draw_round_table(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const Vec3 P = call.frame.position;
    const float light = call.frame.light;
    const Vec3 right = call.frame.camera_right, up = call.frame.camera_up;
    auto at = [&](float x, float y, float z) { return P + Vec3{x, y, z}; };
    const uint32_t h = round_table_hash(call.index);
    const float A = round_table_angle(call.index);
    const Colour dark = rgb(0.314f, 0.212f, 0.133f);
    set_material(b, SURFACE_PLANKS);
    cyl(b, P, at(0, 0.06f, 0), 0.34f, 0.3f, dark, light);
    cyl(b, P, at(0, 0.72f, 0), 0.08f, 0.08f, dark, light);
    cyl(b, at(0, 0.72f, 0), at(0, 0.79f, 0), 0.64f, 0.64f, rgb(0.478f, 0.329f, 0.204f), light);
    for (int j = 0; j < 4; ++j) {
        // Steps of a quarter turn from A. Place 0 gets a tankard but no stool.
        const Vec3 dir = direction(A + 1.571f * float(j));
        add_tankard(b, P + dir * 0.38f, 0.79f, 0.92f, light);
        if (j == 0) continue;  // the first patron stands there
        set_material(b, SURFACE_PLANKS);
        const Vec3 stool = P + dir * PATRON_RADIUS;
        cyl(b, stool, stool + Vec3{0, 0.42f, 0}, 0.05f, 0.05f, rgb(0.353f, 0.243f, 0.157f), light);
        cyl(b, stool + Vec3{0, 0.42f, 0}, stool + Vec3{0, 0.47f, 0}, 0.2f, 0.2f, rgb(0.431f, 0.298f, 0.180f), light);
    }
    set_material(b, SURFACE_PLAIN);
    cyl(b, at(-0.15f, 0.79f, 0.1f), at(-0.15f, 1.05f, 0.1f), 0.05f, 0.03f, TABLE_BOTTLES[h % 3], light, 0.5f);
    cyl(b, at(-0.15f, 1.05f, 0.1f), at(-0.15f, 1.12f, 0.1f), 0.015f, 0.015f, rgb(0.549f, 0.392f, 0.235f), light);
    for (int k = 0; k < 4; ++k) {
        const float phi = float(h % 5) + 0.7f * float(k);
        // Each card lies 0.002 above the last and is turned 0.7 radians further, so the upper
        // faces never share a plane where the cards overlap.
        add_rounded_box(b, at(0.12f + 0.06f * float(k), 0.795f + 0.002f * float(k), -0.12f + 0.03f * float(k)),
                        direction(phi) * 0.06f, {0, 0.003f, 0}, Vec3{-std::sin(phi), 0, std::cos(phi)} * 0.04f,
                        rgb(0.941f, 0.925f, 0.863f), light, 0.0f);
    }
    cyl(b, at(0.1f, 0.79f, 0.22f), at(0.1f, 0.89f, 0.22f), 0.025f, 0.025f, rgb(0.941f, 0.910f, 0.824f), light, 0.2f);
    add_billboard(call.glow, at(0.1f, 0.94f, 0.22f), 0.06f, rgb(1.000f, 0.863f, 0.549f), right, up, false);
    add_billboard(call.glow, at(0.1f, 0.94f, 0.22f), 0.45f, rgb(1.000f, 0.745f, 0.353f, 0.25f), right, up, false);

    const float n = float(call.index);
    // Separate bit ranges of the hash drive coat, hat and size, so they vary nearly independently.
    // The size is 0.85, 0.93 or 1.01.
    const VillagerLook first{COATS[h % 5], HATS[(h >> 4) % 5], rgb(0.420f, 0.620f, 0.300f),
                             0.85f + 0.08f * float((h >> 8) % 3), STYLE_DRINKER, 1};
    // The patron stands outward along A, so adding half a turn to the yaw makes him face the
    // table's centre. The walk phase of 0 keeps him standing.
    draw_villager(b, call.glow, P + direction(A) * PATRON_RADIUS, A + 3.14159265f, light, first, call.time, n, 0.0f,
                  right, up);
    // Puts the second patron between the stools at 1.571 and 3.142 radians past A. His seed
    // differs by 0.5 so that the two do not breathe and blink in step.
    const float beta = A + SECOND_PATRON_TURN;
    const VillagerLook second{COATS[(h >> 12) % 5], HATS[(h >> 16) % 5], rgb(0.376f, 0.549f, 0.275f),
                              0.82f + 0.08f * float((h >> 20) % 3), STYLE_PLAIN, 1};
    draw_villager(b, call.glow, P + direction(beta) * SECOND_PATRON_RADIUS, beta + 3.14159265f, light, second,
                  call.time, n + 0.5f, 0.0f, right, up);
    // The hand of cards the second patron holds toward the table.
    set_material(b, SURFACE_PLAIN);
    const Vec3 u = direction(beta), w{-std::sin(beta), 0.0f, std::cos(beta)};
    const float s = second.scale;
    // The hand sits 0.17 in front of the patron and 0.42 up, both scaled with him: at s = 0.9 that
    // is 0.847 from the centre and 0.378 high. The 1.0 repeats SECOND_PATRON_RADIUS and must
    // follow it.
    const Vec3 hand = P + u * (1.0f - 0.17f * s) + Vec3{0, 0.42f * s, 0};
    const float leans[4] = {0.45f, 0.15f, -0.15f, -0.45f};
    for (float t : leans) {
        // Tilts the card's long axis sideways by t: 0.45 leans it about 24 degrees. Its centre is
        // 0.07 along d and its half-length 0.06, so the four cards spread like a fan from just
        // above the hand.
        const Vec3 d = normalize_or_zero(w * t + WORLD_UP);
        add_rounded_box(b, hand + d * 0.07f + w * (0.03f * t), w * 0.035f, d * 0.06f, u * 0.003f,
                        rgb(0.961f, 0.941f, 0.882f), light, 0.1f);
    }
    set_material(b, SURFACE_PLAIN);
}

void draw_tavern_barrel(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const Vec3 P = call.frame.position;
    const float light = call.frame.light;
    set_material(b, SURFACE_PLANKS);
    cyl(b, P, P + Vec3{0, 0.8f, 0}, 0.3f, 0.3f, rgb(0.431f, 0.298f, 0.180f), light);
    set_material(b, SURFACE_METAL);
    for (float y : {0.15f, 0.65f})
        cyl(b, P + Vec3{0, y, 0}, P + Vec3{0, y + 0.04f, 0}, 0.31f, 0.31f, rgb(0.314f, 0.314f, 0.337f), light);
    set_material(b, SURFACE_PLAIN);
}
