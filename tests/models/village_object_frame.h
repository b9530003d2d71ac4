// A village object's frame for the model tests: at `p` facing `forward`,
// light 0.7, seen with the test camera.
#pragma once
#include "mesh/vec3.h"
#include "models/village_frame.h"
#include "tests/models/batch_probe.h"

inline ObjectFrame frame_at(Vec3 p, Vec3 forward) {
    ObjectFrame f;
    f.position = p;
    f.forward = forward;
    f.side = {-forward.z, 0.0f, forward.x};
    f.light = 0.7f;
    f.camera_right = TEST_RIGHT;
    f.camera_up = TEST_UP;
    return f;
}
