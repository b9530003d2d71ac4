// The frame in which one village object is modelled: its place on the ground,
// the way it faces and its light.
#pragma once
#include "mesh/vec3.h"
#include "models/village_parts.h"

// The point every outdoor village object turns toward: the plaza's centre.
inline constexpr float PLAZA_X = 60.0f;
inline constexpr float PLAZA_Z = 46.0f;

struct ObjectFrame {
    Vec3 position;              // P: on the ground
    Vec3 forward;               // F: toward the plaza (+z inside the tavern); may be zero
    Vec3 side;                  // S = (−F.z, 0, F.x)
    Vec3 up = WORLD_UP;
    float light = 0.0f;         // light at the object plus 0.2
    Vec3 camera_right, camera_up;
};

// The facing rule: toward the plaza point outside (zero vectors for an object
// standing on it), +z with the side toward −x inside the tavern.
inline void face_object(ObjectFrame& frame, bool in_tavern) {
    if (in_tavern) {
        frame.forward = {0.0f, 0.0f, 1.0f};
        frame.side = {-1.0f, 0.0f, 0.0f};
        return;
    }
    frame.forward = normalize_or_zero({PLAZA_X - frame.position.x, 0.0f, PLAZA_Z - frame.position.z});
    frame.side = {-frame.forward.z, 0.0f, frame.forward.x};
}

// The frame as turned axes: (a, b, c) lies at P + a·S + b·up + c·F.
inline PartAxes object_axes(const ObjectFrame& frame) {
    return PartAxes{frame.position, frame.side, frame.up, frame.forward, 1.0f};
}
