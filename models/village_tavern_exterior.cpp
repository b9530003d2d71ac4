// The Grinning Goblin seen from the village: plinth, half-timbered walls, the
// leaning upper storey, the shingled roof and gables, the corner tower, the
// chimney, the round door, the porch with its string of lights, the windows,
// the swinging sign and the clutter by the walls.
#include <cmath>
#include <numbers>

#include "models/village_fixtures.h"
#include "models/village_parts.h"
#include "game/scalar.h"

namespace {

constexpr Colour TIMBER = rgb(0.220f, 0.149f, 0.102f);
constexpr Colour GLASS_GLOW = rgb(1.000f, 0.769f, 0.431f);   // drawn with light 1, emissive 0.9
constexpr Colour WINDOW_SPRITE = rgb(1.000f, 0.706f, 0.353f);
constexpr Colour PLASTER = rgb(0.627f, 0.525f, 0.384f);
constexpr Colour ROOF_GREEN = rgb(0.290f, 0.337f, 0.196f);
// draw_roof picks from these by hash modulo 5, so the length of the list and that divisor must
// change together.
constexpr Colour SHINGLE_COLOURS[5] = {rgb(0.376f, 0.298f, 0.196f), rgb(0.235f, 0.376f, 0.188f),
                                       rgb(0.431f, 0.329f, 0.212f), rgb(0.329f, 0.439f, 0.235f),
                                       rgb(0.275f, 0.235f, 0.173f)};
constexpr Colour GOBLIN_GREEN = rgb(0.420f, 0.620f, 0.300f);


// Draws in the object frame with the light of the object.
struct Draw {
    MeshBatch& b;
    MeshBatch& glow;
    PartAxes f;
    float light;
    Vec3 right, up;

    // The surface stays in force for later shapes until the next call, so moving a draw call past
    // one of these changes its material. Some helpers set no surface and rely on the caller's.
    void surface(SurfaceKind k) const { b.material = float(k); }
    // `at` gives a point and includes the frame's origin; `vec` gives a bare offset for half axes
    // and directions. Using one for the other would shift or stretch a part by the object's
    // position.
    Vec3 at(float a, float y, float c) const { return f.at(a, y, c); }
    Vec3 vec(float a, float y, float c) const { return f.offset(a, y, c); }
    // This form takes any three half axes and serves tilted parts; the one below takes half sizes
    // along the frame's own axes.
    void box(Vec3 centre, Vec3 ha, Vec3 hb, Vec3 hc, Colour col, float em = 0.0f) const {
        add_rounded_box(b, centre, ha, hb, hc, col, light, em);
    }
    void box(Vec3 centre, float hs, float hu, float hf, Colour col, float em = 0.0f) const {
        add_frame_box(b, f, centre, hs, hu, hf, col, light, em);
    }
    // A negative `lit` stands for the object's own light, so an explicit 0 still means unlit.
    void ell(Vec3 centre, float hs, float hu, float hf, Colour col, float em = 0.0f, float lit = -1.0f) const {
        add_frame_ellipsoid(b, f, centre, hs, hu, hf, col, lit < 0.0f ? light : lit, em);
    }
    void glass(Vec3 centre, float hs, float hu, float hf) const { ell(centre, hs, hu, hf, GLASS_GLOW, 0.9f, 1.0f); }
    void cyl(Vec3 p0, Vec3 p1, float r0, float r1, Colour col, float em = 0.0f) const {
        add_cylinder(b, p0, p1, r0, r1, col, light, em);
    }
    void cyl(Vec3 p0, Vec3 p1, float r, Colour col) const { add_cylinder(b, p0, p1, r, r, col, light, 0.0f); }
    void sprite(Vec3 at, float half, Colour col) const { add_billboard(glow, at, half, col, right, up, false); }
};

// Each end wall gets two braces that rise from its lower corners and meet at the top middle, then
// a window with crossed bars. Everything sits just outside the wall face at 2.85.
void draw_side_walls(const Draw& d) {
    for (float g : {-1.0f, 1.0f}) {
        const float a = 2.88f * g;
        d.cyl(d.at(a, 0.58f, -2.1f), d.at(a, 2.58f, 0), 0.07f, TIMBER);
        d.cyl(d.at(a, 0.58f, 2.1f), d.at(a, 2.58f, 0), 0.07f, TIMBER);
        d.glass(d.at(g * 2.894f, 1.65f, -1.1f), 0.03f, 0.34f, 0.32f);
        d.cyl(d.at(g * 2.909f, 1.65f, -1.45f), d.at(g * 2.909f, 1.65f, -0.75f), 0.03f, TIMBER);
        d.cyl(d.at(g * 2.909f, 1.3f, -1.1f), d.at(g * 2.909f, 2.0f, -1.1f), 0.03f, TIMBER);
    }
}

void draw_upper_storey(const Draw& d) {
    const Vec3 C = d.at(0.12f, 3.58f, 0.08f);
    // Half axes of the leaning storey: its right end lies 0.1 higher than its centre and its top
    // 0.05 further left. The front timbers and windows are built from these same two vectors, so
    // they lean with the wall.
    const Vec3 A1 = d.vec(3.15f, 0.1f, 0), A2 = d.vec(-0.0475f, 0.95f, 0);
    d.box(C, A1, A2, d.vec(0, 0, 2.45f), PLASTER);
    // Points along the storey's front, 2.48 in front of its centre.
    auto along = [&](float dist) { return C + A1 * (dist / 3.15f) + d.vec(0, 0, 2.48f); };
    // Distances from the middle along the front. `along` divides by 3.15 because A1 spans that
    // much sideways.
    const float posts[5] = {-3.1f, -1.6f, 0.0f, 1.6f, 3.1f};
    for (float p : posts) d.cyl(along(p) - A2, along(p) + A2, 0.08f, TIMBER);
    d.cyl(along(-3.2f) - A2, along(3.2f) - A2, 0.1f, TIMBER);
    d.cyl(along(-3.2f) + A2, along(3.2f) + A2, 0.1f, TIMBER);
    // Pairs of indices into `posts`. Only the outer bays, from 1.6 to 3.1 on each side, get
    // crossed braces; the inner two hold the windows at 0.8.
    const int bays[2][2] = {{0, 1}, {3, 4}};
    for (const auto& bay : bays) {
        d.cyl(along(posts[bay[0]]) - A2, along(posts[bay[1]]) + A2, 0.06f, TIMBER);
        d.cyl(along(posts[bay[1]]) - A2, along(posts[bay[0]]) + A2, 0.06f, TIMBER);
    }
    for (float dist : {-0.8f, 0.8f}) {
        const Vec3 centre = C + A1 * (dist / 3.15f) + A2 * (0.05f / 0.95f);
        // C already lies 0.08 forward, so taking that off leaves 2.58 as the distance from the
        // building's own centre.
        d.glass(centre + d.vec(0, 0, 2.58f - 0.08f), 0.38f, 0.36f, 0.02f);
        d.sprite(centre + d.vec(0, 0, 2.58f - 0.08f + 0.28f), 1.1f, with_alpha(WINDOW_SPRITE, 0.18f));
        const Vec3 bar = centre + d.vec(0, 0, 2.6f - 0.08f);
        const Vec3 across = A1 * (0.38f / 3.15f), upright = normalize_or_zero(A2) * 0.37f;
        d.cyl(bar - across, bar + across, 0.03f, TIMBER);
        d.cyl(bar - upright, bar + upright, 0.03f, TIMBER);
    }
}

// Both slopes fall from the ridge point R to an eave point E, and all their parts are laid out
// along D, the way down, and n, the way out of the slope.
void draw_roof(const Draw& d) {
    const Vec3 R = d.at(0.2f, 6.8f, 0);
    for (int side : {-1, 1}) {
        const float s = float(side);
        const Vec3 E = d.at(0.2f, 4.4f, 2.95f * s);
        const Vec3 D = E - R;
        // 3.803 is the length of (2.4, 2.95), the drop and run of the slope, so n has unit length
        // and stands square to D. Moving R or E means working out all three numbers again.
        const Vec3 n = d.vec(0, 2.95f, 2.4f * s) / 3.803f;
        d.box(R + D * 0.5f, d.vec(3.6f, 0, 0), D * 0.5f, n * 0.07f, ROOF_GREEN);
        for (uint32_t r = 0; r < 5; ++r) {
            // Row centres lie at 0.1, 0.3, 0.5, 0.7 and 0.9 of the way down. The 0.09 lifts
            // shingles onto the slab, whose face is at 0.07; being 0.03 thick each way, they sink
            // 0.01 into it.
            const Vec3 row = R + D * ((float(r) + 0.5f) / 5.0f) + n * 0.09f;
            for (uint32_t i = 0; i < 9; ++i) {
                // The hash modulo 3 leaves gaps and modulo 5 picks the colour. As 3 and 5 share no
                // factor, dropping shingles favours no colour.
                if (!shingle_drawn(side, r, i)) continue;
                // Odd rows shift by half a step, so the joints of neighbouring rows do not line
                // up.
                const float a = -3.0f + 0.8f * float(i) + 0.4f * float(r % 2);
                // The row's point lies at a = 0.2; a shingle sits at its own a.
                d.box(row + d.vec(a - 0.2f, 0, 0), d.vec(0.36f, 0, 0), D * 0.085f, n * 0.03f,
                      SHINGLE_COLOURS[shingle_hash(side, r, i) % 5]);
            }
        }
    }
}

void draw_gables(const Draw& d) {
    for (float a : {-3.09f, 3.39f}) {
        const Vec3 p0 = d.at(a, 4.5f, -2.5f), p1 = d.at(a, 4.5f, 2.5f), p2 = d.at(a, 6.7f, 0);
        // Points away from the house: the gable at the negative end takes the reversed side axis.
        const Vec3 normal = a < 0.0f ? d.f.side * -1.0f : d.f.side;
        const float lights[4] = {d.light, d.light, d.light, d.light};
        // The repeated last corner turns the quad into a triangle. The second call swaps the first
        // two corners to wind it the other way with the same normal, so the gable is there from
        // both sides.
        add_quad(d.b, p0, p1, p2, p2, PLASTER, lights, 0.0f, normal, float(SURFACE_PLANKS));
        add_quad(d.b, p1, p0, p2, p2, PLASTER, lights, 0.0f, normal, float(SURFACE_PLANKS));
        d.cyl(d.at(a, 4.5f, 0), d.at(a, 6.65f, 0), 0.06f, TIMBER);
    }
}

void draw_front_windows(const Draw& d) {
    const Colour shutter = rgb(0.235f, 0.361f, 0.196f);
    for (float g : {-1.0f, 1.0f}) {
        const float x = 1.95f * g;
        d.surface(SURFACE_PLAIN);
        d.glass(d.at(x, 1.6f, 2.24f), 0.4f, 0.38f, 0.02f);
        // Held 0.36 in front of the glass so that the glow is not cut by the wall, bars and
        // shutters.
        d.sprite(d.at(x, 1.6f, 2.6f), 1.0f, with_alpha(WINDOW_SPRITE, 0.2f));
        d.surface(SURFACE_PLANKS);
        d.cyl(d.at(x - 0.42f, 1.6f, 2.28f), d.at(x + 0.42f, 1.6f, 2.28f), 0.03f, TIMBER);
        d.cyl(d.at(x, 1.2f, 2.28f), d.at(x, 2.0f, 2.28f), 0.03f, TIMBER);
        for (float o : {-1.0f, 1.0f}) {
            // The outer shutter is the one farther from the door.
            const bool outer = o == g;
            // The outer and inner shutters tilt opposite ways by equal amounts. The tilt is not
            // mirrored between the windows, so both outer shutters lean alike.
            d.box(d.at(x + 0.62f * o, 1.6f, 2.3f), d.vec(0.2f, outer ? 0.06f : -0.06f, 0),
                  d.vec(outer ? -0.06f : 0.06f, 0.42f, 0), d.vec(0, 0, 0.03f), shutter);
        }
    }
}

// Eight nodes make seven pieces of cord between the porch posts. The term f(1 - f) is zero at both
// ends and gives the cord its sag, up to 0.15 in the middle.
void draw_string_of_lights(const Draw& d) {
    auto node = [&](int i) {
        const float f = float(i) / 7.0f;
        return d.at(-1.25f + 2.5f * f, 2.75f - 0.6f * f * (1.0f - f), 3.25f);
    };
    d.surface(SURFACE_PLAIN);
    for (int i = 1; i <= 7; ++i) {
        d.cyl(node(i - 1), node(i), 0.01f, rgb(0.157f, 0.118f, 0.094f));
        // The last node only ends the cord, so bulbs hang from nodes 1 to 6, warm on odd ones and
        // green on even ones.
        if (i == 7) break;
        const Colour bulb = i % 2 ? rgb(1.000f, 0.745f, 0.353f) : rgb(0.549f, 1.000f, 0.471f);
        const Vec3 at = node(i) - d.f.up * 0.08f;
        d.sprite(at, 0.07f, bulb);
        d.sprite(at, 0.3f, with_alpha(bulb, 0.22f));
    }
}

// The sway comes from time alone: sg swings between -0.14 and 0.14 about every 4.5 seconds and
// moves the board's centre by up to 0.07. Parts slide forward or back but keep their height, which
// holds well enough for so small an angle.
void draw_sign(const Draw& d, float time) {
    const float sg = 0.14f * std::sin(1.4f * time);
    d.surface(SURFACE_PLANKS);
    d.cyl(d.at(2.95f, 3.15f, 2.35f), d.at(4.15f, 3.15f, 2.35f), 0.05f, 0.04f, TIMBER);
    d.cyl(d.at(2.95f, 2.65f, 2.35f), d.at(3.45f, 3.15f, 2.35f), 0.03f, TIMBER);
    const Colour chain = rgb(0.235f, 0.235f, 0.235f);
    d.cyl(d.at(3.4f, 3.15f, 2.35f), d.at(3.4f, 2.83f, 2.35f + 0.5f * sg), 0.008f, chain);
    d.cyl(d.at(4.0f, 3.15f, 2.35f), d.at(4.0f, 2.83f, 2.35f + 0.5f * sg), 0.008f, chain);
    const Vec3 B = d.at(3.7f, 2.53f, 2.35f + 0.5f * sg);
    d.box(B, d.vec(0.42f, 0, 0), d.vec(0, 0.3f, -0.3f * sg), d.vec(0, 0, 0.035f), rgb(0.361f, 0.235f, 0.141f));
    d.surface(SURFACE_PLAIN);
    // A face part dy above the board's centre follows its tilt.
    auto face = [&](float a, float dy, float c) { return B + d.vec(a, dy, c - sg * dy); };
    // One unit up along the tilted board, used for the ears and mouth so they lean with it.
    const Vec3 tilt_up = d.vec(0, 1.0f, -sg);
    // Builds the face twice, once on each side of the board, so the sign reads from both
    // directions.
    for (float o : {-1.0f, 1.0f}) {
        d.ell(face(0, 0, 0.07f * o), 0.17f, 0.17f, 0.17f, GOBLIN_GREEN, 0.1f);
        for (float e : {-1.0f, 1.0f}) {
            d.ell(face(0.07f * e, 0.04f, 0.18f * o), 0.035f, 0.035f, 0.035f, rgb(0.980f, 0.863f, 0.235f), 0.6f);
            const LathePoint ear[3] = {{0.05f, 0.0f}, {0.0275f, 0.08f}, {0.001f, 0.16f}};
            add_lathe(d.b, face(0.14f * e, 0.05f, 0.05f * o), normalize_or_zero(d.vec(e, 0, 0) + tilt_up * 0.3f), ear,
                      GOBLIN_GREEN, d.light, 0.0f);
        }
        d.box(face(0, -0.07f, 0.19f * o), d.vec(0.09f, 0, 0), tilt_up * 0.025f, d.vec(0, 0, 0.01f),
              rgb(0.961f, 0.941f, 0.863f), 0.2f);
    }
}

void draw_clutter(const Draw& d) {
    const Colour hoop = rgb(0.275f, 0.275f, 0.298f);
    // Side, height and forward position of each foot. The third barrel rests on the other two,
    // 0.02 above their tops at 0.7.
    const float barrels[3][3] = {{-3.9f, 0.0f, 1.0f}, {-3.95f, 0.0f, 0.25f}, {-3.92f, 0.72f, 0.62f}};
    for (const auto& p : barrels) {
        const Vec3 foot = d.at(p[0], p[1], p[2]);
        d.surface(SURFACE_PLANKS);
        d.cyl(foot, foot + d.f.up * 0.7f, 0.3f, rgb(0.431f, 0.298f, 0.180f));
        d.surface(SURFACE_METAL);
        // The hoops are 0.01 wider than the barrel, which keeps them clear of its surface.
        for (float h : {0.12f, 0.54f}) d.cyl(foot + d.f.up * h, foot + d.f.up * (h + 0.04f), 0.31f, hoop);
    }
    d.surface(SURFACE_PLANKS);
    // The fourth number is the half size. The first two boxes have their centres at that height
    // and so stand on the ground; the third sits on the first. The 0.05 terms in the half axes
    // turn each box a little about the vertical.
    const float boxes[3][4] = {{3.7f, 0.3f, 2.4f, 0.3f}, {4.15f, 0.25f, 1.75f, 0.25f}, {3.75f, 0.85f, 2.3f, 0.24f}};
    for (const auto& x : boxes)
        d.box(d.at(x[0], x[1], x[2]), d.vec(x[3], 0, 0.05f), d.vec(0, x[3], 0), d.vec(-0.05f, 0, x[3]),
              rgb(0.549f, 0.408f, 0.251f));
    d.box(d.at(-1.95f, 0.45f, 2.85f), 0.7f, 0.04f, 0.18f, rgb(0.431f, 0.298f, 0.180f));
    d.box(d.at(-2.5f, 0.22f, 2.85f), 0.04f, 0.22f, 0.16f, TIMBER);
    d.box(d.at(-1.4f, 0.22f, 2.85f), 0.04f, 0.22f, 0.16f, TIMBER);
    d.cyl(d.at(-4.3f, 0, 3.0f), d.at(-4.3f, 1.5f, 3.0f), 0.03f, TIMBER);
    d.surface(SURFACE_PLAIN);
    d.ell(d.at(-4.3f, 1.6f, 3.0f), 0.13f, 0.13f, 0.13f, rgb(0.902f, 0.878f, 0.784f), 0.05f);
    d.ell(d.at(-4.345f, 1.62f, 3.11f), 0.03f, 0.03f, 0.03f, rgb(0.118f, 0.078f, 0.078f));
    d.ell(d.at(-4.255f, 1.62f, 3.11f), 0.03f, 0.03f, 0.03f, rgb(0.118f, 0.078f, 0.078f));
}

}  // namespace

// Depends on nothing but the shingle's place, so the roof looks the same each time it is rebuilt.
// Side -1 wraps to the largest unsigned value and the products wrap too, which is well defined for
// uint32_t.
uint32_t shingle_hash(int side, uint32_t row, uint32_t place) {
    const uint32_t u = row * 0x7BBCE2C1u + place * 0x165667B1u;
    const uint32_t k = uint32_t(side) * 0x27D4EB2Fu + 0x777EC18Du;
    return mix_hash(u ^ k ^ 0x92157D79u);
}

bool shingle_drawn(int side, uint32_t row, uint32_t place) { return shingle_hash(side, row, place) % 3 != 0; }

// Works in the object's frame with offsets given as side, up and forward, the door side being
// forward. Time moves only the smoke and the sign. The surface set before a helper matters to
// those that set none themselves, such as draw_side_walls and draw_roof.
void draw_tavern_exterior(const VillageObjectCall& call) {
    const Draw d{call.opaque, call.glow, object_axes(call.frame), call.frame.light, call.frame.camera_right,
                 call.frame.camera_up};
    d.surface(SURFACE_BARK);
    // Runs from 0.1 below the ground to 0.54 above, and the wall box starts at 0.52, so neither
    // joint shows a gap.
    d.box(d.at(0, 0.22f, 0), 3.05f, 0.32f, 2.45f, rgb(0.408f, 0.384f, 0.353f));
    d.surface(SURFACE_PLANKS);
    d.box(d.at(0, 1.57f, 0), 2.85f, 1.05f, 2.2f, rgb(0.329f, 0.227f, 0.149f));
    for (float a : {-2.85f, -1.45f, 1.45f, 2.85f})
        for (float c : {-2.22f, 2.22f}) d.cyl(d.at(a, 0.5f, c), d.at(a, 2.66f, c), 0.1f, TIMBER);
    for (float c : {-2.24f, 2.24f}) {
        d.cyl(d.at(-2.95f, 2.62f, c), d.at(2.95f, 2.62f, c), 0.11f, TIMBER);
        d.cyl(d.at(-2.95f, 0.56f, c), d.at(2.95f, 0.56f, c), 0.09f, TIMBER);
    }
    draw_side_walls(d);
    draw_upper_storey(d);
    draw_roof(d);
    // Reaches 0.1 past the roof slab at both ends, so the ridge beam shows.
    d.cyl(d.at(-3.5f, 6.8f, 0), d.at(3.9f, 6.8f, 0), 0.12f, TIMBER);
    draw_gables(d);
    d.cyl(d.at(-3.15f, 0.3f, 1.95f), d.at(-3.27f, 5.9f, 1.95f), 0.85f, 0.78f, rgb(0.463f, 0.361f, 0.243f));
    d.cyl(d.at(-3.2f, 2.9f, 1.95f), d.at(-3.2f, 3.02f, 1.95f), 0.89f, 0.86f, TIMBER);
    d.cyl(d.at(-3.2f, 4.9f, 1.95f), d.at(-3.2f, 5.02f, 1.95f), 0.89f, 0.86f, TIMBER);
    const LathePoint tower_roof[3] = {{1.15f, 0.0f}, {0.6325f, 1.15f}, {0.001f, 2.3f}};
    // The roof's axis tilts further than the tower itself. Its base lies 0.05 below the tower's
    // top, which hides the seam.
    add_lathe(d.b, d.at(-3.27f, 5.85f, 1.95f), normalize_or_zero(d.vec(-0.1955f, 0.9776f, 0.0782f)), tower_roof,
              rgb(0.290f, 0.337f, 0.196f), d.light, 0.0f);
    // The foot of the pole is the point 2.25 along the tilted roof axis, just short of the tip at
    // 2.3, so it moves with any change to that axis.
    d.cyl(d.at(-3.71f, 8.05f, 2.126f), d.at(-3.71f, 9.15f, 2.126f), 0.03f, TIMBER);
    d.surface(SURFACE_CLOTH);
    d.box(d.at(-3.39f, 8.9f, 2.14f), d.vec(0.3f, 0, 0.007f), d.vec(0, 0.17f, 0), d.vec(0, 0, 0.012f),
          rgb(0.275f, 0.549f, 0.196f));
    d.surface(SURFACE_PLAIN);
    d.glass(d.at(-3.15f, 3.9f, 2.77f), 0.17f, 0.26f, 0.03f);
    d.sprite(d.at(-3.15f, 3.9f, 2.95f), 0.8f, with_alpha(WINDOW_SPRITE, 0.2f));
    d.surface(SURFACE_BARK);
    d.box(d.at(2.3f, 5.3f, -0.9f), 0.42f, 2.3f, 0.42f, rgb(0.439f, 0.408f, 0.376f));
    d.box(d.at(2.3f, 7.6f, -0.9f), 0.5f, 0.1f, 0.5f, rgb(0.376f, 0.353f, 0.329f));
    for (int k = 0; k < 5; ++k) {
        // Five puffs a fifth of a cycle apart, each lasting four seconds. At time 2, puff 1 has q
        // = 0.7: it is 2.1 up, has size 1.07 and opacity 0.084. Opacity reaches zero at q = 1, so
        // the jump back to the chimney is not seen.
        const float q = frac(0.25f * call.time + 0.2f * float(k));
        d.sprite(d.at(2.3f + 0.8f * q, 7.9f + 3.0f * q, -0.9f), 1.1f * q + 0.3f,
                 rgb(0.471f, 0.471f, 0.471f, 0.28f * (1.0f - q)));
    }
    // Thirteen stones at 15 degree steps, both ends included, form the half ring over the door. At
    // radius 0.86 they overlap the rim of the door, 0.74, by 0.01.
    for (int k = 0; k <= 12; ++k) {
        const float a = float(k) * HALF_TURN / 12.0f;
        d.ell(d.at(0.86f * std::cos(a), 1.25f + 0.86f * std::sin(a), 2.27f), 0.13f, 0.13f, 0.13f,
              rgb(0.471f, 0.447f, 0.408f));
    }
    d.surface(SURFACE_PLANKS);
    d.ell(d.at(0, 1.25f, 2.27f), 0.74f, 0.74f, 0.05f, rgb(0.275f, 0.173f, 0.110f));
    // Side offset and half length of each dark seam. 0.6226 is the root of 0.74² - 0.4², so the
    // seams end on the round door's rim.
    const float planks[3][2] = {{-0.4f, 0.6226f}, {0.0f, 0.74f}, {0.4f, 0.6226f}};
    for (const auto& p : planks) d.box(d.at(p[0], 1.25f, 2.32f), 0.012f, p[1], 0.01f, rgb(0.188f, 0.118f, 0.078f));
    d.surface(SURFACE_METAL);
    d.box(d.at(0, 0.9f, 2.33f), 0.66f, 0.035f, 0.01f, rgb(0.235f, 0.235f, 0.259f), 0.1f);
    d.box(d.at(0, 1.6f, 2.33f), 0.66f, 0.035f, 0.01f, rgb(0.235f, 0.235f, 0.259f), 0.1f);
    d.ell(d.at(0.45f, 1.25f, 2.36f), 0.06f, 0.06f, 0.06f, rgb(0.745f, 0.588f, 0.275f), 0.3f);
    d.surface(SURFACE_PLAIN);
    d.ell(d.at(-0.73f, 1.25f, 2.31f), 0.05f, 0.62f, 0.02f, rgb(0.549f, 1.000f, 0.471f), 0.95f, 1.0f);
    d.sprite(d.at(-0.72f, 1.25f, 2.52f), 1.2f, rgb(0.471f, 1.000f, 0.431f, 0.25f));
    d.surface(SURFACE_BARK);
    d.box(d.at(0, 0.18f, 2.75f), 0.95f, 0.18f, 0.35f, rgb(0.455f, 0.431f, 0.392f));
    d.surface(SURFACE_PLANKS);
    d.cyl(d.at(-1.25f, 0, 3.2f), d.at(-1.3f, 2.8f, 3.15f), 0.07f, 0.065f, TIMBER);
    d.cyl(d.at(1.25f, 0, 3.2f), d.at(1.3f, 2.8f, 3.15f), 0.07f, 0.065f, TIMBER);
    // The second half axis slopes the porch roof down towards the front, and the third, 0.05 long,
    // is square to it. They must be changed together or the slab is skewed.
    d.box(d.at(0, 2.95f, 2.8f), d.vec(1.55f, 0, 0), d.vec(0, -0.1815f, 0.55f), d.vec(0, 0.04748f, 0.01567f), ROOF_GREEN);
    draw_front_windows(d);
    const Colour lanterns[2] = {rgb(0.549f, 1.000f, 0.471f), rgb(1.000f, 0.784f, 0.431f)};
    for (int i = 0; i < 2; ++i) {
        const Vec3 at = d.at(i == 0 ? -1.0f : 1.0f, 2.1f, 2.45f);
        d.sprite(at, 0.07f, lanterns[i]);
        d.sprite(at, 0.45f, with_alpha(lanterns[i], 0.25f));
    }
    draw_string_of_lights(d);
    draw_sign(d, call.time);
    draw_clutter(d);
    // Leaves the plain surface for whatever is drawn next.
    d.surface(SURFACE_PLAIN);
}
