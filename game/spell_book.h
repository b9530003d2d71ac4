// The spell book (opened with F): its pages, paging with the wheel, choosing
// a spell with 1 to 4 or a Left Alt click on an entry, and the cast step that
// also takes the spell heard by voice casting. Steps of update_player.
#pragma once
#include <array>
#include <cstdint>

#include "game/vec2.h"

struct WorldState;
struct MoveIntents;

inline constexpr uint8_t BOOK_PAGES = 3;
inline constexpr uint8_t BOOK_SLOTS = 4;  // spells per page
inline constexpr float BOOK_CAST_BUFFER = 0.56f;

// The slot whose quad holds the point, or -1 (edges count as inside).
int book_quad_at(const std::array<std::array<Vec2, 4>, 4>& quads, Vec2 point);

// Book controls (not under the autopilot): may set intents.cast and clears
// intents.attack while the book is open.
void run_book_controls(WorldState& world, MoveIntents& intents, float dt);

// The cast step: a request or a voice spell casts the selected spell when
// the player is free and the cooldown is over.
void run_cast_step(WorldState& world, const MoveIntents& intents, uint8_t voice_spell);
