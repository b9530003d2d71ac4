// Lines about how the game runs that a player cannot act on: the renderer
// and how frames are presented, the window's size, the display libraries'
// own complaints while SDL looks for a display. Standard error keeps the
// lines a player or an operator can act on, one a fact, in the game's words;
// these join them only with ORVEK_VERBOSE set (any value), for a developer
// or a bug report, and are dropped otherwise.
#pragma once

// ORVEK_VERBOSE is set; read once.
bool details_shown();

// Writes one detail line (printf's format; a newline is added when the text
// has none) to standard error when details are shown.
[[gnu::format(printf, 1, 2)]] void print_detail(const char* format, ...);
