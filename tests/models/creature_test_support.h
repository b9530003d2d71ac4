// Helpers of the creature model tests: a standing creature of a kind, a
// batch pair, and reading points back out of built vertices.
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "game/creature.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"
#include "models/creature_frame.h"
#include "tests/models/batch_vertices.h"

// A creature standing still at rest in the chase state, facing +z.
inline Creature standing_creature(uint8_t kind, bool elite = false) {
    Creature c;
    c.kind = kind;
    c.elite = elite ? 1 : 0;
    c.radius = creature_kind_row(kind).radius * (elite ? 1.25f : 1.0f);
    c.look = {0.0f, 1.0f};
    c.aim = {0.0f, 1.0f};
    c.state = CREATURE_CHASE;
    c.health = c.max_health = 40.0f;
    return c;
}

struct BatchPair {
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
};

inline const Vec3 CAMERA_RIGHT{1.0f, 0.0f, 0.0f};
inline const Vec3 CAMERA_UP{0.0f, 1.0f, 0.0f};

// Draws the creature at `origin` with the test camera and returns the height.
inline float draw_at(BatchPair& b, const Creature& c, Vec3 origin, float distance, float fall = 0.0f,
                     float time = 0.0f) {
    return draw_creature(b.opaque, b.glow, c, origin, 0.7f, time, CAMERA_RIGHT, CAMERA_UP, distance, fall);
}

// Vertices of one ellipsoid at detail 10: 7 rings of 11.
inline constexpr size_t ELLIPSOID = 77;

inline Vec3 position_of(const Vertex& v) { return {v.x, v.y, v.z}; }

// Centre of the bounding box of `count` vertices from `first`.
inline Vec3 box_centre(const std::vector<Vertex>& vertices, size_t first, size_t count) {
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (size_t i = first; i < first + count; ++i) {
        const Vertex& v = vertices[i];
        lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
        hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    return (lo + hi) * 0.5f;
}
inline Vec3 box_centre(const MeshBatch& batch, size_t first, size_t count) {
    return box_centre(all_vertices(batch), first, count);
}

// Centre of a sprite: the mean of its four corners.
inline Vec3 sprite_centre(const MeshBatch& batch, size_t first) {
    const std::vector<Vertex> all = all_vertices(batch);
    Vec3 sum;
    for (size_t i = first; i < first + 4; ++i) sum = sum + position_of(all[i]);
    return sum * 0.25f;
}
