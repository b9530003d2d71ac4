// The "guard" self-test: the shield's block, focus and guard break, and a
// creature's steered motion through move_with_collision.
#pragma once

// A fresh world from seed 71: a timed block costs stamina, not health, and
// gives focus; a blow from behind gets through; a block without stamina
// breaks the guard; the first bestiary creature, steered towards +x for
// twelve frames and then towards +y, speeds up smoothly and moves that way.
bool run_guard_selftest();
