// The bestiary: one creature at a time in the emptied boss hall of depth 3,
// playing its attack routine in front of the first-person view, and the
// grimoire view of the open spell book.
#pragma once
#include <cstdint>

struct LoopState;

// The title's "Combat Preview": a fresh world from seed 1307, the Hollow King
// shown, the clock at 0 and the book view off; opens the bestiary.
inline constexpr uint64_t COMBAT_PREVIEW_SEED = 1307;
void open_combat_preview(LoopState& loop);

// The harness's preview scenes: the entry ORVEK_PREVIEW_MOB, the spell-book
// spread ORVEK_BOOK_SPREAD, the preview prepared; `book` opens the book view.
void set_up_bestiary_preview(LoopState& loop, bool book);

// The screen's frame, with the UI scale s.
void run_bestiary_screen(LoopState& loop, float s);
