/*
 * Draws text, panels, buttons, sliders and toggle rows at once from the geometry passed in, and
 * answers clicks in the same call. Fonts and the vignette texture are built once into a UiFonts
 * record that the widgets receive. Each frame begin_ui_frame empties its box list, the widgets
 * append to it, and `clicked` together with the mouse position decides what they return. Text is
 * painted by put_text, which records nothing, so a widget can mark its whole box once. Measuring
 * and drawing pick font and size through the same helpers, which keeps aligned text true to its
 * measured width.
 */
#include "shell/ui.h"
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include "platform/files.h"
#include "platform/input.h"
#include "platform/system_fonts.h"
#include "platform/texture.h"

namespace {

constexpr float PI = 3.14159265358979f;

const UiColor LABEL = ui_rgb(214, 200, 176);
const UiColor VALUE = ui_rgb(232, 190, 110);
// The hover and normal pairs are shared by both kinds of button and the toggle row, so a change
// here restyles them together.
const UiColor HOVER_FILL = ui_rgb(64, 46, 37, 0.96f);
const UiColor HOVER_EDGE = ui_rgb(207, 159, 87);
const UiColor NORMAL_FILL = ui_rgb(21, 18, 25, 0.92f);
const UiColor NORMAL_EDGE = ui_rgb(78, 65, 61);

Color to_color(UiColor c) { return color_from_floats(c.r, c.g, c.b, c.a); }

UiColor black(float alpha) { return UiColor{0, 0, 0, alpha}; }

// min as the game's float arithmetic has it: a NaN operand gives the other one.
float min_ignoring_nan(float a, float b) {
    // std::min returns its first argument when a comparison with NaN fails, so a NaN in `a` would
    // win without this test. Two NaNs still give NaN.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

// Every text measured or drawn here takes its font from this choice. A system font that was not
// found falls back to the default font, for bold and regular separately.
Font choose_font(const UiFonts& ui, bool bold) {
    const std::optional<Font>& f = bold ? ui.bold : ui.regular;
    return f ? *f : default_font();
}

// Unicode white space (the White_Space property).
bool is_white_space(char32_t c) {
    // The no-break spaces 0xA0 and 0x202F are in the set too, so wrapped text may break at them.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length in bytes of the UTF-8 sequence at s[i] and its code point (the
// lead byte's value when malformed, which is never white space above 0x7F).
char32_t peek_code_point(std::string_view s, size_t i, size_t& length) {
    // Plain char may be signed; the cast keeps bytes from 0x80 up positive for the comparisons
    // below.
    uint8_t c = uint8_t(s[i]);
    // The number of continuation bytes the lead byte announces, or -1 for a byte that can't start
    // a sequence.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // ASCII, a bad lead byte and a sequence cut off by the end of the text all count as one byte,
    // so nothing past the end is read.
    if (extra <= 0 || i + size_t(extra) >= s.size()) {
        length = 1;
        return c;
    }
    // Keeps the lead byte's payload bits. For E2 80 89 the mask is 0x0F and leaves 2; the loop
    // makes it 0x80, then 0x2009, a thin space.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        uint8_t b = uint8_t(s[i + size_t(k)]);
        // A broken sequence advances by one byte only, so the byte that broke it is looked at
        // again on its own.
        if ((b & 0xC0) != 0x80) {
            length = 1;
            return c;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    length = size_t(extra) + 1;
    return cp;
}

// Finds the next word at or after `pos`; false when none is left.
bool next_word(std::string_view text, size_t& pos, std::string_view& word) {
    // peek_code_point sets `len` to at least 1, so both loops here move forward and end.
    size_t len = 0;
    while (pos < text.size() && is_white_space(peek_code_point(text, pos, len))) pos += len;
    if (pos >= text.size()) return false;
    size_t start = pos;
    while (pos < text.size() && !is_white_space(peek_code_point(text, pos, len))) pos += len;
    // The word is a view into `text` and is valid only as long as that storage is.
    word = text.substr(start, pos - start);
    return true;
}

void fill_rect(float x, float y, float w, float h, UiColor c) { draw_rectangle(x, y, w, h, to_color(c)); }

void outline_rect(float x, float y, float w, float h, float thickness, UiColor c) {
    draw_rectangle_lines(x, y, w, h, thickness, to_color(c));
}

// Draws a text without marking it: a widget marks its whole box once.
void put_text(const UiFonts& ui, std::string_view text, float x, float y, float size, UiColor color,
              bool bold) {
    if (text.empty()) return;
    // Rounding puts the text on whole pixels. mark_text rounds the same way, so the recorded box
    // matches what was drawn.
    draw_text(text, round_ui_position(x), round_ui_position(y), choose_font(ui, bold),
              ui_font_size(size), to_color(color));
}

void mark(const UiFonts& ui, float x, float y, float w, float h) { ui.drawn.push_back(UiBox{x, y, w, h}); }

// Marks the ink of a text drawn from (x, y) as put_text draws it, grown by
// `pad` on every side (its shadow or outline); a text with no ink marks
// nothing.
void mark_text(const UiFonts& ui, std::string_view text, float x, float y, float size, bool bold,
               float pad) {
    if (text.empty()) return;
    const TextDimensions d = measure_text(text, choose_font(ui, bold), ui_font_size(size));
    if (d.width <= 0 || d.height <= 0) return;
    // y is the baseline, so offset_y is taken off to reach the top of the ink.
    mark(ui, round_ui_position(x) - pad, round_ui_position(y) - d.offset_y - pad, d.width + 2 * pad,
         d.height + 2 * pad);
}

// How far a text's drop shadow lies down and right of it.
float shadow_offset(float size) { return std::max(0.06f * size, 1.0f); }

// One line of wrapped text, centred, with its drop shadow.
void draw_centered_line(const UiFonts& ui, std::string_view line, float cx, float y, float size,
                        UiColor color) {
    float w = measure_ui_text(ui, line, size, false);
    float x0 = cx - w / 2;
    float d = shadow_offset(size);
    // The shadow goes first so that the text covers it. Its alpha follows the text's, so both fade
    // together.
    put_text(ui, line, x0 + d, y + d, size, black(0.8f * color.a), false);
    put_text(ui, line, x0, y, size, color, false);
    mark_text(ui, line, x0, y, size, false, d);
}

}  // namespace

std::vector<uint8_t> make_vignette_image() {
    std::vector<uint8_t> rgba(size_t(VIGNETTE_SIZE) * VIGNETTE_SIZE * 4);
    for (int y = 0; y < VIGNETTE_SIZE; ++y)
        for (int x = 0; x < VIGNETTE_SIZE; ++x) {
            // Maps pixel centres to -1..1 across the image: x = 0 gives -0.992 and x = 127 gives
            // 0.992. The 64 is half of VIGNETTE_SIZE and must change with it.
            float u = (float(x) + 0.5f) / 64.0f - 1.0f;
            float v = (float(y) + 0.5f) / 64.0f - 1.0f;
            float r = std::sqrt(u * u + v * v);
            // Distance is scaled so that a corner comes close to 1, and the inner 42 percent is
            // cut to 0. At the middle of an edge r is 0.992 and t is 0.489, which the smooth curve
            // below turns into alpha 123.
            float t = std::clamp((r / 1.41f - 0.42f) / 0.58f, 0.0f, 1.0f);
            size_t i = (size_t(y) * VIGNETTE_SIZE + size_t(x)) * 4;
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
            rgba[i + 3] = uint8_t(255.0f * t * t * (3.0f - 2.0f * t));
        }
    return rgba;
}

std::optional<Font> load_system_font(std::span<const std::string_view> names) {
    std::vector<std::string> folders = system_font_folders();
    // Names are the outer loop: an earlier name found in any folder beats a later one. A file that
    // can't be read or parsed is passed over and the search goes on.
    for (std::string_view name : names)
        for (const std::string& candidate : system_font_candidates(name))
            for (const std::string& folder : folders) {
                std::optional<std::string> bytes = read_file(join_path(folder, candidate));
                if (!bytes) continue;
                if (auto font = load_ttf_font(std::vector<uint8_t>(bytes->begin(), bytes->end())))
                    return font;
            }
    return std::nullopt;
}

UiFonts build_ui_fonts() {
    UiFonts ui;
    std::vector<uint8_t> mask = make_vignette_image();
    TextureOptions options;
    // Linear filtering keeps the small mask smooth when it is stretched.
    options.filter = FILTER_LINEAR;
    ui.vignette = create_texture_rgba8(VIGNETTE_SIZE, VIGNETTE_SIZE, mask.data(), options);
    // Both lists name the same typefaces in the same order, so bold and regular match when a
    // family is complete. Each list is searched on its own, though, and may end at a different
    // family.
    static constexpr std::array<std::string_view, 4> BOLD = {"palab.ttf", "georgiab.ttf",
                                                             "timesbd.ttf", "constanb.ttf"};
    static constexpr std::array<std::string_view, 4> REGULAR = {"pala.ttf", "georgia.ttf",
                                                                "times.ttf", "constan.ttf"};
    ui.bold = load_system_font(BOLD);
    ui.regular = load_system_font(REGULAR);
    ui.style = 0;
    ui.scene_scale = 1.0f;
    ui.clicked = false;
    ui.drawn.reserve(UI_BOXES_RESERVED);
    return ui;
}

void release_ui_fonts(UiFonts& fonts) { release_texture(fonts.vignette); }

// Must run before the frame's first widget; a later call would drop boxes already drawn, and
// without it the old ones would pile up.
void begin_ui_frame(UiFonts& ui) { ui.drawn.clear(); }

void keep_clear(const UiFonts& ui, float x, float y, float w, float h) { mark(ui, x, y, w, h); }

float ui_scale_for(float width, float height) {
    // The tighter side decides: 1280 x 720 gives min(1, 1.22) = 1, while 800 x 720 gives min(1,
    // 0.76) = 0.76.
    return min_ignoring_nan(height / 720.0f, width / 1050.0f);
}

float ui_scale() { return ui_scale_for(float(screen_width()), float(screen_height())); }

float ui_outline(float s) { return std::max(s, 1.0f); }

uint16_t ui_font_size(float size) {
    // NaN is tested apart because std::max would hand it back, and casting it to an integer is
    // undefined.
    float f = std::isnan(size) ? 4.0f : std::max(size, 4.0f);
    // The limit is checked before the cast, since a value out of range can't be converted. 17.9
    // becomes 17 and 70000 becomes 65535.
    return f >= 65535.0f ? uint16_t(65535) : uint16_t(f);
}

float round_ui_position(float v) { return std::round(v); }

std::string format_percent(float level) {
    float p = std::round(100.0f * level);
    // NaN reads as 0 and huge values stop at the integer limits, so the cast is defined for any
    // level. A level of 0.456 gives 46%.
    int32_t n = std::isnan(p) ? 0
                : p >= 2147483647.0f ? INT32_MAX
                : p <= -2147483648.0f ? INT32_MIN
                : int32_t(p);
    return std::to_string(n) + "%";
}

bool is_mouse_over(float x, float y, float w, float h) {
    float mx = mouse_x(), my = mouse_y();
    // All four edges count as inside, so two boxes that share an edge are both hovered on it. A
    // NaN in the geometry makes the test false.
    return x <= mx && mx <= x + w && y <= my && my <= y + h;
}

void draw_ui_text(const UiFonts& ui, std::string_view text, float x, float y, float size,
                  UiColor color, bool bold) {
    put_text(ui, text, x, y, size, color, bold);
    mark_text(ui, text, x, y, size, bold, 0);
}

float measure_ui_text(const UiFonts& ui, std::string_view text, float size, bool bold) {
    if (text.empty()) return 0;
    return measure_text(text, choose_font(ui, bold), ui_font_size(size)).width;
}

void draw_shadow_text(const UiFonts& ui, std::string_view text, float cx, float y, float size,
                      UiColor color, bool bold) {
    float w = measure_ui_text(ui, text, size, bold);
    float x0 = cx - w / 2;
    float d = shadow_offset(size);
    put_text(ui, text, x0 + d, y + d, size, black(0.8f * color.a), bold);
    put_text(ui, text, x0, y, size, color, bold);
    mark_text(ui, text, x0, y, size, bold, d);
}

void draw_outlined_text(const UiFonts& ui, std::string_view text, float cx, float y, float size,
                        UiColor color, UiColor outline) {
    float w = measure_ui_text(ui, text, size, true);
    float x0 = cx - w / 2;
    // Eight faint copies, 45 degrees apart, form the ring at 5 percent of the text size: 2.4
    // pixels for a size of 48, before put_text rounds each position.
    float f = 0.05f * size;
    UiColor ring = outline;
    ring.a = 0.22f * outline.a;
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * 45.0f * PI / 180.0f;
        put_text(ui, text, x0 + f * std::cos(a), y + f * std::sin(a), size, ring, true);
    }
    put_text(ui, text, x0 + 0.04f * size, y + 0.05f * size, size, black(0.85f * color.a), true);
    put_text(ui, text, x0, y, size, color, true);
    mark_text(ui, text, x0, y, size, true, f + 1);  // the ring and the shadow, and their rounding
}

float draw_wrapped_text(const UiFonts& ui, std::string_view text, float cx, float y,
                        float max_width, float size, UiColor color) {
    // Kept between calls so that wrapping allocates nothing once warm.
    static std::string line, candidate;
    // The two strings are shared by all calls, so text left by the last one is dropped first, and
    // two calls must not run at the same time.
    line.clear();
    size_t pos = 0;
    std::string_view word;
    while (next_word(text, pos, word)) {
        // The first word of a line is taken without measuring, so a word wider than max_width gets
        // a line of its own and sticks out.
        if (line.empty()) {
            line.assign(word);
            continue;
        }
        candidate.assign(line);
        candidate += ' ';
        candidate.append(word);
        // Fills lines greedily: the line is drawn as it stood before the word that no longer fits,
        // and that word opens the next line.
        if (measure_ui_text(ui, candidate, size, false) > max_width) {
            draw_centered_line(ui, line, cx, y, size, color);
            y += 1.25f * size;
            line.assign(word);
        } else {
            // Swapping keeps the storage of both strings for reuse.
            line.swap(candidate);
        }
    }
    if (!line.empty()) {
        draw_centered_line(ui, line, cx, y, size, color);
        y += 1.25f * size;
    }
    // Each line adds 1.25 x size: three lines at size 16 return y + 60. A text without words
    // returns y unchanged.
    return y;
}

void draw_panel(const UiFonts& ui, float x, float y, float w, float h, bool highlighted) {
    float s = ui_scale();
    UiColor edge = highlighted ? ui_rgb(232, 190, 110) : ui_rgb(92, 76, 58);
    fill_rect(x, y, w, h, ui_rgb(12, 10, 16, 0.92f));
    outline_rect(x, y, w, h, 2 * ui_outline(s), edge);
    // Painted over the fill as a faint sheen on the top half, so it has to come after it.
    fill_rect(x, y, w, h / 2, ui_rgb(255, 220, 160, 0.018f));
    UiColor faint = edge;
    faint.a = 0.28f;
    outline_rect(x + 4 * s, y + 4 * s, w - 8 * s, h - 8 * s, 1, faint);
    if (highlighted) fill_rect(x + 0.2f * w, y + h - 3 * s, 0.6f * w, 2 * s, ui_rgb(176, 30, 40));
    const float corners[4][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
    for (const auto& c : corners) draw_poly(c[0], c[1], 4, 5 * s, 0, to_color(edge));
    // The diamonds have a radius of 5 s around the corners, so the box grows by that much on every
    // side.
    mark(ui, x - 5 * s, y - 5 * s, w + 10 * s, h + 10 * s);  // with its corner diamonds
}

bool draw_ui_button(const UiFonts& ui, std::string_view label, std::string_view value, float x,
                    float y, float w, float h, bool enabled) {
    float s = ui_scale();
    // A disabled button is never hovered, which takes away both its highlight and its click.
    bool hovered = enabled && is_mouse_over(x, y, w, h);
    fill_rect(x, y, w, h, hovered ? HOVER_FILL : NORMAL_FILL);
    outline_rect(x, y, w, h, ui_outline(s), hovered ? HOVER_EDGE : NORMAL_EDGE);
    // Text is sized from the box: a height of 40 gives size 20, baseline 27 and side margins of
    // 16. Label and value are not clipped, so the caller must leave width for both.
    float size = 0.5f * h, baseline = y + 0.675f * h;
    put_text(ui, label, x + 0.4f * h, baseline, size, LABEL, true);
    float vw = measure_ui_text(ui, value, size, false);
    put_text(ui, value, x + w - 0.4f * h - vw, baseline, size, VALUE, false);
    mark(ui, x, y, w, h);
    return hovered && ui.clicked;
}

bool draw_centered_button(const UiFonts& ui, std::string_view label, float cx, float cy, float w,
                          float h, bool enabled) {
    float s = ui_scale();
    float x = cx - w / 2, y = cy - h / 2;
    bool hovered = enabled && is_mouse_over(x, y, w, h);
    fill_rect(x, y, w, h, hovered ? HOVER_FILL : NORMAL_FILL);
    outline_rect(x, y, w, h, ui_outline(s), hovered ? HOVER_EDGE : NORMAL_EDGE);
    // Follows the height up to a cap of 24 s: a 44 s button gets 22 s text, a 50 s one stops at 24
    // s.
    float size = min_ignoring_nan(0.5f * h, 24.0f * s);
    UiColor color = !enabled ? ui_rgb(96, 90, 86) : hovered ? ui_rgb(255, 232, 180) : LABEL;
    float tw = measure_ui_text(ui, label, size, true);
    float x0 = cx - tw / 2, baseline = cy + 0.32f * size;
    float d = shadow_offset(size);
    put_text(ui, label, x0 + d, baseline + d, size, black(0.8f), true);
    put_text(ui, label, x0, baseline, size, color, true);
    mark(ui, x, y, w, h);
    return hovered && ui.clicked;
}

float draw_level_slider(const UiFonts& ui, std::string_view label, float x, float y, float w,
                        float level) {
    float s = ui_scale();
    draw_ui_text(ui, label, x, y - 10 * s, 20 * s, LABEL, true);
    std::string percent = format_percent(level);
    float pw = measure_ui_text(ui, percent, 18 * s, false);
    draw_ui_text(ui, percent, x + w - pw, y - 10 * s, 18 * s, ui_rgb(170, 160, 140), false);
    float mx = mouse_x(), my = mouse_y();
    // The grab area is wider than the bar, 10 s at each end and 8 s above and below, so that both
    // ends are easy to reach. Outside it a held button no longer moves the level.
    bool hovered = x - 10 * s <= mx && mx <= x + w + 10 * s && y - 8 * s <= my && my <= y + 22 * s;
    fill_rect(x - 2, y - 2, w + 4, 14 * s + 4, black(0.8f));
    fill_rect(x, y, w, 14 * s, ui_rgb(30, 26, 30));
    // The level is used as given, so it has to lie in 0..1 for the fill and the knob to stay on
    // the bar.
    fill_rect(x, y, w * level, 14 * s, hovered ? ui_rgb(240, 180, 90) : ui_rgb(196, 140, 66));
    outline_rect(x - 2, y - 2, w + 4, 14 * s + 4, 1.5f, ui_rgb(120, 100, 74));
    fill_rect(x + w * level - 4 * s, y - 5 * s, 8 * s, 24 * s, ui_rgb(240, 226, 200));
    mark(ui, x - 4 * s - 2, y - 5 * s, w + 8 * s + 4, 24 * s);  // the bar, its frame and the knob at either end
    // Held, or clicked: a press and its release between two frames (a quick
    // click at a low frame rate) sets the level too.
    if (hovered && (is_mouse_down(MOUSE_LEFT) || ui.clicked)) {
        // With x = 100, w = 200 and the pointer at 150 this gives 0.25; a pointer past an end
        // gives exactly 0 or 1. The bar above was drawn with the old level.
        float v = std::clamp((mx - x) / w, 0.0f, 1.0f);
        // A bar of no width has no position to take: keep the level.
        return std::isnan(v) ? level : v;
    }
    return level;
}

// Reports the click and leaves the switching to the caller; `on` is only displayed.
bool draw_toggle_row(const UiFonts& ui, std::string_view label, float x, float y, float w, bool on) {
    float s = ui_scale();
    float h = 40 * s;
    bool hovered = is_mouse_over(x, y, w, h);
    fill_rect(x, y, w, h, hovered ? HOVER_FILL : NORMAL_FILL);
    outline_rect(x, y, w, h, ui_outline(s), hovered ? HOVER_EDGE : NORMAL_EDGE);
    put_text(ui, label, x + 16 * s, y + 27 * s, 20 * s, LABEL, true);
    std::string_view state = on ? "On" : "Off";
    UiColor state_color = on ? ui_rgb(150, 230, 160) : ui_rgb(150, 140, 130);
    float sw = measure_ui_text(ui, state, 20 * s, true);
    put_text(ui, state, x + w - 16 * s - sw, y + 27 * s, 20 * s, state_color, true);
    mark(ui, x, y, w, h);
    return hovered && ui.clicked;
}
