// The spell book's page texture.
#include "render/book_pages.h"

#include <algorithm>
#include <cmath>

#include "game/tables.h"
#include "game/world.h"
#include "models/view_items.h"

namespace {

// alpha 0..1, rounded to the nearest byte (std::lround is not constexpr everywhere).
constexpr Color page_rgb(int r, int g, int b, float alpha = 1.0f) {
    // Adding 0.5 before the cast rounds to nearest: an alpha of 0.17 gives 43.85 and is stored as
    // 43. The colour channels are cast as they are and must lie in 0..255.
    return Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(alpha * 255.0f + 0.5f)};
}
constexpr Color PARCHMENT = page_rgb(212, 182, 134);
constexpr Color OUTER_FRAME = page_rgb(150, 105, 71);
constexpr Color INNER_FRAME = page_rgb(169, 129, 90);
constexpr Color PAGE_NUMBER = page_rgb(98, 69, 49);
constexpr Color TEXT_SHADOW = page_rgb(0, 0, 0, 0.8f);
constexpr Color SELECTED_FILL = page_rgb(96, 59, 107, 0.17f);
constexpr Color SELECTED_OUTLINE = page_rgb(99, 60, 77, 0.49f);
constexpr Color DISC_AFFORDABLE = page_rgb(68, 40, 38);
constexpr Color DISC_TOO_DEAR = page_rgb(106, 78, 61);
constexpr Color DISC_OUTLINE = page_rgb(186, 136, 74);
constexpr Color SLOT_NUMBER = page_rgb(76, 44, 35);
constexpr Color SPELL_NAME = page_rgb(55, 33, 41);
constexpr Color DESCRIPTION = page_rgb(75, 56, 51);
constexpr Color COST_AFFORDABLE = page_rgb(83, 52, 93);
constexpr Color COST_TOO_DEAR = page_rgb(139, 52, 43);

// The canvas holds two pages of 320 × 320 side by side, so a right-hand position is the left-hand
// one plus 320.
constexpr float CANVAS_W = 640.0f, CANVAS_H = 320.0f;  // pixels

// The glyph polylines, points in −1..1 with y up.
struct Glyph {
    std::array<std::array<float, 2>, 8> points;
    // Points in use; the remaining ones are zero and would draw stray strokes to the centre if
    // counted.
    size_t count;
};
// Indexed by spell number, so the order must follow that of SPELLS. Each glyph is one unbroken pen
// line, which is why some go back over a stroke to reach the next arm.
constexpr std::array<Glyph, SPELL_COUNT> SPELL_GLYPHS{{
    {{{{-0.6f, -0.5f}, {0.18f, 0.05f}, {-0.2f, 0.05f}, {0.5f, 0.58f}}}, 4},
    {{{{-0.63f, -0.5f}, {0, 0.65f}, {0.63f, -0.5f}, {-0.63f, -0.5f}, {0, 0.14f}, {0.63f, -0.5f}}}, 6},
    {{{{-0.68f, 0.35f}, {0, -0.57f}, {0, 0.65f}, {0, -0.57f}, {0.68f, 0.35f}}}, 5},
    {{{{0, -0.61f}, {0, 0.61f}, {0, 0}, {-0.57f, 0}, {0.57f, 0}}}, 5},
    {{{{0, -0.62f}, {0, 0.72f}, {-0.44f, 0.14f}, {0, 0.42f}, {0.44f, 0.14f}, {0, 0.72f}}}, 6},
    {{{{0, 0.66f}, {-0.57f, 0}, {0, -0.66f}, {0.57f, 0}, {0, 0.66f}, {0, -0.66f}}}, 6},
    {{{{-0.57f, 0.48f}, {0.57f, 0.48f}, {0.41f, -0.2f}, {0, -0.68f}, {-0.41f, -0.2f}, {-0.57f, 0.48f}}}, 6},
    {{{{-0.55f, -0.49f}, {0.02f, 0}, {-0.55f, 0.49f}, {0, 0.49f}, {0.57f, 0}, {0, -0.49f}}}, 6},
    {{{{0.25f, -0.68f}, {-0.3f, 0.02f}, {0.22f, 0.02f}, {-0.25f, 0.7f}}}, 4},
    {{{{0, -0.66f}, {0, 0.66f}, {0, 0}, {-0.57f, -0.33f}, {0.57f, 0.33f}, {0, 0}, {-0.57f, 0.33f}, {0.57f, -0.33f}}},
     8},
    {{{{0, -0.66f}, {0.5f, 0}, {0, 0.66f}, {-0.5f, 0}, {0, -0.66f}, {0, 0.2f}}}, 6},
    {{{{-0.5f, -0.55f}, {0, 0.62f}, {0.5f, -0.55f}, {-0.62f, 0.15f}, {0.62f, 0.15f}, {-0.5f, -0.55f}}}, 6},
}};

// The fraction is dropped and sizes below 4 are raised to 4. Measuring and drawing both go through
// here, so centred text is measured at the size it is drawn.
uint16_t text_size(float size) { return uint16_t(std::max(size, 4.0f)); }

void text(std::string_view s, float x, float y, Font font, float size, Color colour) {
    if (s.empty()) return;
    draw_text(s, std::round(x), std::round(y), font, text_size(size), colour);
}

// A text centred at cx with its shadow δ down and right.
void shadowed_centred(std::string_view s, float cx, float y, Font font, float size, float delta, Color colour) {
    const float x = cx - 0.5f * measure_text(s, font, text_size(size)).width;
    // The shadow goes first so that the text covers it.
    text(s, x + delta, y + delta, font, size, TEXT_SHADOW);
    text(s, x, y, font, size, colour);
}

void page_frame(float x) {
    draw_rectangle_lines(x, 12, 296, 296, 2, OUTER_FRAME);
    draw_rectangle_lines(x + 6, 18, 284, 284, 1, INNER_FRAME);
}

// One glyph stroke, a line 1.9 pixels wide as two triangles.
void stroke(float ax, float ay, float bx, float by, Color colour) {
    // Dividing by half the line width makes the offset below a perpendicular 0.95 long. A stroke
    // from (0, 0) to (10, 0) has len of about 10.53, so ox is 0 and oy is 0.95, giving edges 1.9
    // apart.
    const float len = std::hypot(bx - ax, by - ay) / 0.95f;
    // Two points that coincide have no direction, and the divisions below would be by zero.
    if (len < 1e-7f) return;
    const float ox = -(by - ay) / len, oy = (bx - ax) / len;
    draw_triangle(ax + ox, ay + oy, ax - ox, ay - oy, bx + ox, by + oy, colour);
    draw_triangle(bx + ox, by + oy, ax - ox, ay - oy, bx - ox, by - oy, colour);
}

}  // namespace

std::string book_cost_line(uint8_t spell, float cost) {
    // This spell is paid in health, so the cost passed in is ignored.
    if (spell == SPELL_BLOOD_PACT) return "20% health";
    // Zero, negative and NaN costs show as 0, and huge ones are capped before the cast, since
    // converting a float outside the integer's range is undefined. A cost of 12.7 shows as "12
    // focus".
    const uint64_t whole = !(cost > 0.0f) ? 0 : cost >= 4294967295.0f ? 4294967295u : uint64_t(cost);
    return std::to_string(whole) + " focus";
}

BookSpreadLayout book_spread_layout(uint64_t spread, float focus, uint8_t selected) {
    BookSpreadLayout out;
    // A spread past the end shows the last one, which also keeps the spell numbers below from
    // growing past it.
    out.spread = std::min<uint64_t>(spread, BOOK_SPREADS - 1);
    out.left_page = int(2 * out.spread + 1);
    out.right_page = int(2 * out.spread + 2);
    for (int i = 0; i < BOOK_SLOTS; ++i) {
        BookEntryLayout& e = out.entries[size_t(i)];
        // Spread 1 holds spells 4 to 7. The factor 4 has to equal BOOK_SLOTS, or spreads would
        // skip or repeat spells, and the result must stay a valid index into SPELLS.
        e.spell = uint8_t(4 * out.spread + uint64_t(i));
        // The integer division picks the page and the remainder picks the row: slots 0 and 1 are
        // on the left at x = 23, slots 2 and 3 on the right at x = 343.
        e.x0 = 320.0f * float(i / 2) + 23.0f;
        e.y0 = (i % 2 == 0) ? 32.0f : 151.0f;
        e.selected = e.spell == selected;
        e.affordable = focus >= SPELLS[e.spell].cost;
        e.cost_line = book_cost_line(e.spell, SPELLS[e.spell].cost);
    }
    return out;
}

bool draw_book_pages(const WorldState& world, const RenderTarget& target, const BookFonts& fonts) {
    const PlayerState& p = world.player;
    // The negated comparison also rejects a NaN ease. Leaving here, before the camera is set,
    // keeps the target and the current camera untouched.
    if (p.dead || !(p.book_ease >= BOOK_PAGES_SHOWN)) return false;
    const BookSpreadLayout layout = book_spread_layout(p.book_page, p.focus, p.spell);

    Camera2D camera;
    camera.target_x = 0.5f * CANVAS_W;
    camera.target_y = 0.5f * CANVAS_H;
    // Scales the canvas about its centre so that its edges land on −1 and 1: (640 − 320) × 2 / 640
    // = 1. The y zoom does the same with the opposite sign.
    camera.zoom_x = 2.0f / CANVAS_W;
    camera.zoom_y = -2.0f / CANVAS_H;
    camera.render_target = &target;
    set_camera_2d(camera);
    clear_background(PARCHMENT);

    page_frame(12);
    shadowed_centred(std::to_string(layout.left_page), 160, 286, fonts.regular, 18, 1.08f, PAGE_NUMBER);
    page_frame(332);
    shadowed_centred(std::to_string(layout.right_page), 480, 286, fonts.regular, 18, 1.08f, PAGE_NUMBER);

    for (int i = 0; i < BOOK_SLOTS; ++i) {
        const BookEntryLayout& e = layout.entries[size_t(i)];
        const float x0 = e.x0, y0 = e.y0;
        // Drawn before the entry's contents so that the highlight lies beneath them.
        if (e.selected) {
            draw_rectangle(x0, y0, 274, 103, SELECTED_FILL);
            draw_rectangle_lines(x0, y0, 274, 103, 2, SELECTED_OUTLINE);
        }
        const float cx = x0 + 28, cy = y0 + 33;
        draw_poly(cx, cy, 20, 20, 0, e.affordable ? DISC_AFFORDABLE : DISC_TOO_DEAR);
        draw_poly_lines(cx, cy, 30, 17, 0, 1.3f, DISC_OUTLINE);
        const Colour sc = view_spell_colour(e.spell);
        const Color glyph_colour = color_from_floats(sc.r, sc.g, sc.b, 1.0f);
        const Glyph& g = SPELL_GLYPHS[e.spell];
        // Joins neighbouring points, so a glyph of 4 points takes 3 strokes. Glyph y points up and
        // canvas y points down, hence the subtraction: a point at (0, 0.65) lands 10.4 pixels
        // above the disc's centre.
        for (size_t k = 0; k + 1 < g.count; ++k)
            stroke(cx + 16 * g.points[k][0], cy - 16 * g.points[k][1], cx + 16 * g.points[k + 1][0],
                   cy - 16 * g.points[k + 1][1], glyph_colour);
        // The number is the slot's place on this spread, starting at 1, not the spell's number;
        // the zero ends the string.
        const char digit[2] = {char('1' + i), 0};
        shadowed_centred(digit, cx, y0 + 74, fonts.bold, 21, 1.26f, SLOT_NUMBER);
        text(SPELLS[e.spell].name, x0 + 57, y0 + 32, fonts.bold, 26, SPELL_NAME);
        text(SPELLS[e.spell].description, x0 + 57, y0 + 58, fonts.regular, 17, DESCRIPTION);
        text(e.cost_line, x0 + 57, y0 + 82, fonts.regular, 17, e.affordable ? COST_AFFORDABLE : COST_TOO_DEAR);
    }
    shadowed_centred("Wheel \u00b7 Turn pages", 160, 305, fonts.regular, 15, 1.0f, PAGE_NUMBER);
    shadowed_centred("Alt + click \u00b7 Cast spell", 480, 305, fonts.regular, 15, 1.0f, PAGE_NUMBER);
    // Later drawing would otherwise still go to the book's render target.
    set_default_camera();
    return true;
}
