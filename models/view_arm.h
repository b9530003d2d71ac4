// The first-person arm: an armoured gauntlet whose fingers and thumb wrap
// around a grip and open up, a glove palm with steel plates, and the forearm
// from the cuff to the elbow. The same builder serves both sides.
#pragma once
#include <array>

#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

// The hand's own frame, worked out from the grip before anything is built.
struct ViewHandFrame {
    Vec3 d;        // along the grip, unit
    Vec3 r;        // toward the outside of the hand, across d, unit
    Vec3 n;        // side × (d × r), unit
    Vec3 base;     // hand base, the grip centre pulled 0.006 back along d
    float finger_radius = 0.0f;  // distance of a finger's axis from the grip's axis
    Vec3 wrist;    // P1
    Vec3 knuckle;  // P2
    Vec3 a;        // palm axis, wrist to knuckle, unit
    float half_length = 0.0f;    // half the palm's length
    Vec3 middle;   // palm centre
    Vec3 b;        // back of the hand, unit
};

// The hand frame of a grip at `hand` along `direction` of radius
// `grip_radius`; `side` is +1 for the right arm and −1 for the left.
// `reference_right` points to the outside of the hand; when it lies within
// 0.25 of the grip line, −`fallback_up` takes its place.
ViewHandFrame view_hand_frame(Vec3 fallback_up, Vec3 hand, Vec3 direction, float side, float grip_radius,
                              Vec3 reference_right);

// The chain of one finger (0 index .. 3 little): its base, then its three
// joints, blended from the curled grip toward the open pose by `open` (0..1).
std::array<Vec3, 4> view_finger_chain(const ViewHandFrame& frame, int finger, float open);

// Builds one arm from the hand to `elbow` into the batch, setting the batch's
// material per part (cloth for glove and sleeve, metal for the steel).
// `open` is clamped to 0..1.
void draw_view_arm(Vec3 fallback_up, MeshBatch& batch, Vec3 hand, Vec3 direction, Vec3 elbow, float side, float open,
                   float grip_radius, Vec3 reference_right);
