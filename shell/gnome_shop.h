// The gnome shop screen (the trader met in the depths).
#pragma once

struct LoopState;

// The screen's frame, with the UI scale s.
void run_gnome_shop_screen(LoopState& loop, float s);
