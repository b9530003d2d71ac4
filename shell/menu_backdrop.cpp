/*
 * Paints the menu art in back-to-front order, so later shapes cover or tint earlier ones.
 * Positions follow the current window's size, read again on each call, and the animation follows
 * the clock passed in. The only state that lasts between frames is the caller's motes and
 * generator, which draw_mote_backdrop advances as it draws. That function also clears the window,
 * so it has to run before whatever else is to show in the frame.
 */
#include "shell/menu_backdrop.h"
#include "game/scalar.h"
#include <algorithm>
#include <cmath>
#include "platform/draw.h"
#include "platform/input.h"
#include "shell/screen_colours.h"

// A const at namespace scope is local to its file by default; the header's extern declaration is
// what lets other files link to it.
const std::string_view INTRO_TAGLINE = "The dark is deep. Descend to its end.";

namespace {

// The slope is zero at both ends, so motions start and stop gently. Callers clamp first: an input
// of 2 would give -4.
float smooth(float x) { return x * x * (3.0f - 2.0f * x); }  // of an argument already in 0..1

// The art's own scale of the current window: min(H/720, W/1050), H/720 when
// the width quotient is not a number.
float art_scale(float w, float h) {
    // A 1920 x 1080 window gives min(1.5, 1.83) = 1.5, while a narrow 1050 x 1080 one gives 1, so
    // the art still fits its width.
    float a = h / 720.0f, b = w / 1050.0f;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

// The pillars of the backdrop: left-edge offsets in pixels (not scaled) and
// heights as fractions of the window height.
constexpr float PILLAR_OFFSET[7] = {0.0f, -19.306143f, -29.554388f, -25.936543f, -10.150002f, 10.398636f, 26.068525f};
constexpr float PILLAR_HEIGHT[7] = {0.5f, 0.35f, 0.45f, 0.55f, 0.4f, 0.5f, 0.35f};

}  // namespace

void move_menu_motes(std::vector<MenuMote>& motes, uint64_t& rng, float dt, float t) {
    for (MenuMote& m : motes) {
        m.y += m.drift_y * dt;
        m.x += m.drift_x * dt + 0.0006f * std::sin(0.7f * t + m.phase);
        // Drift, size and phase survive the re-spawn. With the drifts from make_menu_motes, the
        // climb from 1.05 to -0.05 takes about 12 to 55 seconds.
        if (m.y < MOTE_TOP_LIMIT) {
            m.x = next_backdrop_float(rng);
            m.y = MOTE_RESPAWN_Y;
        }
    }
}

void draw_mote_backdrop(std::vector<MenuMote>& motes, uint64_t& rng, float dt, float t, const UiFonts& ui,
                        bool warm) {
    float w = float(screen_width()), h = float(screen_height());
    float u = art_scale(w, h);
    clear_background(Color{7, 6, 10, 255});

    // The glow: overlapping bands that add up towards the bottom edge.
    for (int i = 0; i < 24; ++i) {
        float fall = 1.0f - float(i) / 24.0f;
        Color c = warm ? rgba(200, 70, 20, 0.022f * fall) : rgba(120, 40, 30, 0.018f * fall);
        // Every band is 0.45h tall and starts lower than the last, so one covers the glow's top
        // edge and all 24 overlap at the window's bottom.
        draw_rectangle(0, (0.55f + 0.45f * float(i) / 24.0f) * h, w, 0.45f * h, c);
    }

    for (int k = 0; k < 7; ++k) {
        float x = float(k) / 6.0f * w - 30.0f + PILLAR_OFFSET[k];
        float ph = PILLAR_HEIGHT[k] * h;
        draw_rectangle(x, h - ph, 0.035f * w, ph, rgba(12, 10, 15));
        // The cap overhangs the shaft by 0.007w on each side: 0.035 + 2 * 0.007 = 0.049.
        draw_rectangle(x - 0.007f * w, h - ph, 0.049f * w, 0.02f * h, rgba(15, 12, 18));
    }

    // The motes advance here, so a second call in the same frame would move them twice.
    move_menu_motes(motes, rng, dt, t);
    for (const MenuMote& m : motes) {
        // The flicker runs from 0 to 0.7; each mote's own phase keeps them from pulsing together.
        float b = 0.35f + 0.35f * std::sin(m.phase + 2.0f * t);
        draw_poly(m.x * w, m.y * h, 20, 2.5f * m.size * u, 0, rgba(255, 120, 40, 0.15f * b));
        draw_poly(m.x * w, m.y * h, 20, 0.7f * m.size * u, 0, rgba(255, 190, 110, b));
    }

    TextureDrawParams full;
    full.dest_w = w;
    full.dest_h = h;
    // Drawn last so that it darkens the glow, pillars and motes alike.
    draw_texture_ex(ui.vignette, 0, 0, rgba(0, 0, 0, 0.8f), full);
}

void draw_title_emblem(const UiFonts& ui, float cx, float cy, float r, float t) {
    const Color gold = rgba(214, 168, 70);
    // The height runs from the middle peak's bead, 0.75r + 0.1r above the centre, to the band's
    // bottom, 0.5r + 0.3r below it.
    keep_clear(ui, cx - 1.1f * r, cy - 0.85f * r, 2.2f * r, 1.65f * r);  // the circlet, not its faint glow
    draw_poly(cx, cy, 20, 1.6f * r, 0, rgba(255, 120, 40, 0.035f + 0.01f * std::sin(2.0f * t)));

    // The circlet: the zigzag of three peaks filled down to the base line.
    const float px[5] = {cx - r, cx - 0.5f * r, cx, cx + 0.5f * r, cx + r};
    const float py[5] = {cy - 0.35f * r, cy + 0.25f * r, cy - 0.75f * r, cy + 0.25f * r, cy - 0.35f * r};
    float yb = cy + 0.55f * r;
    // Each stretch of the zigzag and the base line under it form a quad, split into two triangles.
    for (int j = 0; j < 4; ++j) {
        draw_triangle(px[j], py[j], px[j + 1], py[j + 1], px[j], yb, gold);
        draw_triangle(px[j + 1], py[j + 1], px[j + 1], yb, px[j], yb, gold);
    }

    // Starts 0.05r above the fill's base line, so no gap shows between them.
    draw_rectangle(cx - r, cy + 0.5f * r, 2 * r, 0.3f * r, rgba(138, 100, 40));
    draw_rectangle(cx - r, cy + 0.5f * r, 2 * r, 0.06f * r, gold);
    // Even points are the peaks, odd ones the valleys.
    for (int j : {0, 2, 4}) draw_poly(px[j], py[j], 20, 0.1f * r, 0, gold);

    draw_poly(cx, cy + 0.65f * r, 4, 0.13f * r, 0, rgba(210, 50, 40));
    draw_poly(cx - 0.55f * r, cy + 0.65f * r, 4, 0.08f * r, 0, rgba(90, 160, 220));
    draw_poly(cx + 0.55f * r, cy + 0.65f * r, 4, 0.08f * r, 0, rgba(90, 160, 220));

    const Color crack = rgba(30, 22, 20);
    draw_line(cx + 0.2f * r, cy - 0.35f * r, cx + 0.32f * r, cy + 0.1f * r, 0.035f * r, crack);
    draw_line(cx + 0.32f * r, cy + 0.1f * r, cx + 0.22f * r, cy + 0.5f * r, 0.035f * r, crack);
}

void draw_title_backdrop(const UiFonts& ui, float t) {
    float w = float(screen_width()), h = float(screen_height());
    float u = art_scale(w, h);
    float cx = w / 2;
    // Goes from 0.43h to 0.345h between 0.9 and 2.9 s.
    float cy = h * (0.43f - 0.085f * smooth(clamp01((t - 0.9f) * 0.5f)));  // rises a little after 0.9 s

    // Above zero only between 1.3 and 2.2 s.
    float g = std::max(0.0f, 1.0f - std::fabs(t - 1.75f) / 0.45f);  // flash peaking at 1.75 s
    float fade_in = smooth(clamp01(t / 1.55f));
    float glow = (0.014f + 0.013f * g) * fade_in;
    // Discs of radius 186u down to 84u add up towards the middle; the dark disc after them leaves
    // the glow as a ring.
    for (int i = 0; i < 18; ++i) draw_poly(cx, cy, 20, float(186 - 6 * i) * u, 0, rgba(186, 86, 41, glow));
    draw_poly(cx, cy, 20, 72 * u, 0, rgba(12, 8, 17));

    draw_poly_lines(cx, cy, 30, 77 * u, 0, 1.8f * u, rgba(231, 147, 61, 0.75f * fade_in));
    draw_poly_lines(cx, cy, 30, 91 * u, 0, u, rgba(188, 105, 48, 0.38f * fade_in));

    // Embers on a wide circle that close in while turning, then dim.
    float dim = 1.0f - 0.54f * smooth(clamp01((t - 2.3f) / 1.1f));
    for (int i = 0; i < 32; ++i) {
        // Staggers the embers in five groups: the last starts at 0.3 s and arrives at 1.95 s.
        int n = i % 5;
        float theta = 2.0f * HALF_TURN * float(i) / 32.0f - (0.31f + 0.06f * float(i % 3)) * t;
        float q = smooth(clamp01((t - 0.075f * float(n)) / 1.65f));
        // Closes from 175u to 98u, plus 0 to 33u that spreads the embers over four circles.
        float radius = u * (175.0f - 77.0f * q + 11.0f * float(i % 4));
        draw_poly(cx + radius * std::cos(theta), cy + radius * std::sin(theta), 4, u * (2.0f + 0.63f * float(n)),
                  theta * 180.0f / HALF_TURN, rgba(249, 164, 81, dim * q));
    }

    float e = smooth(clamp01((t - 0.7f) / 0.97f));
    // The emblem has no fade of its own, so it is skipped until 0.7 s and then grows from 23u to
    // 49u.
    if (e > 0) {
        draw_title_emblem(ui, cx, cy, u * (23.0f + 26.0f * e), 0.8f * t);
        draw_poly_lines(cx, cy, 30, u * (82.0f + 18.0f * g), 0, 2 * u, rgba(255, 209, 137, 0.78f * g));
    }

    float tt = smooth(clamp01((t - 1.5f) / 1.02f));
    if (tt > 0) {
        draw_outlined_text(ui, "ORVEK VORNE", cx, 0.6f * h, u * (84.0f - 7.0f * tt), ui_rgb(240, 219, 189, tt),
                           ui_rgb(226, 122, 52, tt));
        float y1 = 0.6f * h + 19 * u;
        // The rule grows outwards from the centre as the title settles from 84u to 77u.
        draw_line(cx - 207 * tt * u, y1, cx + 207 * tt * u, y1, u, rgba(217, 154, 72, tt));
        draw_shadow_text(ui, INTRO_TAGLINE, cx, y1 + 29 * u, 21 * u, ui_rgb(197, 169, 140, tt), false);
    }
}

bool draw_menu_button(const UiFonts& ui, float cx, float y, std::string_view title, std::string_view subtitle) {
    float u = art_scale(float(screen_width()), float(screen_height()));
    float x0 = cx - 228 * u, bw = 456 * u, bh = 64 * u;
    bool hovered = is_mouse_over(x0, y, bw, bh);
    keep_clear(ui, x0, y, bw, bh);
    draw_rectangle(x0, y, bw, bh, hovered ? rgba(64, 46, 37, 0.96f) : rgba(21, 18, 25, 0.92f));
    // Keeps the border at least one pixel thick in small windows.
    draw_rectangle_lines(x0, y, bw, bh, std::max(1.0f, u), hovered ? rgba(207, 159, 87) : rgba(78, 65, 61));
    draw_ui_text(ui, title, x0 + 18 * u, y + 25 * u, 22 * u, ui_rgb(236, 219, 187), true);
    draw_ui_text(ui, subtitle, x0 + 18 * u, y + 47 * u, 15 * u, ui_rgb(192, 174, 149), false);
    draw_ui_text(ui, "\u203a", x0 + 426 * u, y + 37 * u, 24 * u, ui_rgb(211, 160, 91), true);
    return hovered && ui.clicked;
}
