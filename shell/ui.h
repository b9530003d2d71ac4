// The 2D widget layer every menu, the HUD and the loading frames draw with,
// and the UI record of fonts and per-frame values it reads.
//
// Positions and sizes are logical pixels, origin top left, y down; a text
// position's y is its baseline. Widgets are immediate: called every frame
// with their full geometry, they draw at once, return the interaction and
// keep no state but the box they drew, in the frame's list of boxes that no
// notice may cover (UiFonts::drawn).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "platform/draw.h"
#include "platform/font.h"

// A colour as four channels 0..1.
struct UiColor { float r = 0, g = 0, b = 0, a = 1; };

// A box on the screen: its top left and its size, logical pixels.
struct UiBox { float x = 0, y = 0, w = 0, h = 0; };

// Red, green and blue bytes and an alpha fraction: ui_rgb(214, 200, 176, 1).
constexpr UiColor ui_rgb(int r, int g, int b, float alpha = 1.0f) {
    return UiColor{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, alpha};
}

struct UiFonts {
    Texture vignette;               // 128 x 128 white, alpha 0 in the middle to 255 in the corners
    std::optional<Font> bold;       // title font
    std::optional<Font> regular;    // body font
    uint64_t style = 0;             // copy of the settings' shader_style, refreshed each frame
    float scene_scale = 1.0f;       // 3D resolution scale, refreshed each frame
    bool clicked = false;           // left button went down this frame
    // What this frame drew that a notice must not cover: the box of each
    // widget drawn (text, button, row, slider, panel) and of each shape a
    // screen drew on its own and marked (keep_clear). Emptied as a frame
    // starts (begin_ui_frame); its storage stays, so a steady frame
    // allocates nothing. The widgets take the record as const and write
    // here as they write to the screen.
    mutable std::vector<UiBox> drawn;
};

constexpr size_t UI_BOXES_RESERVED = 512;  // boxes a frame may mark before the list grows

constexpr int VIGNETTE_SIZE = 128;  // pixels a side

// The vignette mask as RGBA8 bytes, rows from the top.
std::vector<uint8_t> make_vignette_image();

// Builds the record: vignette texture (needs the drawing layer) and the
// bold and regular system fonts.
UiFonts build_ui_fonts();
void release_ui_fonts(UiFonts& fonts);

// The first of the named font files that reads and parses, looked up in the
// system's font folders; none when every one fails.
std::optional<Font> load_system_font(std::span<const std::string_view> names);

// A new frame: no box drawn yet.
void begin_ui_frame(UiFonts& ui);
// Marks a box this frame drew without a widget (a screen's own rows,
// panel or emblem) as one no notice may cover.
void keep_clear(const UiFonts& ui, float x, float y, float w, float h);

// UI scale s = min(H / 720, W / 1050) of a logical window W x H; H / 720
// when W / 1050 is not a number.
float ui_scale_for(float width, float height);
float ui_scale();                  // of the current logical screen size
float ui_outline(float s);         // max(s, 1)

// The pixel size a widget text of `size` is drawn at: max(size, 4) truncated, at most 65535.
uint16_t ui_font_size(float size);
// Rounds to the nearest integer, halves away from zero.
float round_ui_position(float v);
// The slider's value text: 100 x level rounded, then "%".
std::string format_percent(float level);

// Hover rule: x <= mx <= x + w and y <= my <= y + h.
bool is_mouse_over(float x, float y, float w, float h);

void draw_ui_text(const UiFonts& ui, std::string_view text, float x, float y, float size,
                  UiColor color, bool bold);
float measure_ui_text(const UiFonts& ui, std::string_view text, float size, bool bold);
void draw_shadow_text(const UiFonts& ui, std::string_view text, float cx, float y, float size,
                      UiColor color, bool bold);
void draw_outlined_text(const UiFonts& ui, std::string_view text, float cx, float y, float size,
                        UiColor color, UiColor outline);
// Returns the baseline y after the last line drawn.
float draw_wrapped_text(const UiFonts& ui, std::string_view text, float cx, float y,
                        float max_width, float size, UiColor color);
void draw_panel(const UiFonts& ui, float x, float y, float w, float h, bool highlighted);
bool draw_ui_button(const UiFonts& ui, std::string_view label, std::string_view value, float x,
                    float y, float w, float h, bool enabled);
bool draw_centered_button(const UiFonts& ui, std::string_view label, float cx, float cy, float w,
                          float h, bool enabled);
float draw_level_slider(const UiFonts& ui, std::string_view label, float x, float y, float w,
                        float level);
bool draw_toggle_row(const UiFonts& ui, std::string_view label, float x, float y, float w, bool on);
