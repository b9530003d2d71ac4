// TrueType text of the drawing layer: fonts parsed from bytes, drawn at an
// integer pixel size (the em size) with the position's y on the baseline,
// and measured exactly as drawn. Glyphs are rasterised once per font and
// size into a shared atlas; advances are whole pixels, no kerning.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>
#include "platform/draw.h"

struct Font { int id = 0; };   // 0 is the layer's default font

// Parses a TrueType (or OpenType) font. None when the bytes are not a font.
// Needs no GL context; the font lives for the rest of the process.
std::optional<Font> load_ttf_font(std::vector<uint8_t> bytes);
Font default_font();

struct TextDimensions {
    float width = 0;       // sum of the advances, pixels
    float height = 0;      // from the highest glyph top to the lowest glyph bottom
    float offset_y = 0;    // from the box's top down to the baseline
};
// UTF-8 text; invalid bytes count as U+FFFD.
TextDimensions measure_text(std::string_view text, Font font, uint16_t size);

// Draws UTF-8 text with its baseline starting at (x, y).
void draw_text(std::string_view text, float x, float y, Font font, uint16_t size, Color color);
