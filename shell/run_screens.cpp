// The screens that interrupt or close an expedition: the pause menu, the
// relic choice, the bonfire, and the death and victory screens. None of them
// advances the world.
#include <algorithm>
#include <cmath>
#include <string>
#include "game/boons.h"
#include "game/descent.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "village/village_home.h"
#include "shell/frame.h"
#include "shell/menu_backdrop.h"
#include "shell/party_panel.h"
#include "shell/roman_numeral.h"
#include "shell/run_file.h"
#include "shell/run_screen_rules.h"
#include "shell/screen_colours.h"

namespace {

// The scene goes down first and the dark sheet over it; a higher alpha hides more of the scene.
// Callers draw their panels afterwards.
void draw_scene_behind(LoopState& loop, float alpha) {
    redraw_last_scene(*loop.world, loop.render_caches, scene_look(loop));
    draw_rectangle(0, 0, loop.screen_w, loop.screen_h, byte_rgba(4, 3, 8, alpha));
}

constexpr float SAVE_REFUSED_VOLUME = 0.6f;  // the front screens' soft refusal

// The pause menu's save, with settings.txt when a change of the settings is
// not in it yet; when a file could not be written, the notices of the
// failures stay on the menu (and no toast repeats them).
bool save_or_tell_why(LoopState& loop, bool raise_best) {
    bool saved = save_from_pause(*loop.world, loop.lifetime, raise_best);
    // The call stands left of the && so that the settings are written even when the first save
    // failed. The other way round, short-circuiting would skip them.
    saved = save_unsaved_settings(loop) && saved;
    loop.pause_save_problem.clear();
    // Taking the notices also empties the shared list they wait in, so they can't be fetched a
    // second time elsewhere.
    for (const std::string& notice : take_unsaved_notices()) {
        if (!loop.pause_save_problem.empty()) loop.pause_save_problem += ". ";
        loop.pause_save_problem += notice;
    }
    // The list may have held notices from writes made before this press, so the text can be filled
    // although everything was written now. It is dropped, and the menu shows no failure after a
    // success.
    if (saved) {
        loop.pause_save_problem.clear();
        return true;
    }
    // Covers a failed save that left no notice, so that the advice added next always follows a
    // reason.
    if (loop.pause_save_problem.empty()) loop.pause_save_problem = "The game could not be saved";
    loop.pause_save_problem += ". Fix it and press again, or close the window to quit without saving.";
    play_effect(loop, SFX_HIT, SAVE_REFUSED_VOLUME);
    return false;
}

// The boon colours, by boon index modulo 6.
constexpr int BOON_COLORS[6][3] = {{255, 120, 50}, {200, 50, 60},  {110, 190, 255},
                                   {170, 110, 255}, {120, 220, 170}, {230, 190, 90}};

}  // namespace

// Each button call both paints the button and reports its press, so drawing and input share one
// pass. Resume, Settings and the two save buttons return at once, which keeps a single frame from
// acting on two of them; Credits comes last and lets the rest of the menu run.
void run_pause_screen(LoopState& loop, float s) {
    show_cursor();  // every frame: a frame step that did not change the grab shows nothing
    WorldState& world = *loop.world;
    const UiFonts& ui = loop.ui;
    const float w = loop.screen_w, h = loop.screen_h;
    draw_scene_behind(loop, 0.67f);
    draw_shadow_text(ui, "Paused", w / 2, 0.15f * h, 52 * s, ui_rgb(240, 224, 196), true);

    // The panel and the button column are centred as one block: the buttons' centre lies 710 from
    // x0 and half their width is 168, so the block is 878 wide and starts 439 left of the middle.
    const float x0 = w / 2 - 439 * s, y0 = 0.22f * h;
    keep_clear(ui, x0, y0, 516 * s, 414 * s);
    draw_rectangle(x0, y0, 516 * s, 414 * s, byte_rgba(21, 18, 25, 0.92f));
    draw_rectangle_lines(x0, y0, 516 * s, 414 * s, std::max(1.0f, s), byte_rgba(78, 65, 61));
    // One buffer serves several lines in turn, so each text must be drawn before the next write
    // clears it.
    std::string& text = loop.screen_text;  // reused every frame
    write_pause_place_line(text, world);
    draw_ui_text(ui, text, x0 + 20 * s, y0 + 32 * s, 22 * s, ui_rgb(240, 222, 187), true);
    write_pause_run_line(text, world);
    draw_ui_text(ui, text, x0 + 20 * s, y0 + 57 * s, 16 * s, ui_rgb(189, 173, 151), false);
    for (size_t i = 0; i < BONFIRE_STATS.size(); ++i) {
        // The column centres are 58, 158, 258, 358 and 458, with the middle one at half the
        // panel's width of 516. A sixth stat would not fit this spacing.
        float cx = x0 + (58 + 100 * float(i)) * s;
        draw_shadow_text(ui, BONFIRE_STATS[i].name, cx, y0 + 91 * s, 14 * s, ui_rgb(182, 163, 142), false);
        draw_shadow_text(ui, std::to_string(stat_level(world.player, i)), cx, y0 + 118 * s, 23 * s,
                         ui_rgb(238, 201, 137), true);
    }
    draw_rectangle(x0 + 20 * s, y0 + 133 * s, 476 * s, 1 * s, byte_rgba(84, 66, 57));
    draw_ui_text(ui, "Boons", x0 + 20 * s, y0 + 159 * s, 19 * s, ui_rgb(235, 211, 169), true);

    const size_t n = held_boon_count(world);
    // The wheel counts only while the pointer is over the boon part of the panel; elsewhere it is
    // taken as 0.
    float wheel = is_mouse_over(x0, y0 + 140 * s, 516 * s, 267 * s) ? mouse_wheel() : 0.0f;
    // Called every frame, even without a wheel turn, so the stored position is within range before
    // the rows below use it.
    loop.pause_scroll = scroll_boon_list(loop.pause_scroll, wheel, n);
    if (n == 0)
        draw_ui_text(ui, "Find boons in reliquaries during a descent.", x0 + 20 * s, y0 + 193 * s, 16 * s,
                     ui_rgb(180, 163, 145), false);
    size_t seen = 0, row = 0;
    for (size_t b = 0; b < BOON_KINDS && row < BOON_ROWS_SHOWN; ++b) {
        uint8_t stacks = world.player.boons[b];
        if (!stacks) continue;
        // Counts held boons, not kinds, because empty stacks were passed over above. With a scroll
        // of 2 the first two held boons are skipped and the third becomes row 0.
        if (seen++ < loop.pause_scroll) continue;
        float y = y0 + (189 + 40 * float(row)) * s;
        write_held_boon_title(text, b, stacks);
        draw_ui_text(ui, text, x0 + 20 * s, y, 16 * s, ui_rgb(228, 190, 122), true);
        draw_ui_text(ui, BOONS[b].description, x0 + 20 * s, y + 17 * s, 13 * s, ui_rgb(192, 176, 157), false);
        ++row;
    }
    // The scroll text names a full window of rows, so it is written only when more boons are held
    // than fit.
    if (n > BOON_ROWS_SHOWN) {
        write_boon_scroll_text(text, loop.pause_scroll, n);
        draw_ui_text(ui, text, x0 + 20 * s, y0 + 399 * s, 13 * s, ui_rgb(176, 155, 129), false);
    }

    const float bx = x0 + 710 * s, bw = 336 * s;
    // The button stands first in the condition so that it is still drawn in the frame in which
    // Escape is pressed.
    if (draw_centered_button(ui, "Resume", bx, y0 + 24 * s, bw, 48 * s, true) || is_key_pressed(KEY_ESCAPE)) {
        go_to(loop, Screen::Playing);
        return;
    }
    if (draw_centered_button(ui, "Settings", bx, y0 + 82 * s, bw, 46 * s, true)) {
        click_sound(loop);
        // Stored before the switch, so that the way back to the pause menu is known once the
        // settings are open.
        loop.settings_return = ScreenState{Screen::Pause, 0, {}};
        go_to(loop, Screen::SettingsMenu);
        return;
    }
    // A save button leaves only once everything is written: a descent lost
    // on a full or read-only disc would otherwise look saved. The player can
    // free the folder and press again, or close the window knowing.
    if (draw_centered_button(ui, "Save & exit to title", bx, y0 + 139 * s, bw, 46 * s, true)) {
        if (save_or_tell_why(loop, true)) go_to(loop, Screen::Title);
        // Returns after a refused save too, skipping the rest of the menu for this frame; the
        // reason stored in pause_save_problem is drawn from the next one.
        return;
    }
    if (draw_centered_button(ui, "Save & quit game", bx, y0 + 196 * s, bw, 46 * s, true)) {
        // Quitting only sets a flag. After a refused save it stays unset and the menu remains
        // open.
        if (save_or_tell_why(loop, false)) loop.quit = true;
        return;
    }
    // The party block comes with the party panel; without a session the
    // Credits button sits right under the save buttons.
    run_pause_party_block(loop, s);
    float credits_y = loop.net_session ? y0 + 402 * s : y0 + 254 * s;
    if (draw_centered_button(ui, "Credits", bx, credits_y, bw, 42 * s, true)) {
        click_sound(loop);
        loop.credits_return = ScreenState{Screen::Pause, 0, {}};
        go_to(loop, Screen::Credits);
    }
    // Under the panels, clear of the buttons, until the menu is left.
    if (!loop.pause_save_problem.empty())
        draw_wrapped_text(ui, loop.pause_save_problem, w / 2, y0 + 448 * s, 900 * s, 16 * s, ui_rgb(240, 120, 100));
    // Runs last, so whatever it draws lies over the menu.
    run_party_panel(loop, s);
}

void run_relic_choice_screen(LoopState& loop, float s) {
    show_cursor();  // every frame: a frame step that did not change the grab shows nothing
    WorldState& world = *loop.world;
    const UiFonts& ui = loop.ui;
    const float w = loop.screen_w, h = loop.screen_h;
    draw_scene_behind(loop, 0.7f);
    draw_outlined_text(ui, "A RELIC STIRS", w / 2, 0.2f * h, 54 * s, ui_rgb(240, 224, 196), ui_rgb(255, 170, 60));
    draw_shadow_text(ui, "Choose a boon or replenish your supplies", w / 2, 0.2f * h + 40 * s, 22 * s,
                     ui_rgb(180, 166, 140), false);
    // Only a toast that begins with "Found" is repeated here. Giving rfind position 0 tests the
    // start alone instead of searching the whole text.
    if (world.toast_time > 0 && world.toast.size() >= 5 && world.toast.rfind("Found", 0) == 0)
        draw_shadow_text(ui, world.toast, w / 2, 0.3f * h, 18 * s, ui_rgb(230, 194, 116), false);

    // One, two or three cards, centred as a row.
    const size_t count = offer_count(loop.screen);
    // One key per card, indexed by the offer's position, so the offers must not exceed three
    // unless this array grows too.
    const uint16_t keys[3] = {KEY_1, KEY_2, KEY_3};
    for (size_t i = 0; i < count; ++i) {
        const size_t b = size_t(loop.screen.offers[i]);
        // Spreads the cards evenly round the middle: three lie at -316, 0 and 316, two at -158 and
        // 158. Cards are 290 wide, which leaves gaps of 26.
        const float c = w / 2 + (float(i) - float(count - 1) / 2) * 316 * s;
        const float left = c - 145 * s, top = 0.36f * h;
        // Tested against the card's resting place, not the raised one. Otherwise a pointer at the
        // lower edge would lose the card as it rises, and the card would flicker up and down.
        const bool hovered = is_mouse_over(left, top, 290 * s, 300 * s);
        const float t = hovered ? top - 8 * s : top;
        draw_panel(ui, left, t, 290 * s, 300 * s, hovered);
        if (hovered) draw_rectangle(left, t, 290 * s, 300 * s, byte_rgba(232, 170, 80, 0.08f));
        const int* k = BOON_COLORS[b % 6];
        const float clock = loop.game_clock;
        draw_poly(c, t + 84 * s, 20, 50 * s, 0, byte_rgba(k[0], k[1], k[2], 0.1f));
        // The emblem is derived from the boon index: b % 5 gives the outer shape 3 to 7 sides and
        // b / 5 sets the inner one. Boon 7 gets 5 sides outside and 4 inside, and no two boons
        // share the same pair. The shapes turn in opposite directions, and the offset of 30 per
        // boon sets the cards at different angles.
        draw_poly_lines(c, t + 84 * s, int(b % 5) + 3, 38 * s, 20 * clock + 30 * float(b), 3 * s,
                        byte_rgba(k[0], k[1], k[2]));
        draw_poly_lines(c, t + 84 * s, int(b / 5) + 3, 22 * s, -30 * clock, 2.5f * s, byte_rgba(k[0], k[1], k[2], 0.8f));
        draw_poly(c, t + 84 * s, 20, 6 * s, 0, byte_rgba(k[0], k[1], k[2]));
        draw_shadow_text(ui, relic_card_title(world, b), c, t + 176 * s, 27 * s, ui_rgb(240, 214, 160), true);
        draw_wrapped_text(ui, BOONS[b].description, c, t + 212 * s, 250 * s, 19 * s, ui_rgb(196, 186, 168));
        draw_shadow_text(ui, "[" + std::to_string(i + 1) + "]", c, t + 286 * s, 16 * s, ui_rgb(120, 110, 96), false);
        if ((hovered && ui.clicked) || is_key_pressed(keys[i])) {
            // Followed by an immediate return, so that one click or two keys pressed together
            // can't grant a second boon or replenish as well.
            grant_boon(world, b);
            go_to(loop, Screen::Playing);
            return;
        }
    }
    // Keeps key 4 even when fewer than three cards are shown, so its key does not shift with the
    // number of offers.
    if (draw_centered_button(ui, "Replenish  [4]", w / 2, 0.89f * h, 240 * s, 42 * s, true) ||
        is_key_pressed(KEY_4)) {
        replenish(world);
        go_to(loop, Screen::Playing);
    }
}

void run_bonfire_screen(LoopState& loop, float s) {
    show_cursor();  // every frame: a frame step that did not change the grab shows nothing
    WorldState& world = *loop.world;
    const UiFonts& ui = loop.ui;
    const float w = loop.screen_w, h = loop.screen_h, clock = loop.game_clock;
    draw_menu_backdrop(loop, true);

    const float fx = 0.22f * w, gy = 0.74f * h;
    // Each pair is one log's horizontal offset at its lower and its upper end. The first runs from
    // 68.98 left of the centre to 39.42 right of it, so the logs cross in the middle of the fire.
    constexpr float LOGS[5][2] = {{-68.98f, 39.42f}, {-45.10f, 25.77f}, {0, 0}, {45.10f, -25.77f}, {68.98f, -39.42f}};
    for (const auto& log : LOGS)
        draw_line(fx + log[0] * s, gy + 14 * s, fx + log[1] * s, gy - 6 * s, 9 * s, byte_rgba(40, 28, 22));
    const Color flame[4] = {byte_rgba(200, 50, 20, 0.5f), byte_rgba(240, 100, 30, 0.6f), byte_rgba(255, 160, 50, 0.7f),
                            byte_rgba(255, 220, 130, 0.8f)};
    // Later tongues are smaller and are drawn over the earlier ones: the half width falls from 26
    // to 11 and the height from 150 to 54 before the flicker. Each has its own speed and phase in
    // t, so they don't sway in step. The four colours repeat from the fifth tongue on.
    for (int k = 0; k < 7; ++k) {
        float t = float(k + 5) * clock + 1.9f * float(k);
        float half = (26 - 2.5f * float(k)) * s, height = (150 - 16 * float(k)) * (1 + 0.12f * std::sin(t)) * s;
        float base = fx + (11 * float(k - 3) + 5 * std::sin(0.7f * t)) * s;
        draw_triangle(base - half, gy, base + 10 * s * std::sin(1.3f * t), gy - height, base + half, gy, flame[k % 4]);
    }
    draw_circle(fx, gy - 40 * s, 230 * s, byte_rgba(255, 120, 40, 0.05f + 0.01f * std::sin(9 * clock)));
    draw_line(fx + 4 * s, gy + 8 * s, fx + 30 * s, gy - 190 * s, 6 * s, byte_rgba(150, 154, 170));
    draw_line(fx + 10 * s, gy - 150 * s, fx + 44 * s, gy - 158 * s, 6 * s, byte_rgba(170, 130, 60));

    const float cx = 0.6f * w;
    draw_outlined_text(ui, "THE BONFIRE", cx, 0.15f * h, 56 * s, ui_rgb(240, 224, 196), ui_rgb(255, 130, 40));
    std::string& text = loop.screen_text;  // reused every frame
    text.clear();
    text += "Depth ";
    text += format_roman_numeral(world.depth);
    text += " is behind you. Wounds close; flasks fill.";
    draw_shadow_text(ui, text, cx, 0.15f * h + 38 * s, 21 * s, ui_rgb(186, 172, 150), false);
    text.clear();
    text += "Souls   ";
    text += std::to_string(world.player.souls);
    draw_shadow_text(ui, text, cx, 0.15f * h + 82 * s, 30 * s, ui_rgb(200, 235, 255), true);

    // Parallel to BONFIRE_STATS: keys[r] buys row r, so a new stat needs a key here.
    const uint16_t keys[5] = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5};
    for (size_t r = 0; r < BONFIRE_STATS.size(); ++r) {
        const BonfireStat& stat = BONFIRE_STATS[r];
        const float x0 = cx - 320 * s, y = 0.36f * h + 64 * s * float(r);
        const uint8_t level = stat_level(world.player, r);
        const uint32_t cost = stat_upgrade_cost(r, level);
        const bool at_cap = level >= stat.cap;
        // Decides only how the row looks. buy_stat makes the same tests again before it takes any
        // souls, so the two must be changed together.
        const bool affordable = !at_cap && world.player.souls >= cost;
        const bool hovered = is_mouse_over(x0, y, 640 * s, 54 * s);
        draw_panel(ui, x0, y, 640 * s, 54 * s, hovered && affordable);
        if (hovered && affordable) draw_rectangle(x0, y, 640 * s, 54 * s, byte_rgba(232, 170, 80, 0.08f));
        draw_ui_text(ui, stat.name, x0 + 20 * s, y + 34 * s, 25 * s, ui_rgb(240, 214, 160), true);
        // Level 0 shows no numeral at all.
        if (level) draw_ui_text(ui, format_roman_numeral(level), x0 + 170 * s, y + 34 * s, 20 * s, ui_rgb(170, 160, 140), true);
        draw_ui_text(ui, stat.effect, x0 + 230 * s, y + 33 * s, 19 * s, ui_rgb(190, 180, 162), false);
        const std::string price = at_cap ? "MAX" : std::to_string(cost);
        // The measured width is subtracted so that prices of any length end at the same place, 22
        // inside the row's right edge.
        draw_ui_text(ui, price, x0 + 618 * s - measure_ui_text(ui, price, 23 * s, true), y + 34 * s, 23 * s,
                     affordable ? ui_rgb(200, 235, 255) : ui_rgb(110, 104, 100), true);
        // A press on a row that can't be bought still reaches buy_stat, whose refusal changes
        // nothing and picks the refusing sound.
        if ((hovered && ui.clicked) || is_key_pressed(keys[r])) {
            if (buy_stat(world, r)) play_effect(loop, SFX_REWARD, 0.7f);
            else play_effect(loop, SFX_REFUSE, 0.6f);
        }
    }
    // Written after the rows, so a purchase made in this frame already shows in the totals. The
    // souls line was drawn before them and follows in the next frame.
    write_bonfire_totals_line(text, world.player);
    draw_shadow_text(ui, text, cx, 0.36f * h + 336 * s, 18 * s, ui_rgb(150, 140, 124),
                     false);

    if (draw_centered_button(ui, "Return to Dadaziriv", cx, h - 122 * s, 400 * s, 46 * s, true)) {
        play_effect(loop, SFX_PORTAL, 0.8f);
        // The order matters: the world is brought home first so that the profile is saved from its
        // state after the return, and the run file is deleted last, so the run stays on disc until
        // the profile write has been tried.
        return_home(world, true);
        save_profile(world);
        delete_run_file();
        loop.fade = 1.0f;
        go_to(loop, Screen::Playing);
        return;
    }
    if (draw_centered_button(ui, descend_label(world.depth), cx, h - 62 * s, 400 * s, 54 * s, true) ||
        is_key_pressed(KEY_ENTER)) {
        play_effect(loop, SFX_DESCENT, 0.9f);
        // Comes before save_run so that the run file holds the new depth. Saved the other way
        // round, a continued run would start from the state before the descent.
        enter_next_depth(world);
        save_run(world);
        loop.fade = 1.0f;
        go_to(loop, Screen::Playing);
    }
}

// The death and victory screens: their own top halves, then the common summary and buttons.
void run_run_end_screen(LoopState& loop, float s) {
    show_cursor();  // every frame: a frame step that did not change the grab shows nothing
    WorldState& world = *loop.world;
    const UiFonts& ui = loop.ui;
    const float w = loop.screen_w, h = loop.screen_h;
    // Any screen other than Victory is treated as a death here.
    const bool victory = loop.screen.id == Screen::Victory;
    if (!victory) {
        render_frame(world, loop.render_caches, scene_look(loop));
        draw_rectangle(0, 0, w, h, byte_rgba(4, 3, 8, 0.78f));
        // The destination size stretches the vignette over the whole window, whatever the
        // texture's own size. Its red tint lies over the dark sheet and under the texts.
        TextureDrawParams full;
        full.dest_w = w;
        full.dest_h = h;
        draw_texture_ex(ui.vignette, 0, 0, byte_rgba(90, 0, 0, 0.6f), full);
        draw_outlined_text(ui, "ASHES TO ASHES", w / 2, 0.34f * h, 84 * s, ui_rgb(190, 40, 40), ui_rgb(120, 0, 0));
        write_death_cause_line(loop.screen_text, world);
        draw_shadow_text(ui, loop.screen_text, w / 2, 0.34f * h + 46 * s, 23 * s, ui_rgb(190, 176, 156), false);
    } else {
        draw_menu_backdrop(loop, true);
        draw_title_emblem(ui, w / 2, 0.17f * h, 44 * s, loop.game_clock);
        draw_outlined_text(ui, "THE KING IS UNMADE", w / 2, 0.4f * h, 78 * s, ui_rgb(255, 236, 190),
                           ui_rgb(255, 170, 60));
        draw_wrapped_text(ui,
                          "The Hollow King is unmade, and the long dark loosens its grip. Yet below the throne the "
                          "stair goes on, and something older still is breathing.",
                          w / 2, 0.4f * h + 46 * s, 760 * s, 21 * s, ui_rgb(196, 182, 158));
    }
    // Reuses the buffer that held the death line, which has been drawn by now.
    write_run_summary_line(loop.screen_text, world);
    draw_shadow_text(ui, loop.screen_text, w / 2, 0.58f * h, 21 * s, ui_rgb(170, 160, 144), false);
    // A stored flag is needed because record_run_end has already raised the best depth to this
    // one; comparing the two here would never find a new best.
    if (loop.new_best)
        draw_shadow_text(ui, "A new deepest descent", w / 2, 0.58f * h + 34 * s, 21 * s, ui_rgb(255, 214, 130), true);

    const float y = 0.76f * h, bw = 320 * s, bh = 54 * s;
    if (!victory) {
        if (draw_centered_button(ui, "Wake in Dadaziriv", w / 2 - 180 * s, y, bw, bh, true) ||
            is_key_pressed(KEY_ENTER)) {
            play_effect(loop, SFX_CHIME, 0.8f);
            // The second argument is read before the call changes the world: true for a fall in
            // the village, false for one on a depth. The other ways home on these screens pass
            // true.
            return_home(world, world.in_village != 0);
            save_profile(world);
            delete_run_file();
            loop.new_best = false;
            loop.fade = 1.0f;
            go_to(loop, Screen::Playing);
            return;
        }
        // Leaves the profile and the run file untouched, unlike the button beside it.
        if (draw_centered_button(ui, "Return to Title", w / 2 + 180 * s, y, bw, bh, true)) go_to(loop, Screen::Title);
    } else {
        if (draw_centered_button(ui, "Descend Further", w / 2 - 180 * s, y, bw, bh, true)) {
            // Done before the switch, so the bonfire's totals already show the restored health and
            // flasks. The depth stays the same until the descent button there is pressed.
            restore_for_bonfire(world);
            loop.fade = 1.0f;
            go_to(loop, Screen::Bonfire);
            return;
        }
        if (draw_centered_button(ui, "Return to Dadaziriv", w / 2 + 180 * s, y, bw, bh, true)) {
            return_home(world, true);
            save_profile(world);
            // Needed after a victory, because record_run_end wrote the run file again; left in
            // place, it would still offer the run that ends here.
            delete_run_file();
            loop.fade = 1.0f;
            go_to(loop, Screen::Playing);
        }
    }
}
