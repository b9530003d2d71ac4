// The wooden market stall of the elders' stations: counter, posts, a sloping
// awning of five slats in two colours and a small lantern.
#pragma once
#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "models/village_frame.h"

// The unit direction down the awning's slope (forward and down) and the
// slats' thin axis (up and slightly forward) in a frame.
Vec3 awning_slope(const ObjectFrame& frame);
Vec3 awning_normal(const ObjectFrame& frame);

// Appends the stall in the frame (the forward side is the customers'): slats
// 0, 2 and 4 in `awning_a`, 1 and 3 in `awning_b`. Leaves the material at 0.
void draw_market_stall(const ObjectFrame& frame, Colour wood, float light, Vec3 camera_right, Vec3 camera_up,
                       MeshBatch& opaque, MeshBatch& glow, Colour awning_a, Colour awning_b);
