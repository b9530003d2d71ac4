// The creature part builders: limbs, capsules, body ellipsoids, cloth panels,
// metal strips and crests, spikes, turned shapes, the skull, eyes and a pair
// of walking legs, each a few mesh primitives placed through a ModelFrame.
//
// Point arguments are world points (made with frame_point) unless a builder
// says it takes model-local coordinates; sizes are model units, multiplied by
// the frame's scale; colours are RGB and go through hurt_flash (except the
// glowing eyes, which take RGBA as given).
#pragma once
#include <span>

#include "mesh/primitives.h"
#include "models/creature_frame.h"

// A flap of cloth: a quad from the edge at A (half-width w) narrowing to 78 %
// at B, then a darker point at C.
void add_cloth_panel(ModelFrame& frame, Vec3 a, Vec3 b, Vec3 c, float w, Colour colour, float emissive);

// An ellipsoid with half-sizes along the tilted forward, tilted up and side axes.
void add_part_ellipsoid(ModelFrame& frame, Vec3 centre, float forward_half, float up_half, float side_half,
                        Colour colour);

// Two eyes `spacing` either side of `centre`, each a sprite and its halo.
void add_glowing_eyes(ModelFrame& frame, Vec3 centre, float spacing, float radius, Colour rgba);

// Two jointed legs stepping with the walk phase; returns the body bob.
float add_walking_legs(ModelFrame& frame, float phase, float amount, float hip_height, float half_spread,
                       float stride, float thigh_radius, float foot_radius, Colour leg, Colour foot);

// A tube from A to B with a sphere at each end.
void add_tapered_capsule(ModelFrame& frame, Vec3 a, Vec3 b, float ra, float rb, Colour colour);

// Two tubes from S to E through the joint (S + E)/2 + K·scale, with spheres
// at S, the joint and E.
void add_bent_limb(ModelFrame& frame, Vec3 s, Vec3 e, Vec3 bend, float rs, float re, Colour colour);

// A three-pronged crest of flat strips; model-local forward offset and height.
void add_zigzag_crest(ModelFrame& frame, float z0, float y0, float size, Colour colour, float emissive);

// A flat metal band from P0 to P1 facing the tilted forward axis.
void add_flat_strip(ModelFrame& frame, Vec3 p0, Vec3 p1, float w, Colour colour, float emissive);

// A lathe around the tilted up axis; profiles of 3 to 6 points (more are cut).
void add_upright_lathe(ModelFrame& frame, Vec3 base, std::span<const LathePoint> profile, Colour colour,
                       float emissive);

// A six-sided spike from B along the untilted facing.
void add_spike(ModelFrame& frame, Vec3 base, float side_half, float up_half, float length, Colour colour);

// A skull with sockets, jaw, teeth and glowing eyes; model-local forward
// offset and head height, jaw drop in model units. Leaves the surface at 0.
void add_skull(ModelFrame& frame, float z0, float y0, float jaw_drop, Colour eyes);

// The hand blended between rest, raised and struck poses (x = ±1 hand side).
Vec3 blend_model_point(const ModelFrame& frame, float x, float phase, float amount, float lift, float rise,
                       float raise, float strike);

// Most points a lathe profile of an upright part holds.
inline constexpr size_t UPRIGHT_LATHE_MAX_POINTS = 6;
