// The keys the simulation reads on its own, outside the player's sixteen
// bindings. The number keys are shared: 1 to 5 pick a weapon, 1 to 4 cast
// from the open spell book, 1 to 8 pick a build piece.
#pragma once
#include <cstdint>
#include "platform/keys.h"

constexpr uint16_t FIREBOMB_KEY = KEY_G;
constexpr uint16_t ELIXIR_KEY = KEY_H;
constexpr uint16_t NEXT_WEAPON_KEY = KEY_R;
constexpr uint16_t SPELL_BOOK_KEY = KEY_F;
constexpr uint16_t FREE_CURSOR_KEY = KEY_LEFT_ALT;  // held with the spell book open: click an entry
constexpr uint16_t BUILD_MODE_KEY = KEY_B;
constexpr uint16_t DEMOLISH_KEY = KEY_X;
