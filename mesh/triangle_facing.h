// The winding of the level's triangles: each one counter-clockwise seen from
// the side its vertex normals point to, so the renderer can leave out the
// faces turned away from the eye without losing a surface that shows.
#pragma once
#include "mesh/mesh_batch.h"

// Winds every triangle of the mesh counter-clockwise seen from the side of
// the sum of its three vertex normals (swapping its last two indices where
// it runs the other way). A triangle laid both ways round
// (add_two_sided_triangle: the next triangle holds the same three indices
// reversed) stays as laid, both sides kept. A triangle with no area or
// normals summing to nothing is left as it is.
void face_triangles_out(FinishedMesh& mesh);

// Whether the triangle after triangle t (t counts indices) holds t's three
// indices the other way round, in any rotation: a sheet laid both ways round.
bool laid_both_ways(const uint16_t* indices, size_t index_count, size_t t);
