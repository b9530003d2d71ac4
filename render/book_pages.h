// The two open pages of the spell book, drawn with the 2D layer into the
// book's 640 × 320 page texture: four spells a spread with their glyph discs,
// slot numbers, names, descriptions and costs, the page numbers and the hints.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/draw.h"
#include "platform/font.h"

struct WorldState;

inline constexpr uint64_t BOOK_SPREADS = 3;
inline constexpr int BOOK_SLOTS = 4;
// Below this book raise (and while the player is down) the pages are not drawn.
inline constexpr float BOOK_PAGES_SHOWN = 0.55f;

// What one entry of a spread shows.
struct BookEntryLayout {
    uint8_t spell = 0;
    float x0 = 0, y0 = 0;        // the entry's top-left on the canvas, pixels
    bool selected = false;       // the selected spell: a highlight box
    bool affordable = false;     // focus covers the cost
    std::string cost_line;       // "{} focus" or "20% health"
};

// The spread's page numbers and its four entries. The spread is clamped to
// 0..2 and the selected spell compared as it is.
struct BookSpreadLayout {
    uint64_t spread = 0;
    int left_page = 1, right_page = 2;
    std::array<BookEntryLayout, BOOK_SLOTS> entries;
};
BookSpreadLayout book_spread_layout(uint64_t spread, float focus, uint8_t selected_spell);

// The cost line of a spell: its focus cost as a whole number, saturating at
// 0 and 4294967295, then " focus"; Blood Pact's line is "20% health".
std::string book_cost_line(uint8_t spell, float cost);

// The book's fonts: the regular and bold faces (id 0 is the layer's own).
struct BookFonts {
    Font regular;
    Font bold;
};

// Draws the pages of the world's spread into `target` when the book is
// raised far enough and the player is alive; otherwise leaves it as it is.
// Returns whether it drew.
bool draw_book_pages(const WorldState& world, const RenderTarget& target, const BookFonts& fonts);
