// The player's camera preferences as one frame uses them: the shell fills the
// record from the settings every frame and hands it to the renderer and to
// the player's update.
#pragma once

struct CameraSettings {
    float fov_degrees = 82.0f;  // vertical field of view, degrees
    float look_speed = 1.0f;    // mouse-look factor
    bool shake_on = true;       // hits and blasts shake the eye
    bool camfx_on = true;       // head bob and the tilt into sideways motion
};
