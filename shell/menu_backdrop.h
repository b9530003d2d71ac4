// The procedural art of the menus: the ember backdrop, the emblem, the intro
// animation and the large two-line menu button. No image files: everything is
// drawn with shapes and text in logical pixels, scaled by u = min(H/720, W/1050)
// of the current window.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>
#include "shell/menu_motes.h"
#include "shell/ui.h"

// The window-fraction point below which a rising mote is re-spawned at the bottom.
constexpr float MOTE_TOP_LIMIT = -0.05f;
constexpr float MOTE_RESPAWN_Y = 1.05f;

// Moves every mote by one frame: drift, sway at clock `t` (seconds), and the
// re-spawn at the bottom with a new x from `rng` for those that left the top.
void move_menu_motes(std::vector<MenuMote>& motes, uint64_t& rng, float dt, float t);

// The animated menu background: dark field, ember glow (orange when `warm`,
// dark red otherwise), pillars, the motes (moved here) and the vignette.
void draw_mote_backdrop(std::vector<MenuMote>& motes, uint64_t& rng, float dt, float t, const UiFonts& ui,
                        bool warm);

// The gold three-peaked circlet centred at (cx, cy), size r pixels, at time t seconds.
void draw_title_emblem(const UiFonts& ui, float cx, float cy, float r, float t);

// The intro animation at time t seconds: glow, rings, converging embers, the
// emblem, the title and the tagline. A pure function of t.
void draw_title_backdrop(const UiFonts& ui, float t);

// The tagline under the intro's title.
extern const std::string_view INTRO_TAGLINE;

// The large two-line button of the multiplayer menu: centre x, top y.
// True when clicked this frame.
bool draw_menu_button(const UiFonts& ui, float cx, float y, std::string_view title, std::string_view subtitle);
