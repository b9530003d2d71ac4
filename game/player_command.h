// What the player wants to do this frame, read from the key bindings by the
// shell; the simulation acts on this record and never sees keys or buttons.
#pragma once

struct PlayerCommand {
    // Held this frame.
    bool forward = false;
    bool back = false;
    bool left = false;
    bool right = false;
    bool attack = false;
    bool sprint = false;
    bool crouch = false;  // crouch, or slide while sprinting
    bool guard = false;   // raise the shield
    // Pressed this frame.
    bool cast = false;
    bool roll = false;
    bool flask = false;
    bool interact = false;
    bool map = false;     // show or hide the map
    bool jump = false;
    bool attack_pressed = false;  // the Attack control went down this frame
    // Mouse look: the cursor is captured for it, and this frame's motion in
    // logical pixels before the look speed (zero while not captured).
    bool cursor_grabbed = false;
    float look_dx = 0.0f;
    float look_dy = 0.0f;
};
