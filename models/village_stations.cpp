// The four stations of the village elders: the Elder's great tree with its
// notice board and lanterns, and the forge, oven and post stalls with their
// props and keepers.
#include <cmath>

#include "game/terrain.h"
#include "models/village_models.h"
#include "models/village_parts.h"
#include "models/village_stall.h"

namespace {

constexpr Colour BARK{0.337f, 0.251f, 0.180f};
constexpr Colour LIMB{0.283f, 0.211f, 0.152f};
constexpr Colour FOLIAGE{0.165f, 0.306f, 0.231f};
constexpr Colour STALL_WOOD{0.518f, 0.361f, 0.227f, 1.0f};
// Added to the angles of both boughs and skirts, so changing it turns the whole crown together.
constexpr float TREE_TURN = 5.994797f;     // radians: where the first bough and skirt point lie
constexpr uint32_t SHADE_BITS = 0x3D1;     // three-bit shades of the boughs and skirt points
constexpr float SKIRT_DROOP = 0.2439f;     // 0.29 · 0.29 · 2.9, world units


// One station keeper standing just behind the counter, turned to the viewer.
void draw_keeper(const VillageObjectCall& c, Colour coat, Colour hat, uint8_t style) {
    // The keeper stands 0.15 behind the stall's origin, while the counter is centred 0.45 in front
    // of it. The viewer angle was measured from the station's foot, not from this shifted spot.
    const ObjectFrame& f = c.frame;
    const VillagerLook look{coat, hat, GNOME_SKIN, 1.1f, style, 0};
    draw_model_figure(c.opaque, c.glow, f.position + f.forward * -0.15f, c.viewer_angle, f.light, look, c.time,
                      float(c.index), f.camera_right, f.camera_up, c.far);
}

// One bough is four triangles around a raised middle point c: two run from the inner point a to
// the sides bs and d, two from the sides out to the tip e. The ridge from a to c is nearly level,
// 0.75 and 0.71 above the layer's height, then falls to e at 0.55 below it.
void draw_bough(MeshBatch& b, float hb, float radius, int layer, int k, Vec3 foot, float light) {
    // The four boughs of a layer stand a quarter turn apart, and each layer is turned 0.7 radians
    // further so that boughs do not stack above each other.
    const float phi = FULL_TURN * float(k) / 4.0f + 0.7f * float(layer) + TREE_TURN;
    const Vec3 dir{std::cos(phi), 0.0f, std::sin(phi)};
    const Vec3 perp{-std::sin(phi), 0.0f, std::cos(phi)};
    // The three bits set the tip's length. For layer 0, k = 0 to 3 give 1, 2, 7 and 1.
    const uint32_t n = (SHADE_BITS >> (layer + 3 * k)) & 7u;
    const Vec3 a = foot + elder_tree_axis(hb + 0.26f) + dir * (0.24f * radius);
    const Vec3 c0 = foot + elder_tree_axis(hb + 0.095f) + dir * (0.79f * radius);
    const Vec3 c = c0 + Vec3{0.0f, 0.435f, 0.0f};
    const Vec3 bs = c0 + perp * (0.24f * radius);
    const Vec3 d = c0 - perp * (0.24f * radius);
    // The tip lies between 0.98 of the radius (n = 0) and 1.33 of it (n = 7).
    const Vec3 e = foot + elder_tree_axis(hb - 0.19f) + dir * (1.18f * (0.83f + 0.043f * float(n)) * radius);
    const float shade = 0.82f + 0.053f * float(k);
    const Colour g = scale_colour(FOLIAGE, shade);
    const Vec3 tip_normal = normalize_or_zero(dir + WORLD_UP);
    // The normals are chosen by hand to lean upwards instead of being taken from the corners. The
    // scaled shades of the other three triangles set the facets apart.
    add_triangle(b, a, bs, c, g, light, 0.0f, normalize_or_zero(dir * 0.72f + perp * 0.23f + WORLD_UP));
    add_triangle(b, a, c, d, scale_colour(g, 0.89f), light, 0.0f,
                 normalize_or_zero(dir * 0.72f - perp * 0.23f + WORLD_UP));
    add_triangle(b, bs, e, c, scale_colour(g, 0.93f), light, 0.0f, tip_normal);
    add_triangle(b, c, e, d, scale_colour(g, 0.75f), light, 0.0f, tip_normal);
}

// Builds one closed layer of foliage: a ten-cornered star whose rim joins an apex 2.84 above its
// centre and, underneath, a point 0.38 above the centre, which leaves a shallow hollow below.
void draw_skirt(MeshBatch& b, float hb, float radius, int layer, Vec3 foot, float light) {
    const Vec3 centre = foot + elder_tree_axis(hb);
    const Vec3 under = foot + elder_tree_axis(hb + 0.13f);
    const Vec3 apex = foot + elder_tree_axis(hb + 0.98f);
    Vec3 rim[10];
    for (int k = 0; k < 10; ++k) {
        const float theta = FULL_TURN * float(k) / 10.0f + 0.42f * float(layer) + TREE_TURN;
        const bool long_point = k % 2 == 0;
        // Even corners are the long, drooping points; odd ones stop at 0.71 of the radius and stay
        // level with the centre.
        const float m = long_point ? 1.0f : 0.71f;
        rim[k] = centre + Vec3{std::cos(theta), 0.0f, std::sin(theta)} * (radius * m) -
                 Vec3{0.0f, long_point ? SKIRT_DROOP : 0.0f, 0.0f};
    }
    for (int k = 0; k < 10; ++k) {
        // The remainder joins the last corner back to the first and closes the ring.
        const Vec3 p0 = rim[k], p1 = rim[(k + 1) % 10];
        const float shade = 0.82f + 0.046f * float((SHADE_BITS >> k) & 7u);
        const Colour g = scale_colour(FOLIAGE, shade);
        add_triangle(b, p0, p1, under, scale_colour(g, 0.6f), light, 0.0f, {0.0f, -1.0f, 0.0f});
        Vec3 normal = normalize_or_zero(cross(p1 - p0, apex - p0));
        const Vec3 outward{(p0.x + p1.x) * 0.5f - centre.x, 0.0f, (p0.z + p1.z) * 0.5f - centre.z};
        // The cross product's sign depends on the order of the corners, so a normal that points
        // towards the axis is turned outwards.
        if (dot(normal, outward) < 0.0f) normal = -normal;
        add_triangle(b, p0, p1, apex, g, light, 0.0f, normal);
    }
}

}  // namespace

// Offset from the tree's foot to its bent axis at height parameter h. Height grows evenly, 2.9 per
// unit from 2.5, while the sideways lean grows with the square of h: h = 3.5 gives (0.72, 12.65,
// -0.21). Upper trunk and foliage both go through here, which keeps the crown centred on the
// bending trunk.
Vec3 elder_tree_axis(float h) {
    const float q = (h / 3.5f) * (h / 3.5f);
    return {0.7229f * q, 2.5f + 2.9f * h, -0.2144f * q};
}

// Every offset here runs along the world axes and the frame's facing is not used, so the board
// always looks towards +z. Detail is set part by part, which is why it is saved first and put back
// at the end.
void draw_elder_tree(const VillageObjectCall& c) {
    MeshBatch& b = c.opaque;
    const Vec3 P = c.frame.position;
    const float light = c.frame.light;
    const Vec3 right = c.frame.camera_right, up = c.frame.camera_up;
    const uint64_t saved_detail = b.detail;

    // The tree picks each part's detail; built simple, every part takes the
    // least.
    b.detail = part_detail(c.far, 7);
    set_material(b, SURFACE_BARK);
    // Neighbouring pieces share a height and radius, so the trunk tapers without steps. The lowest
    // end, about 2.27 above the foot, is hidden inside the thick lower trunk drawn further down.
    constexpr float TRUNK_H[4] = {-0.08f, 0.6f, 2.24f, 3.5f};
    constexpr float TRUNK_R[4] = {0.493f, 0.3335f, 0.1914f, 0.0638f};
    for (int k = 0; k < 3; ++k)
        add_cylinder(b, P + elder_tree_axis(TRUNK_H[k]), P + elder_tree_axis(TRUNK_H[k + 1]), TRUNK_R[k],
                     TRUNK_R[k + 1], BARK, light, 0.0f);
    b.detail = part_detail(c.far, 5);
    const Vec3 limb_root = P + elder_tree_axis(0.24f);
    for (Vec3 end : {Vec3{0.890f, 2.355f, -0.264f}, Vec3{-0.216f, 2.355f, 0.902f}, Vec3{-0.673f, 2.355f, -0.639f}})
        add_cylinder(b, limb_root, P + end, 0.2378f, 0.0696f, LIMB, light, 0.0f);

    set_material(b, SURFACE_EARTH);
    for (int i = 0; i < 4; ++i) {
        // Layers sit at h = 0.97, 1.52, 2.07 and 2.62 with radii 2.26, 1.86, 1.45 and 1.04. The
        // smallest, topmost one gets a skirt but no boughs.
        const float hb = 0.55f * float(i) + 0.97f;
        const float radius = 2.9f * (0.78f - 0.14f * float(i));
        if (i < 3)
            for (int k = 0; k < 4; ++k) draw_bough(b, hb, radius, i, k, P, light);
        draw_skirt(b, hb, radius, i, P, light);
    }

    b.detail = part_detail(c.far, 10);
    set_material(b, SURFACE_BARK);
    // Starts 0.3 below the foot so that ground falling away around the tree shows no gap. The root
    // ends dip below it for the same reason.
    add_cylinder(b, P + Vec3{0.0f, -0.3f, 0.0f}, P + Vec3{0.0f, 7.0f, 0.0f}, 1.45f, 0.8f, BARK, light, 0.0f);
    for (int k = 0; k < 8; ++k) {
        const float a = 0.3f + float(k) * HALF_TURN / 4.0f;
        add_cylinder(b, P + Vec3{std::cos(a), 0.7f, std::sin(a)}, P + Vec3{2.3f * std::cos(a), -0.15f, 2.3f * std::sin(a)},
                     0.36f, 0.12f, BARK, light, 0.0f);
    }
    for (int k = 0; k < 5; ++k) {
        const float a = 1.0f + FULL_TURN * float(k) / 5.0f;
        // Branches 0, 2 and 4 end at 7.6 and the other two at 8.6, which breaks up the even ring.
        const float top = k % 2 == 0 ? 7.6f : 8.6f;
        add_cylinder(b, P + Vec3{0.6f * std::cos(a), 6.0f, 0.6f * std::sin(a)},
                     P + Vec3{3.0f * std::cos(a), top, 3.0f * std::sin(a)}, 0.38f, 0.16f, BARK, light, 0.0f);
    }

    set_material(b, SURFACE_PLANKS);
    const Colour board = rgb(0.306f, 0.180f, 0.110f);
    add_rounded_box(b, P + Vec3{0.0f, 0.75f, 1.42f}, {0.42f, 0.0f, 0.0f}, {0.0f, 0.75f, 0.0f}, {0.0f, 0.0f, 0.05f},
                    board, light, 0.0f);
    // Centred on the top edge of the box, so its upper half forms the board's round head, up to
    // 1.82.
    add_ellipsoid(b, P + Vec3{0.0f, 1.5f, 1.42f}, {0.42f, 0.0f, 0.0f}, {0.0f, 0.32f, 0.0f}, {0.0f, 0.0f, 0.05f}, board,
                  light, 0.0f);
    set_material(b, SURFACE_PLAIN);
    add_sphere(b, P + Vec3{0.25f, 0.8f, 1.48f}, 0.04f, rgb(0.941f, 0.784f, 0.353f), light, 0.4f);

    // Each lantern is placed about 0.05 outside the bark at its own height, so a change to the
    // lower trunk's radii means moving them. Full light and high emission make them look the same
    // wherever the tree stands.
    for (Vec3 at : {Vec3{-0.7196f, 2.6f, 1.008f}, Vec3{0.6148f, 3.3f, 1.0027f}, Vec3{0.1059f, 4.6f, 1.0551f}}) {
        add_ellipsoid(b, P + at, {0.2f, 0.0f, 0.0f}, {0.0f, 0.26f, 0.0f}, {0.0f, 0.0f, 0.06f},
                      rgb(1.0f, 0.824f, 0.471f), 1.0f, 0.95f);
        add_billboard(c.glow, P + at + Vec3{0.0f, 0.0f, 0.1f}, 0.8f, rgb(1.0f, 0.745f, 0.353f, 0.25f), right, up, false);
    }
    const Vec3 board_light = P + Vec3{-0.7f, 1.9f, 1.7f};
    add_billboard(c.glow, board_light, 0.07f, rgb(1.0f, 0.902f, 0.588f, 1.0f), right, up, false);
    add_billboard(c.glow, board_light, 0.45f, rgb(1.0f, 0.902f, 0.588f, 0.25f), right, up, false);

    const float ex = P.x + 1.0f, ez = P.z + 2.3f;
    const VillagerLook elder{rgb(0.329f, 0.220f, 0.549f), rgb(0.275f, 0.157f, 0.471f), GNOME_SKIN, 1.3f, STYLE_ELDER, 0};
    // The elder stands away from the trunk, so he takes the ground height and the angle to the
    // camera from his own spot.
    draw_model_figure(b, c.glow, {ex, ground_height(c.map, ex, ez), ez}, std::atan2(c.camera_z - ez, c.camera_x - ex),
                      light, elder, c.time, 0.0f, right, up, c.far);
    b.detail = saved_detail;
    set_material(b, SURFACE_PLAIN);
}

void draw_forge_station(const VillageObjectCall& c) {
    MeshBatch& b = c.opaque;
    const ObjectFrame& fr = c.frame;
    const PartAxes f = object_axes(fr);
    const float light = fr.light;
    draw_market_stall(fr, STALL_WOOD, light, fr.camera_right, fr.camera_up, b, c.glow, rgb(0.275f, 0.259f, 0.282f),
                      rgb(0.588f, 0.196f, 0.157f));
    // The stall leaves the plain surface set, so each station picks its own surface again for its
    // props.
    set_material(b, SURFACE_METAL);
    add_frame_box(b, f, f.at(0.55f, 0.32f, 1.0f), 0.22f, 0.07f, 0.11f, rgb(0.235f, 0.235f, 0.259f), light, 0.05f);
    add_frame_box(b, f, f.at(0.55f, 0.15f, 1.0f), 0.08f, 0.14f, 0.08f, rgb(0.196f, 0.196f, 0.220f), light, 0.0f);

    set_material(b, SURFACE_BARK);
    const uint64_t saved_detail = b.detail;
    b.detail = part_detail(c.far, 12);
    const Vec3 hearth = f.at(-0.75f, 0.0f, 1.05f);
    const LathePoint drum[2] = {{0.4f, 0.0f}, {0.32f, 0.65f}};
    // The points are radius, then height. This nearly flat second profile closes the open mouth of
    // the drum.
    const LathePoint top[2] = {{0.32f, 0.65f}, {0.001f, 0.651f}};
    const Colour stone = rgb(0.376f, 0.353f, 0.345f);
    add_lathe(b, hearth, WORLD_UP, drum, stone, light, 0.0f);
    add_lathe(b, hearth, WORLD_UP, top, stone, light, 0.0f);
    b.detail = saved_detail;

    const float flicker = fire_flicker(c.time, float(c.index));
    // The three heights are a base of 0.66, just above the hearth's top, plus 0.6, 0.5 and 0.3 of
    // the fire size 0.14. Resizing the fire means working them out again; the oven's fire follows
    // the same pattern from a base of 0.2.
    add_fire_sprites(c.glow, f.at(-0.75f, 0.744f, 1.05f), f.at(-0.75f, 0.73f, 1.05f), f.at(-0.75f, 0.702f, 1.05f),
                     0.14f, flicker, fr.camera_right, fr.camera_up);

    set_material(b, SURFACE_METAL);
    for (float s : {-0.6f, -0.2f, 0.2f})
        add_cylinder(b, f.at(s, 1.0f, 0.45f), f.at(s + 0.05f, 1.35f, 0.43f), 0.012f, 0.03f,
                     rgb(0.667f, 0.690f, 0.745f), light, 0.05f);
    set_material(b, SURFACE_PLAIN);
    draw_keeper(c, rgb(0.314f, 0.204f, 0.141f), rgb(0.588f, 0.157f, 0.118f), STYLE_SMITH);
}

void draw_oven_station(const VillageObjectCall& c) {
    MeshBatch& b = c.opaque;
    const ObjectFrame& fr = c.frame;
    const PartAxes f = object_axes(fr);
    const float light = fr.light;
    draw_market_stall(fr, STALL_WOOD, light, fr.camera_right, fr.camera_up, b, c.glow, rgb(0.925f, 0.863f, 0.745f),
                      rgb(0.784f, 0.471f, 0.235f));
    set_material(b, SURFACE_BARK);
    // Reaches 0.13 below the ground, so only a dome shows.
    add_sphere(b, f.at(-0.8f, 0.35f, 1.05f), 0.48f, rgb(0.627f, 0.353f, 0.275f), light, 0.0f);
    set_material(b, SURFACE_PLAIN);
    add_frame_ellipsoid(b, f, f.at(-0.8f, 0.3f, 1.5f), 0.16f, 0.13f, 0.02f, rgb(1.0f, 0.627f, 0.235f), 1.0f, 0.9f);
    const float flicker = fire_flicker(c.time, float(c.index));
    add_fire_sprites(c.glow, f.at(-0.8f, 0.248f, 1.4f), f.at(-0.8f, 0.24f, 1.4f), f.at(-0.8f, 0.224f, 1.4f), 0.08f,
                     flicker, fr.camera_right, fr.camera_up);
    // The loaves sink 0.01 into the counter, whose top lies at 0.95, so that none seems to float.
    for (float s : {-0.45f, -0.15f, 0.15f, 0.45f})
        add_frame_ellipsoid(b, f, f.at(s, 0.99f, 0.45f), 0.1f, 0.05f, 0.06f, rgb(0.824f, 0.588f, 0.314f), light, 0.0f);
    draw_keeper(c, rgb(0.863f, 0.839f, 0.784f), rgb(0.961f, 0.961f, 0.961f), STYLE_BAKER);
}

void draw_post_station(const VillageObjectCall& c) {
    MeshBatch& b = c.opaque;
    const ObjectFrame& fr = c.frame;
    const PartAxes f = object_axes(fr);
    const float light = fr.light;
    draw_market_stall(fr, STALL_WOOD, light, fr.camera_right, fr.camera_up, b, c.glow, rgb(0.235f, 0.353f, 0.667f),
                      rgb(0.863f, 0.824f, 0.706f));
    set_material(b, SURFACE_PLANKS);
    add_cylinder(b, f.at(0.9f, 0.0f, 1.1f), f.at(0.9f, 0.95f, 1.1f), 0.04f, 0.04f, rgb(0.518f, 0.361f, 0.227f), light,
                 0.0f);
    set_material(b, SURFACE_METAL);
    // The box starts at 0.92, a little below the top of its pole at 0.95, which hides the joint.
    add_frame_box(b, f, f.at(0.9f, 1.05f, 1.1f), 0.16f, 0.13f, 0.22f, rgb(0.667f, 0.157f, 0.157f), light, 0.05f);
    set_material(b, SURFACE_PLAIN);
    // Pairs of side and forward offsets. The letters are 0.16 wide at steps of 0.22, so they never
    // overlap, and their undersides rest exactly on the counter top at 0.95.
    constexpr float LETTERS[5][2] = {{-0.5f, 0.4f}, {-0.28f, 0.45f}, {-0.06f, 0.4f}, {0.16f, 0.45f}, {0.38f, 0.4f}};
    for (const auto& l : LETTERS)
        add_frame_box(b, f, f.at(l[0], 0.96f, l[1]), 0.08f, 0.01f, 0.06f, rgb(0.925f, 0.886f, 0.784f), light, 0.0f);
    draw_keeper(c, rgb(0.196f, 0.314f, 0.627f), rgb(0.157f, 0.275f, 0.667f), STYLE_POSTMASTER);
}
