// Small values and helpers the render passes share when they clear targets
// and set material uniforms.
#pragma once
#include <string_view>

#include "platform/draw.h"
#include "platform/material.h"

inline constexpr Color OPAQUE_BLACK{0, 0, 0, 255};

// Sets the vec4 uniform `name` of material m to (x, y, z, w).
inline void set_vec4(Material m, std::string_view name, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    set_material_vec4(m, name, v);
}
