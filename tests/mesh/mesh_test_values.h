// Values the mesh tests build with: plain white, and up.
#pragma once
#include "mesh/colour.h"
#include "mesh/vec3.h"

inline const Colour WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline const Vec3 UP{0.0f, 1.0f, 0.0f};
