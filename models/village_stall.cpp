/*
 * Builds the market stall that the forge, oven and post stations share, placing each part in the
 * caller's frame so the whole turns with it. Wood comes first, then cloth, then the glow sprites.
 */
#include "models/village_stall.h"

#include "models/village_parts.h"

// Falls 0.42 for every 0.9 forward, about 25 degrees below level.
Vec3 awning_slope(const ObjectFrame& frame) { return normalize_or_zero(frame.forward * 0.9f - frame.up * 0.42f); }

Vec3 awning_normal(const ObjectFrame& frame) { return normalize_or_zero(cross(frame.side, awning_slope(frame))); }

void draw_market_stall(const ObjectFrame& frame, Colour wood, float light, Vec3 camera_right, Vec3 camera_up,
                       MeshBatch& opaque, MeshBatch& glow, Colour awning_a, Colour awning_b) {
    const PartAxes f = object_axes(frame);
    opaque.material = SURFACE_PLANKS;
    add_frame_box(opaque, f, f.at(0.0f, 0.45f, 0.45f), 0.9f, 0.45f, 0.24f, wood, light, 0.0f);
    add_frame_box(opaque, f, f.at(0.0f, 0.92f, 0.45f), 0.95f, 0.03f, 0.29f, scale_colour(wood, 0.8f), light, 0.0f);
    const Colour post = scale_colour(wood, 0.7f);
    constexpr float POSTS[4][2] = {{-0.9f, 0.65f}, {0.9f, 0.65f}, {-0.9f, -0.6f}, {0.9f, -0.6f}};
    for (const auto& p : POSTS)
        add_cylinder(opaque, f.at(p[0], 0.0f, p[1]), f.at(p[0], 2.0f, p[1]), 0.05f, 0.045f, post, light, 0.0f);

    opaque.material = SURFACE_CLOTH;
    const Vec3 slope = awning_slope(frame);
    const Vec3 normal = awning_normal(frame);
    // Centres run from -0.76 to 0.76 in steps of 0.38, twice the half width of 0.19, so the slats
    // meet edge to edge. A change to one number needs the other changed too.
    for (int i = 0; i < 5; ++i)
        add_rounded_box(opaque, f.at(0.38f * float(i) - 0.76f, 2.05f, 0.1f), frame.side * 0.19f, slope * 0.75f,
                        normal * 0.02f, i % 2 == 0 ? awning_a : awning_b, light, 0.0f);

    const Vec3 lantern = f.at(0.85f, 1.7f, 0.75f);
    add_billboard(glow, lantern, 0.07f, rgb(1.0f, 0.863f, 0.549f), camera_right, camera_up, false);
    add_billboard(glow, lantern, 0.45f, rgb(1.0f, 0.863f, 0.549f, 0.25f), camera_right, camera_up, false);
    opaque.material = SURFACE_PLAIN;
}
