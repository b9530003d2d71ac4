// What the frame draws over every screen: the fade from black, and over it
// the notices: the announcement banner, the status pills and toasts.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include "game/scalar.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "shell/hud.h"
#include "shell/screen_colours.h"

namespace {

float ease_out_cubic(float e) { return 1.0f - (1.0f - e) * (1.0f - e) * (1.0f - e); }

// A place's loading frames hold the notices' time as they hold the game's:
// a notice pushed while a place loads starts its time when the place is
// first drawn, and one already up keeps what it had left.
bool notices_held(const LoopState& loop) { return loop.place_loading_shown; }

void draw_pill_text(const UiFonts& ui, const std::string& text, float x, float y, float size, Color c) {
    draw_ui_text(ui, text, x, y, size, UiColor{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}, false);
}

}  // namespace

void draw_announcement(LoopState& loop, float s) {
    ShownAnnouncement& a = *loop.announcement;
    // A notice is for the player to read: its time runs on the clock from the
    // frame after it first showed, not by the frame's capped step, and not
    // while a place loads (notices_held).
    if (!notices_held(loop)) {
        if (a.drawn) a.left -= loop.clock_dt;
        a.drawn = true;
    }
    if (a.left <= 0) {
        loop.announcement.reset();
        return;
    }
    const UiFonts& ui = loop.ui;
    float e = clamp01(std::min(a.left, a.total - a.left) / 0.35f);
    float k = ease_out_cubic(e);
    float w = std::min(620 * s, loop.screen_w - 32 * s);
    float h = 118 * s;
    float x = (loop.screen_w - w) / 2;
    float y = k * (18 * s + 118 * s) - 118 * s;
    keep_clear(ui, x, y, w + 4 * s, h + 5 * s);  // with its shadow
    draw_rectangle(x + 4 * s, y + 5 * s, w, h, byte_rgba(0, 0, 0, 0.35f * k));
    draw_rectangle(x, y, w, h, byte_rgba(16, 12, 20, 0.94f));
    draw_rectangle(x, y, 5 * s, h, byte_rgba(236, 176, 82));
    draw_rectangle_lines(x, y, w, h, 1.5f, byte_rgba(236, 190, 110, 0.8f));
    draw_ui_text(ui, "ANNOUNCEMENT", x + 22 * s, y + 22 * s, 12 * s, ui_rgb(236, 176, 82), true);
    draw_shadow_text(ui, a.title, loop.screen_w / 2, y + 44 * s, 23 * s, ui_rgb(246, 232, 204), true);
    draw_wrapped_text(ui, a.body, loop.screen_w / 2, y + 68 * s, w - 60 * s, 16 * s, ui_rgb(214, 202, 182));
    float progress = a.total > 0 ? std::min(1.0f, a.left / a.total) : 0.0f;
    draw_rectangle(x + 5 * s, y + h - 3 * s, progress * (w - 5 * s), 3 * s, byte_rgba(236, 176, 82, 0.7f));
}

void draw_toasts(LoopState& loop, float s) {
    static const int ACCENT[4][3] = {{130, 180, 240}, {120, 210, 130}, {240, 180, 80}, {240, 100, 90}};
    static const char* MARK[4] = {"i", "", "!", "x"};
    const UiFonts& ui = loop.ui;
    // Over the playing screen (its place's loading frames too), down the left
    // side in the room the HUD leaves free there: never over the place's
    // name, the resource line, the quest or the arrival banner; five reach
    // 280 UI units under its top, above the build bar. There a toast ends 106
    // units or more left of the screen's middle, clear of the lines centred
    // there up to 212 units across (the crosshair, a spell's name, a short
    // prompt), and is 512 units wide at most at 16:9 (a kept-aside save
    // file's notice shows its whole name); a longer prompt can meet the fifth
    // toast, a wide world message under the banner the second.
    //
    // Every other screen, and a place's loading picture, has no room kept
    // for them: there a toast stands where it covers nothing the frame drew
    // (ui.drawn: the titles, headings, rows, buttons and panels, the
    // announcement and the pills), the highest place first, on the left
    // side, or else the right, whose toasts slide in from the right edge; a
    // save notice takes a narrower panel, its text on more lines, where only
    // that fits and it still shows its reason whole.
    //
    // A save notice too long for one line wraps onto two, or three
    // (lay_out_toast_text): its reason whole and its folder's last part, the
    // folder shortened in its middle when it would take more than two. Each
    // line more makes the toast 20 units taller and the ones under it lower.
    // A toast with no place left waits, its time held, with the older ones,
    // until the toasts above it leave room: over the HUD the stack keeps to
    // the room five one-line toasts take.
    const bool over_hud = loop.screen.id == Screen::Playing;
    ToastRoom room;
    room.left = 22 * s;
    room.gap = 8 * s;
    room.shadow_x = 3 * s;
    room.shadow_y = 4 * s;
    if (over_hud) {
        room.top = hud_left_room_top(loop.screen_h, s);
        room.bottom = room.top + float(MAX_TOASTS_SHOWN) * 48 * s - 8 * s;
        room.widest = std::min(0.45f * loop.screen_w, loop.screen_w / 2 - 128 * s);
    } else {
        room.top = 22 * s;
        room.bottom = loop.screen_h - 22 * s;
        room.right = loop.screen_w - 22 * s;
        room.both_sides = true;
        room.widest = 0.45f * loop.screen_w;
    }
    // The HUD keeps its room free; a loading picture and every other screen
    // mark what they drew.
    const std::span<const UiBox> taken =
        over_hud && !loop.place_loading_shown ? std::span<const UiBox>() : std::span<const UiBox>(ui.drawn);
    const float text_room = room.widest - 60 * s;
    const float text_size = 16 * s, line_pitch = 20 * s;
    const MeasureText measure = [&ui, text_size](std::string_view text) {
        return measure_ui_text(ui, text, text_size, false);
    };
    const auto widest_line = [&](const std::vector<std::string>& lines) {
        float w = 0;
        for (const std::string& line : lines) w = std::max(w, measure(line));
        return w;
    };
    const auto panel_height = [&](size_t lines) { return 40 * s + line_pitch * float(std::max<size_t>(lines, 1) - 1); };

    // First every toast's place, then the drawing: a toast's text is marked
    // in ui.drawn as it is drawn, which the places are found in.
    struct Placed {
        Toast* toast;
        const std::vector<std::string>* lines;
        UiBox panel;
        bool from_right;
    };
    std::array<Placed, MAX_TOASTS_SHOWN> placed{};
    std::array<UiBox, MAX_TOASTS_SHOWN> panels{};
    size_t count = 0;
    for (auto it = loop.toasts.rbegin(); it != loop.toasts.rend() && count < MAX_TOASTS_SHOWN; ++it) {
        Toast& t = *it;
        if (t.lines_width != text_room) {
            t.lines = lay_out_toast_text(t.text, t.folder_at, t.folder_size, text_room, measure);
            t.lines_width = text_room;
            t.whole_down_to = t.cut_up_to = 0;
        }
        ToastSize size;
        size.w = std::max(std::min(widest_line(t.lines) + 64 * s, room.widest), 220 * s);
        size.h = panel_height(t.lines.size());
        size.least_w = 220 * s;
        size.tallest_h = std::max(size.h, panel_height(TOAST_MOST_LINES));
        // A save notice wraps: a narrower panel that keeps it whole will do.
        // (One reference captured: the function keeps it without allocating.)
        struct Narrowing {
            Toast& t;
            const MeasureText& measure;
            float s;
        } narrowing{t, measure, s};
        if (t.folder_size > 0) {
            size.shows_whole = [&narrowing](float w) {
                auto& [t, measure, s] = narrowing;
                const float narrowed = w - 60 * s;
                if (t.whole_down_to > 0 && narrowed >= t.whole_down_to) return true;
                if (narrowed <= t.cut_up_to) return false;
                bool cut = false;
                std::vector<std::string> lines =
                    lay_out_toast_text(t.text, t.folder_at, t.folder_size, narrowed, measure, &cut);
                if (cut) {
                    t.cut_up_to = narrowed;
                    return false;
                }
                t.whole_down_to = narrowed;
                t.narrowed_lines = std::move(lines);
                t.narrowed_width = narrowed;
                return true;
            };
        }
        const std::optional<ToastSpot> spot =
            find_toast_spot(room, taken, std::span<const UiBox>(panels.data(), count), size);
        if (!spot) break;
        const std::vector<std::string>* lines = &t.lines;
        float w = size.w, h = size.h;
        if (spot->w < size.w) {  // a narrower place: the text laid out again for it
            const float narrowed = spot->w - 60 * s;
            if (t.narrowed_width != narrowed) {
                t.narrowed_lines = lay_out_toast_text(t.text, t.folder_at, t.folder_size, narrowed, measure);
                t.narrowed_width = narrowed;
            }
            lines = &t.narrowed_lines;
            w = std::max(std::min(widest_line(t.narrowed_lines) + 64 * s, spot->w), 220 * s);
            h = panel_height(t.narrowed_lines.size());
        }
        const float x = spot->from_right ? room.right - w : spot->x;
        panels[count] = UiBox{x, spot->y, w, h};
        placed[count] = Placed{&t, lines, panels[count], spot->from_right};
        ++count;
    }

    const bool held = notices_held(loop);
    for (size_t i = 0; i < count; ++i) {
        Toast& t = *placed[i].toast;
        const std::vector<std::string>& lines = *placed[i].lines;
        if (!held) {
            if (t.drawn) t.time_left -= loop.clock_dt;
            t.drawn = true;
        }
        float e = clamp01(std::min(t.time_left, t.duration - t.time_left) / 0.3f);
        float k = ease_out_cubic(e);
        const float w = placed[i].panel.w, h = placed[i].panel.h, y = placed[i].panel.y;
        // Slid in from its side's edge: off the screen at k = 0.
        const float x = placed[i].from_right ? placed[i].panel.x + (1 - k) * (loop.screen_w - placed[i].panel.x)
                                             : k * (room.left + w) - w;
        const int* ac = ACCENT[t.kind & 3];
        draw_rectangle(x + 3 * s, y + 4 * s, w, h, byte_rgba(0, 0, 0, 0.3f * k));
        draw_rectangle(x, y, w, h, byte_rgba(16, 12, 20, std::max(k, 0.2f) * 0.94f));
        draw_rectangle(x, y, 4 * s, h, byte_rgba(ac[0], ac[1], ac[2]));
        draw_rectangle_lines(x, y, w, h, 1.0f, byte_rgba(ac[0], ac[1], ac[2], 0.55f));
        float cx = x + 24 * s, cy = y + 20 * s;
        draw_circle(cx, cy, 10 * s, byte_rgba(ac[0], ac[1], ac[2], 0.22f));
        if ((t.kind & 3) == TOAST_GOOD) {
            Color tick = byte_rgba(ac[0], ac[1], ac[2]);
            draw_line(cx - 5 * s, cy, cx - 1.5f * s, cy + 4 * s, 2.2f * s, tick);
            draw_line(cx - 1.5f * s, cy + 4 * s, cx + 5.5f * s, cy - 4.5f * s, 2.2f * s, tick);
        } else {
            float size = 15 * s;
            float mark_w = measure_ui_text(ui, MARK[t.kind & 3], size, true);
            float base = cy + size * 0.35f;
            float d = std::max(1.0f, size * 0.06f);
            draw_ui_text(ui, MARK[t.kind & 3], cx - mark_w / 2 + d, base + d, size, UiColor{0, 0, 0, 0.8f}, true);
            draw_ui_text(ui, MARK[t.kind & 3], cx - mark_w / 2, base, size, ui_rgb(ac[0], ac[1], ac[2]), true);
        }
        for (size_t j = 0; j < lines.size(); ++j)
            draw_ui_text(ui, lines[j], x + 44 * s, y + 25 * s + line_pitch * float(j), text_size,
                         ui_rgb(234, 224, 206), false);
    }
}

void draw_mic_pill(LoopState& loop, float s) {
    if (loop.settings.voice_chat != VOICE_TOGGLE || !loop.mic_open || loop.screen.id != Screen::Playing) return;
    const UiFonts& ui = loop.ui;
    std::string text = "Mic open  \u00b7  " + binding_to_label(loop.settings.bindings[ACTION_VOICE]) + " to close";
    float size = 15 * s;
    float w = measure_ui_text(ui, text, size, false) + 44 * s;
    float h = 28 * s;
    float left = (loop.screen_w - w) / 2, top = loop.screen_h - 132 * s;
    keep_clear(ui, left, top, w, h);
    draw_rectangle(left, top, w, h, byte_rgba(14, 30, 18, 0.88f));
    draw_rectangle_lines(left, top, w, h, 1.0f, byte_rgba(120, 210, 130));
    draw_circle(left + 16 * s, top + 14 * s, 5 * s,
                byte_rgba(120, 220, 128, 0.6f + 0.4f * std::fabs(std::sin(4.0f * loop.game_clock))));
    draw_pill_text(ui, text, left + 30 * s, top + 19 * s, size, byte_rgba(200, 240, 200));
}

void draw_reconnect_pill(LoopState& loop, float s) {
    if (!loop.net_session || !loop.net_session->reconnecting || loop.net_session->joined) return;
    const UiFonts& ui = loop.ui;
    const char* text = "Reconnecting\u2026";
    float size = 15 * s;
    float w = measure_ui_text(ui, text, size, false) + 40 * s;
    float h = 30 * s;
    float left = (loop.screen_w - w) / 2, top = loop.screen_h - 92 * s;
    float t = float(time_since_start());
    keep_clear(ui, left, top, w, h);
    draw_rectangle(left, top, w, h, byte_rgba(40, 24, 14, 0.9f));
    draw_rectangle_lines(left, top, w, h, 1.5f, byte_rgba(240, 170, 90, 0.8f));
    draw_circle(left + 16 * s, top + 15 * s, 5 * s, byte_rgba(240, 170, 90, (std::sin(4 * t) * 0.5f + 0.5f) * 0.6f + 0.4f));
    draw_pill_text(ui, text, left + 28 * s, top + 20 * s, size, byte_rgba(246, 220, 180));
}

void draw_fade(LoopState& loop) {
    if (loop.fade > 0) draw_rectangle(0, 0, loop.screen_w, loop.screen_h, byte_rgba(4, 3, 8, loop.fade));
}
