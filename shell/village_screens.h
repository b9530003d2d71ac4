// The village menu screen (the folk's menus over the frozen scene) and the
// stash screen (the pack and the storage chest), with the drawing helpers
// they share. The rules they apply are the village's (village/village_menus.h).
#pragma once
#include <cstdint>
#include <string_view>

struct WorldState;
struct UiFonts;
struct AudioState;
struct LoopState;

// One frame of the menu of that type: draws it, applies the player's choice
// to the world; true when the menu is to close.
bool village_menu(WorldState& world, const UiFonts& ui, AudioState& audio, uint8_t type);

// The dark backdrop with a big title and a quoted line under it.
void draw_menu_backdrop(const UiFonts& ui, std::string_view title, std::string_view subtitle);

// "Souls {}    Wood {}    Stone {}    Iron {}    Ember Shards {}", centred at height y.
void draw_resource_line(const UiFonts& ui, const WorldState& world, float y);

// The screens' frames (rows of the screen table).
void run_village_menu_screen(LoopState& loop, float s);
void run_stash_screen(LoopState& loop, float s);

