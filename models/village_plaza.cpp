// The kind 11 dispatch and the two plaza models: the fountain with its stone
// gnome, water drops, mast, bunting and lantern poles, and the benches.
#include <cmath>
#include <numbers>

#include "models/village_fixtures.h"
#include "models/village_parts.h"
#include "game/scalar.h"

namespace {

constexpr Colour FOUNTAIN_STONE = rgb(0.588f, 0.573f, 0.541f);
constexpr float POLE_RING_RADIUS = 6.2f;  // world units from the fountain's centre
constexpr float BUNTING_SAG = 0.9f;       // the middle hangs a quarter of this low


// A lathe drawn at detail 12 (a far model's at its least) with the batch's
// detail restored after.


constexpr Colour LANTERN_COLOURS[3] = {rgb(1.000f, 0.824f, 0.471f), rgb(0.549f, 1.000f, 0.627f),
                                       rgb(1.000f, 0.588f, 0.863f)};
// Indexed directly by pole number, so there must be one entry for each of the six poles; the three
// lantern colours repeat instead.
constexpr Colour BUNTING_COLOURS[6] = {rgb(0.863f, 0.235f, 0.235f), rgb(0.941f, 0.784f, 0.235f),
                                       rgb(0.275f, 0.549f, 0.863f), rgb(0.353f, 0.706f, 0.353f),
                                       rgb(0.784f, 0.353f, 0.784f), rgb(0.941f, 0.549f, 0.196f)};

}  // namespace

// The feet stand a sixth of a turn apart, with the whole ring turned by 0.5 radians, so pole 0 is
// at about (5.44, 0, 2.97). The result is an offset: the caller adds the fountain's position, and
// the zero y puts all the feet at the fountain's own height.
Vec3 fountain_pole_foot(uint32_t k) {
    const float theta = float(k) * 2.0f * HALF_TURN / 6.0f + 0.5f;
    return {POLE_RING_RADIUS * std::cos(theta), 0.0f, POLE_RING_RADIUS * std::sin(theta)};
}

// Steps in sixths along a straight line from the mast to the pole and subtracts a parabola that is
// zero at both ends, so the string stays attached whatever the sag. At i = 3 the line is at height
// 2.775 and the sag is 0.9 · 0.25 = 0.225, which gives 2.55.
Vec3 bunting_node(uint32_t k, uint32_t i) {
    const Vec3 from{0.0f, 3.2f, 0.0f};
    const Vec3 to = fountain_pole_foot(k) + Vec3{0.0f, 2.35f, 0.0f};
    const float f = float(i) / 6.0f;
    return from + (to - from) * f - Vec3{0.0f, BUNTING_SAG * f * (1.0f - f), 0.0f};
}

// Parts are placed by plain world offsets from the object's position, so they take no turn from
// the frame. The material is state kept in the batch: it has to be set before the parts it applies
// to, and it is plain again on return.
void draw_plaza_fountain(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const Vec3 P = call.frame.position;
    const float light = call.frame.light;
    const Vec3 right = call.frame.camera_right, up = call.frame.camera_up;
    auto at = [&](float x, float y, float z) { return P + Vec3{x, y, z}; };

    set_material(b, SURFACE_MASONRY);
    // Lathe points are radius and height above the base. The base is sunk by 0.2, so the rim comes
    // out at 0.65 − 0.2 = 0.45.
    const LathePoint wall[2] = {{1.5f, 0.0f}, {1.45f, 0.65f}};
    const LathePoint top[2] = {{1.45f, 0.65f}, {0.001f, 0.651f}};
    add_fine_lathe(b, at(0, -0.2f, 0), wall, FOUNTAIN_STONE, light, call.far);
    add_fine_lathe(b, at(0, -0.2f, 0), top, FOUNTAIN_STONE, light, call.far);
    set_material(b, SURFACE_PLAIN);
    add_ellipsoid(b, at(0, 0.42f, 0), {1.3f, 0, 0}, {0, 0.02f, 0}, {0, 0, 1.3f}, rgb(0.275f, 0.510f, 0.745f), light,
                  0.35f);
    set_material(b, SURFACE_MASONRY);
    const LathePoint column[2] = {{0.26f, 0.0f}, {0.2f, 1.25f}};
    const LathePoint column_top[2] = {{0.2f, 1.25f}, {0.001f, 1.251f}};
    add_fine_lathe(b, P, column, FOUNTAIN_STONE, light, call.far);
    add_fine_lathe(b, P, column_top, FOUNTAIN_STONE, light, call.far);
    // The bowl spans 1.13 to 1.37 in height, so the statue placed at 1.35 sinks slightly into it
    // and shows no gap.
    add_ellipsoid(b, at(0, 1.25f, 0), {0.6f, 0, 0}, {0, 0.12f, 0}, {0, 0, 0.6f}, FOUNTAIN_STONE, light, 0.0f);

    // A stone gnome that never moves: time, seed and walk phase all 0.
    const VillagerLook statue{rgb(0.667f, 0.659f, 0.627f), rgb(0.667f, 0.659f, 0.627f), rgb(0.690f, 0.682f, 0.651f),
                              1.0f, STYLE_PLAIN, 0};
    draw_model_figure(b, call.glow, at(0, 1.35f, 0), 1.57f, light, statue, 0.0f, 0.0f, right, up, call.far);
    set_material(b, SURFACE_PLAIN);

    for (int k = 0; k < 10; ++k) {
        // Each drop repeats its fall 1.6 times a second, and the 0.37 step keeps the ten out of
        // phase.
        const float q = frac(1.6f * call.time + 0.37f * float(k));
        const float r = 0.55f + 0.6f * q;
        const float a = float(k) * HALF_TURN / 5.0f;
        // As q goes from 0 to 1 the drop falls from 1.3 to 0.45 with a small arch on top; halfway
        // it is at 1.3 − 0.425 + 0.2 = 1.075. Its alpha reaches zero at the end, which hides the
        // jump back to the start.
        add_billboard(call.glow, at(r * std::cos(a), 1.3f - 0.85f * q + 0.8f * q * (1.0f - q), r * std::sin(a)), 0.07f,
                      rgb(0.667f, 0.863f, 1.000f, 0.6f * (1.0f - q)), right, up, false);
    }

    const LathePoint pennant[3] = {{0.06f, 0.0f}, {0.033f, 0.07f}, {0.001f, 0.14f}};
    for (uint32_t k = 0; k < 6; ++k) {
        const Vec3 foot = P + fountain_pole_foot(k);
        set_material(b, SURFACE_PLANKS);
        add_cylinder(b, foot, foot + Vec3{0, 2.4f, 0}, 0.06f, 0.05f, rgb(0.518f, 0.361f, 0.227f), light, 0.0f);
        const Colour lantern = LANTERN_COLOURS[k % 3];
        add_billboard(call.glow, foot + Vec3{0, 2.5f, 0}, 0.07f, lantern, right, up, false);
        add_billboard(call.glow, foot + Vec3{0, 2.5f, 0}, 0.45f, with_alpha(lantern, 0.25f), right, up, false);
        set_material(b, SURFACE_PLAIN);
        const Colour flag = BUNTING_COLOURS[k];
        // Starting at 1 keeps the unsigned i − 1 from wrapping. Six segments join nodes 0 to 6,
        // and pennants hang at nodes 2, 4 and 6, the last one at the pole.
        for (uint32_t i = 1; i <= 6; ++i) {
            const Vec3 n0 = P + bunting_node(k, i - 1), n1 = P + bunting_node(k, i);
            add_cylinder(b, n0, n1, 0.012f, 0.012f, flag, light, 0.2f);
            if (i % 2 == 0) add_lathe(b, n1, {0.0f, -1.0f, 0.0f}, pennant, flag, light, 0.15f);
        }
    }
    set_material(b, SURFACE_PLANKS);
    add_cylinder(b, at(0, 1.3f, 0), at(0, 3.3f, 0), 0.04f, 0.035f, rgb(0.784f, 0.706f, 0.549f), light, 0.0f);
    set_material(b, SURFACE_PLAIN);
    add_sphere(b, at(0, 3.32f, 0), 0.09f, rgb(0.941f, 0.784f, 0.314f), light, 0.4f);
}

// Built in the object's turned frame; both the positions and the half sizes are multiplied by the
// frame's scale, so the parts keep fitting at any size.
void draw_plaza_bench(const VillageObjectCall& call) {
    MeshBatch& b = call.opaque;
    const PartAxes f = object_axes(call.frame);
    const float light = call.frame.light;
    const Colour wood = rgb(0.518f, 0.361f, 0.227f), leg = rgb(0.414f, 0.289f, 0.182f);
    set_material(b, SURFACE_PLANKS);
    add_frame_box(b, f, f.at(0, 0.42f, 0), 0.8f, 0.04f, 0.2f, wood, light, 0.0f);
    add_frame_box(b, f, f.at(0, 0.7f, -0.2f), 0.8f, 0.18f, 0.03f, wood, light, 0.0f);
    // The legs reach up to 0.4 while the seat's underside is at 0.38, so they overlap instead of
    // merely touching.
    add_frame_box(b, f, f.at(0.7f, 0.2f, 0), 0.04f, 0.2f, 0.18f, leg, light, 0.0f);
    add_frame_box(b, f, f.at(-0.7f, 0.2f, 0), 0.04f, 0.2f, 0.18f, leg, light, 0.0f);
    set_material(b, SURFACE_PLAIN);
}

// Passes the call on unchanged. A new variant needs its own case here, or it ends in the default.
void draw_village_fixture(const VillageObjectCall& call) {
    switch (call.variant) {
    case FIXTURE_FOUNTAIN: draw_plaza_fountain(call); break;
    case FIXTURE_WINDMILL: draw_windmill(call); break;
    case FIXTURE_POND: draw_fishing_pond(call); break;
    case FIXTURE_GARDEN: draw_vegetable_garden(call); break;
    case FIXTURE_WORKSHOP: draw_steam_workshop(call); break;
    case FIXTURE_WATCHTOWER: draw_watchtower(call); break;
    case FIXTURE_TAVERN: draw_tavern_exterior(call); break;
    case FIXTURE_BAR: draw_bar_counter(call); break;
    case FIXTURE_ROUND_TABLE: draw_round_table(call); break;
    case FIXTURE_BARREL: draw_tavern_barrel(call); break;
    case FIXTURE_BENCH: draw_plaza_bench(call); break;
    default: break;  // any other variant draws nothing
    }
}
