// Small shapes the later creature models share: a direction built from the
// frame's untilted axes, a cone with a needle tip, a sphere and a sprite.
#pragma once
#include "mesh/primitives.h"
#include "models/creature_frame.h"

// The unit vector of x·side + y·up + z·forward, without the fall tilt; zero
// when it has no length.
inline Vec3 frame_direction(const ModelFrame& f, float x, float y, float z) {
    return normalize_or_zero(f.side * x + Vec3{0.0f, y, 0.0f} + f.forward * z);
}

// A cone from `base` along the unit `axis`: base radius r, 55 % of it at half
// the height h, a 0.001 world-unit tip; r and h are model units.
inline void add_model_cone(ModelFrame& f, Vec3 base, Vec3 axis, float r, float h, Colour colour,
                           float emissive = 0.0f) {
    const float s = f.scale;
    const LathePoint profile[] = {{r * s, 0.0f}, {0.55f * r * s, 0.5f * h * s}, {0.001f, h * s}};
    add_lathe(f.batch, base, axis, profile, colour, f.light, emissive);
}

// A world-aligned sphere of the given world radius.
inline void add_model_sphere(ModelFrame& f, Vec3 centre, float radius, Colour colour) {
    add_ellipsoid(f.batch, centre, Vec3{radius, 0.0f, 0.0f}, Vec3{0.0f, radius, 0.0f}, Vec3{0.0f, 0.0f, radius},
                  colour, f.light, 0.0f);
}

// A camera-facing glow sprite of the given world half-size.
inline void add_model_glow(ModelFrame& f, Vec3 centre, float half_size, Colour rgba) {
    add_billboard(f.glow, centre, half_size, rgba, f.cam_right, f.cam_up, false);
}

// A flat glowing strip on the ground from `origin` (raised 0.05) along the
// unit ground direction d: `length` long, `half_width` to either side.
inline void add_ground_strip(MeshBatch& glow, Vec3 origin, Vec2 d, float length, float half_width, Colour rgba) {
    const Vec3 o = origin + Vec3{0.0f, 0.05f, 0.0f};
    const Vec3 n = Vec3{d.y, 0.0f, -d.x} * half_width;
    const Vec3 along = Vec3{d.x, 0.0f, d.y} * length;
    const float lights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    add_quad(glow, o + n, o - n, o - n + along, o + n + along, rgba, lights, 0.5f, Vec3{0.0f, 1.0f, 0.0f},
             SURFACE_PLAIN);
}
