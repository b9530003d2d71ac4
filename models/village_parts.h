// Small helpers shared by the village models: colours, turned frames and the
// few part shapes (spheres, three-point lathes, flames) they all use.
#pragma once
#include <cmath>

#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/primitives.h"
#include "mesh/vec3.h"

// The detail a village model wholly beyond the far detail distance is built
// at; parts that pick their own detail drop it then (part_detail).
inline constexpr uint64_t SIMPLE_MODEL_DETAIL = 5;

// The detail a part asks for, or SIMPLE_MODEL_DETAIL for a far model.
inline uint64_t part_detail(bool far, uint64_t wanted) { return far ? SIMPLE_MODEL_DETAIL : wanted; }

// The fractional part of v, with v's sign.
inline float frac(float v) { return v - std::trunc(v); }

// Sets the surface the batch's next parts are drawn as.
inline void set_material(MeshBatch& b, SurfaceKind kind) { b.material = float(kind); }

// An upright lathe at 12 steps around, or the simple detail for a far model.
inline void add_fine_lathe(MeshBatch& b, Vec3 base, std::span<const LathePoint> profile, Colour colour, float light,
                           bool far) {
    const uint64_t saved = b.detail;
    b.detail = part_detail(far, 12);
    add_lathe(b, base, WORLD_UP, profile, colour, light, 0.0f);
    b.detail = saved;
}

// A turned frame: a point (a, b, c) lies at origin + scale·(a·side + b·up + c·forward).
struct PartAxes {
    Vec3 origin;
    Vec3 side;
    Vec3 up = WORLD_UP;
    Vec3 forward;
    float scale = 1.0f;

    Vec3 at(float a, float b, float c) const { return origin + offset(a, b, c); }
    Vec3 offset(float a, float b, float c) const { return (side * a + up * b + forward * c) * scale; }
};

// An ellipsoid with half-axes along the frame's side, up and forward.
inline void add_frame_ellipsoid(MeshBatch& batch, const PartAxes& f, Vec3 centre, float hs, float hu,
                                float hf, Colour colour, float light, float emissive) {
    const float s = f.scale;
    add_ellipsoid(batch, centre, f.side * (hs * s), f.up * (hu * s), f.forward * (hf * s), colour, light, emissive);
}

inline void add_frame_box(MeshBatch& batch, const PartAxes& f, Vec3 centre, float hs, float hu, float hf,
                          Colour colour, float light, float emissive) {
    const float s = f.scale;
    add_rounded_box(batch, centre, f.side * (hs * s), f.up * (hu * s), f.forward * (hf * s), colour, light, emissive);
}

// The pointed lathe of the figures: (r, 0), (0.55 r, L/2), (0.001, L), all
// times `scale`.
inline void add_point_lathe(MeshBatch& batch, Vec3 base, Vec3 axis, float r, float len, float scale, Colour colour,
                            float light, float emissive) {
    const LathePoint profile[3] = {{r * scale, 0.0f}, {0.55f * r * scale, 0.5f * len * scale}, {0.001f * scale, len * scale}};
    add_lathe(batch, base, axis, profile, colour, light, emissive);
}

// The flicker of one fire: 0.8 + 0.2 sin(11t + i) cos(2i + 23t), i the
// object's own number.
inline float fire_flicker(float t, float i) {
    return 0.8f + 0.2f * std::sin(11.0f * t + i) * std::cos(2.0f * i + 23.0f * t);
}

// The three glow sprites of a small fire (fogged): an outer glow of half size
// 3.2 w f, a flame of 1.6 w f and a white-hot core of 0.8 w, with w the size
// of the fire and f its flicker.
inline void add_fire_sprites(MeshBatch& glow, Vec3 outer, Vec3 middle, Vec3 core, float w, float flicker,
                             Vec3 right, Vec3 up) {
    add_billboard(glow, outer, 3.2f * w * flicker, rgb(1.0f, 0.510f, 0.157f, 0.28f), right, up, false);
    add_billboard(glow, middle, 1.6f * w * flicker, rgb(1.0f, 0.745f, 0.314f, 0.85f), right, up, false);
    add_billboard(glow, core, 0.8f * w, rgb(1.0f, 0.961f, 0.784f, 0.95f), right, up, false);
}
