// The mesh primitives: the only way geometry enters a MeshBatch. Every model
// of the game (level, props, furniture, creatures, weapons, village, the
// first-person view) is a sequence of these calls.
//
// Common conventions: points and vectors in world units (y up); one colour for
// all vertices unless stated; `light` goes into each vertex's u (baked light
// level) and `emissive` into v (0 lit .. 1 shows the colour unlit). Half-axes
// A, B, C describe a solid spanning centre ± A ± B ± C; B is the pole axis of
// the ellipsoid and the rounded box. Primitives without a kind argument write
// the batch's material + moving as the surface code.
#pragma once
#include <cstdint>
#include <span>

#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

// One point of a lathe profile: distance from the axis and height along it.
struct LathePoint {
    float radius = 0.0f;
    float height = 0.0f;
};

// One entry of the unit rounded box: a point of the unit sphere flattened
// toward a cube, and its (not unit) normal.
struct RoundedBoxEntry {
    Vec3 position;
    Vec3 normal;
};

inline constexpr int ROUNDED_BOX_ROWS = 7;
inline constexpr int ROUNDED_BOX_COLUMNS = 13;  // column 12 repeats column 0
inline constexpr int ROUNDED_BOX_POINTS = ROUNDED_BOX_ROWS * ROUNDED_BOX_COLUMNS;  // 91
// Six rows of twelve quads; the top row's quads meet at the pole, one
// triangle each (the bottom row's meet at a tiny ring, two each).
inline constexpr int ROUNDED_BOX_INDICES = 396;
// Below this detail the rounded box draws the plain six-faced box.
inline constexpr uint64_t ROUNDED_BOX_MIN_DETAIL = 6;

// Segment counts the batch's detail gives (integer divisions).
uint32_t cylinder_sides(uint64_t detail);     // max(5, 3 detail / 4)
uint32_t ellipsoid_columns(uint64_t detail);  // max(5, detail); also the lathe's
uint32_t ellipsoid_rows(uint64_t detail);     // max(3, columns / 2)

// The 91 entries, index 13 row + column; filled once on first use.
const RoundedBoxEntry* rounded_box_unit();

void add_triangle(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Colour colour, float light,
                  float emissive, Vec3 normal);
// A thin sheet seen from both sides (a grass blade, a hanging branch sheet):
// add_triangle's three vertices laid both ways round (indices 0,1,2 then
// 0,2,1), so that culling the faces turned from the eye leaves one of them.
void add_two_sided_triangle(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Colour colour, float light,
                            float emissive, Vec3 normal);
// As add_quad, each of its two triangles laid both ways round (0,1,2, 0,2,1,
// 0,2,3, 0,3,2): a face seen from behind too, as where the arena's cliff
// faces of neighbouring cells stand at different heights.
void add_two_sided_quad(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Colour colour,
                        const float (&lights)[4], float emissive, Vec3 normal, float kind);

// Corners in order; `lights` go to the four corners; indices (0,1,2, 0,2,3).
void add_quad(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Colour colour,
              const float (&lights)[4], float emissive, Vec3 normal, float kind);

// As add_quad with a colour a corner and emissive 0 (smooth floors, terrain).
void add_quad_corners(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3,
                      const Colour (&colours)[4], const float (&lights)[4], Vec3 normal, float kind);

// As add_quad_corners for one triangle (points in order).
void add_triangle_corners(MeshBatch& batch, const Vec3 (&points)[3], const Colour (&colours)[3],
                          const float (&lights)[3], Vec3 normal, float kind);

// A camera-facing sprite with real texture coordinates at its corners. `right`
// and `up` are not normalised: their lengths scale it.
void add_billboard(MeshBatch& batch, Vec3 centre, float half_size, Colour colour, Vec3 right,
                   Vec3 up, bool unfogged);

// A tube, cone or frustum with open ends; nothing when the ends coincide.
void add_cylinder(MeshBatch& batch, Vec3 p0, Vec3 p1, float r0, float r1, Colour colour,
                  float light, float emissive);

void add_ellipsoid(MeshBatch& batch, Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Colour colour,
                   float light, float emissive);

// Six add_quad faces with kind = the batch's material.
void add_box_plain(MeshBatch& batch, Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Colour colour,
                   float light, float emissive);

// 91 points and 396 indices at detail 6 or more, else add_box_plain.
void add_rounded_box(MeshBatch& batch, Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Colour colour,
                     float light, float emissive);

// A surface of revolution of the profile around `axis` from `base`. Needs an
// axis of non-zero length and at least two profile points; draws nothing
// otherwise.
void add_lathe(MeshBatch& batch, Vec3 base, Vec3 axis, std::span<const LathePoint> profile,
               Colour colour, float light, float emissive);

// A lathe from p0 up to p1 closed by a cap that narrows from p1 to a point
// LATHE_CAP_RISE above it (both radius and height); a top no wider than
// LATHE_CAP_MIN_RADIUS stays open.
inline constexpr float LATHE_CAP_RISE = 0.001f;        // world units
inline constexpr float LATHE_CAP_MIN_RADIUS = 0.005f;  // world units
void add_capped_lathe(MeshBatch& batch, Vec3 base, Vec3 axis, LathePoint p0, LathePoint p1, Colour colour,
                      float light, float emissive);

// A flat horizontal annulus of `segments` quads between radii ra and rb, with
// light and emissive 0.5 and kind 0.
void add_ring(MeshBatch& batch, Vec3 centre, float ra, float rb, Colour colour, uint32_t segments);

// A sphere along the world axes.
inline void add_sphere(MeshBatch& batch, Vec3 centre, float r, Colour colour, float light, float emissive) {
    add_ellipsoid(batch, centre, {r, 0.0f, 0.0f}, {0.0f, r, 0.0f}, {0.0f, 0.0f, r}, colour, light, emissive);
}
