// The name of the area a depth lies in, shown by the HUD, the pause menu, the
// death screen and the summit check.
#pragma once
#include <cstdint>
#include <string_view>

// Depth 0 is "Dadaziriv"; boss depths are the three keeps in turn, cave
// depths four wild places, room depths three crypts.
std::string_view depth_area_name(uint32_t depth);
