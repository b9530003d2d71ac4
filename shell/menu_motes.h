// The ember motes that drift over the menu backdrop.
#pragma once
#include <cstdint>
#include <vector>

struct MenuMote {
    float x = 0, y = 0;              // position as fractions of the window (y down)
    float drift_x = 0, drift_y = 0;  // window fractions per second
    float size = 1;                  // radius factor
    float phase = 0;                 // radians, for the sway and the flicker
};

constexpr int MENU_MOTE_COUNT = 90;
constexpr uint64_t MOTE_CREATION_SEED = 0xDC8F2DEC2EE54F5Cull;
constexpr uint64_t BACKDROP_RNG_SEED = 0xE9B42896DA83876Bull;

// xorshift64*: steps the state, returns a uniform float in 0..1.
float next_backdrop_float(uint64_t& state);

// The 90 motes of a new game, always the same.
std::vector<MenuMote> make_menu_motes();
