// A point projected to the screen: logical pixels from the top-left corner, y down.
#pragma once

struct ScreenPoint {
    float x = 0.0f, y = 0.0f;
};
