// The heads-up display over the 3D view of the playing screen: vignettes,
// vitals, equipment, area title, map, boss bar, prompt, spell flash, world
// message, entry banner and the first depth's control hints. It only reads
// the world.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "game/world.h"
#include "mesh/screen_point.h"
#include "shell/key_binding.h"
#include "shell/ui.h"

using BindingSet = std::array<KeyBinding, BINDING_COUNT>;

// Draws the HUD over a logical window of width w and height h; the key labels
// come from `bindings`.
void draw_hud(const WorldState& world, const UiFonts& ui, const BindingSet& bindings, float w, float h);

// The boxes of the HUD's panels over a logical window w x h, appended to
// `out`: the vitals and the equipment, the map while shown and the boss bar
// while a boss is up. The scene's name plates keep clear of them.
void add_hud_panel_boxes(std::vector<ScreenBox>& out, const WorldState& world, float w, float h);

// The colour the HUD, the crosshair's book and the party list give a spell
// (0..11); other values give white.
UiColor spell_ui_colour(uint8_t spell);
// A party member's colour by member id (its two low bits).
UiColor party_colour(uint8_t member_id);

// The top of the room the HUD leaves free down the screen's left side, in
// logical pixels, for a screen h high at UI scale s: under the arrival
// banner's subtitle, and so under the place's name, the village lines and the
// quest tracker too (a screen is at least 720 UI units high). The panels at
// the bottom (the build bar, the vitals) start at h - 224s and lower. The
// notices stack there.
float hud_left_room_top(float h, float s);

// The entry banner's opacity with b seconds of its four left: fades in over
// its first second and out over its last.
float banner_alpha(float b);
// The low-health vignette's strength 0..1 (0 at or above 35 % health and
// once the player is dead); the pulse is applied by the caller.
float low_health_strength(const PlayerState& player);
// The control hints' opacity (first depth, first 14 s, book closed); 0 hides them.
float control_hints_alpha(const WorldState& world);
// The spell flash's strength 0..1 after a cast, from the spell cooldown.
float spell_flash_strength(float spell_cooldown);

// "{value} / {maximum}", both rounded up, a negative value as 0. Writes into
// `out` (no allocation once it has room).
void write_vital_text(std::string& out, float value, float maximum);
// Line 1 or 2 of the first depth's control hints with the bound keys'
// labels: "{up} {left} {down} {right} Move   ·   {sprint} Sprint   ·   {jump} Jump"
// and "{attack} Attack   ·   {cast} Cast   ·   {roll} Dodge   ·   {interact} Interact".
void write_control_hint_line(std::string& out, const BindingSet& bindings, int line);
// The prompt with every "[E]" replaced by the interact key's label in brackets.
void write_prompt_text(std::string& out, std::string_view prompt, std::string_view interact_label);
// "Goblin Tavern", "Dadaziriv" or "Depth XIV  ·  The Ember Deep".
void write_area_title(std::string& out, const WorldState& world);
// The boss bar's name for a creature kind: "The Bell Warden" (6), "The Hollow King" (7), else "".
std::string_view boss_title(uint8_t kind);
