// The screens before and around play: the intro splash, the title with its
// controls-and-help page, the credits and the one-frame transition.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/bestiary_screen.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "shell/menu_backdrop.h"
#include "shell/roman_numeral.h"
#include "shell/run_file.h"
#include "shell/window_setup.h"

namespace {

// Runs the screens around play and turns their buttons and keys into a choice of next screen. Each
// frame a screen draws its backdrop, then its content, and reads clicks in the same pass, because
// the button calls both draw and report. The choice waits in next_screen until run_frame applies
// it after the screen has run. Entering play first puts a new world in the loop, then starts the
// fade. The saved-run check leaves its answer in run_exists, which the title reads to place its
// buttons.
constexpr const char* VERSION = "1.2.4";
const UiColor LOGO_FILL = ui_rgb(240, 224, 196);
const UiColor LOGO_OUTLINE = ui_rgb(255, 120, 40);
const Color VEIL = Color{4, 3, 8, 255};

// Darkens what is already drawn, so it goes after the backdrop and before the text. Alpha must
// stay within 0 to 1 to fit the byte: 0.6 gives 153.5, stored as 153.
void draw_veil(const LoopState& loop, float alpha) {
    Color c = VEIL;
    c.a = uint8_t(alpha * 255.0f + 0.5f);
    draw_rectangle(0, 0, loop.screen_w, loop.screen_h, c);
}

// Going back to the title always leaves the party: one leave line, then the
// session is dropped whether or not the relay heard it, and with it what the
// party was telling ("… left the party" is not left on the title).
void leave_party(LoopState& loop) {
    // The title calls this every frame. The first call drops the session, so later ones stop here
    // and the leave line is not sent again.
    if (!loop.net_session) return;
    send_lobby_leave(*loop.net_session);
    loop.net_session.reset();
    drop_party_toasts(loop.toasts);
}

// The keys outside the bindings (FIXED_KEYS), which no binding may take; the
// spell book's F, 1-4 and wheel are in the rows above.
constexpr const char* FIXED_KEYS_HELP =
    "R or 1-5 weapons \u00B7 G firebomb \u00B7 H elixir \u00B7 I pack \u00B7 L Alt + click a book entry \u00B7 "
    "B build (1-8 pieces, X demolish) \u00B7 F11 fullscreen";

// Key names are read from the current bindings on every frame, so a rebound key shows its new
// label. Fixed keys are written out as text and must be changed by hand.
void run_help(LoopState& loop, float s) {
    float w = loop.screen_w, h = loop.screen_h;
    const auto& b = loop.settings.bindings;
    auto label = [&](BindingAction a) { return binding_to_label(b[a]); };
    const std::pair<std::string, const char*> rows[] = {
        {label(ACTION_UP) + " " + label(ACTION_LEFT) + " " + label(ACTION_DOWN) + " " + label(ACTION_RIGHT), "Move"},
        {"Mouse", "Look"},
        {label(ACTION_ATTACK), "Sword. Hold to chain; the third blow is a heavy finisher"},
        {label(ACTION_BOLT) + " / F", "Cast the selected spell / open grimoire. Wheel turns pages, 1-4 casts"},
        {label(ACTION_GUARD), "Hold shield against frontal hits. A timed block restores focus"},
        {label(ACTION_ROLL), "Dodge roll. You cannot be harmed mid-roll"},
        {label(ACTION_SPRINT) + " / " + label(ACTION_JUMP), "Sprint / jump (a jump clears ground slams)"},
        {label(ACTION_CROUCH), "Crouch. Crouch while sprinting to slide"},
        {label(ACTION_FLASK), "Drink a flask"},
        {label(ACTION_INTERACT), "Open reliquaries, pray, descend"},
        {label(ACTION_MAP), "Toggle the map"},
        {"Esc", "Pause"},
    };
    draw_outlined_text(loop.ui, "WAYS OF THE VIGIL", w / 2, 0.14f * h, 52 * s, LOGO_FILL, LOGO_OUTLINE);
    float y = 0.23f * h;
    for (const auto& [keys, text] : rows) {
        float kw = measure_ui_text(loop.ui, keys, 22 * s, true);
        // Subtracting the measured width makes every key label end at the same x, 30 scaled units
        // before the description column, however long the label is.
        draw_ui_text(loop.ui, keys, w / 2 - 250 * s - kw, y, 22 * s, ui_rgb(232, 190, 110), true);
        draw_ui_text(loop.ui, text, w / 2 - 220 * s, y, 21 * s, ui_rgb(206, 196, 178), false);
        y += 29 * s;
    }
    // The returned height places the fixed-key line below, so a paragraph that wraps into more
    // lines pushes that line down instead of running into it.
    const float end =
        draw_wrapped_text(loop.ui,
                          "Red circles and rings warn of a blow: roll through it or step away. Your blade can cut "
                          "arrows and sorcery out of the air. Reliquaries grant boons; souls buy strength at the "
                          "bonfire between depths. A guardian waits on every third depth. Death is final.",
                          w / 2, y + 6 * s, 760 * s, 19 * s, ui_rgb(160, 150, 134));
    draw_wrapped_text(loop.ui, FIXED_KEYS_HELP, w / 2, end + 2 * s, 1100 * s, 16 * s, ui_rgb(196, 170, 126));
    if (draw_centered_button(loop.ui, "Back", w / 2, h - 64 * s, 220 * s, 48 * s, true) || is_key_pressed(KEY_ESCAPE)) {
        click_sound(loop);
        // Help and title have different screen ids, so going back also makes run_frame look for a
        // saved run again.
        go_to(loop, Screen::Title);
    }
}

void run_update_area(LoopState& loop, float s) {
    if (!loop.update_check) return;
    float w = loop.screen_w;
    float cx = w - 190 * s;
    UpdateState st = poll_update_check(loop.update_check);
    switch (st.phase) {
        case UPDATE_AVAILABLE:
            // The button is the left operand, so it is still drawn when the harness flag takes the
            // place of a click.
            if (draw_centered_button(loop.ui, "Update to v" + st.text, cx, 48 * s, 320 * s, 48 * s, true) ||
                loop.harness.update_test) {
                play_effect(loop, SFX_CHIME, 0.8f);
                spawn_update_install(loop.update_check);
            }
            draw_shadow_text(loop.ui, "A new version is out!", cx, 88 * s, 15 * s, ui_rgb(150, 230, 150), false);
            break;
        case UPDATE_DOWNLOADING:
            // The result is dropped, so a click during the download starts no second install.
            draw_centered_button(loop.ui, "Downloading update\u2026", cx, 48 * s, 320 * s, 48 * s, false);
            break;
        case UPDATE_INSTALLED:
            // The new file is in place; a game that can't start it keeps running and says so.
            if (st.text.empty() && relaunch_game(loop.update_check)) {
                loop.quit = true;
            } else {
                // Empty text here means the relaunch was tried in this very frame and failed. With
                // text present, the test above stops before relaunch_game and just the restart
                // message is drawn.
                if (st.text.empty()) note_relaunch_failed(loop.update_check);
                draw_shadow_text(loop.ui, UPDATE_RESTART_TEXT, w - 230 * s, 88 * s, 14 * s, ui_rgb(150, 230, 150), false);
            }
            break;
        case UPDATE_FAILED:
            if (draw_centered_button(loop.ui, "Retry update", cx, 48 * s, 320 * s, 48 * s, true))
                spawn_update_install(loop.update_check);
            draw_shadow_text(loop.ui, st.text, w - 230 * s, 88 * s, 14 * s, ui_rgb(240, 120, 100), false);
            break;
        default: break;
    }
}

void enter_village(LoopState& loop) {
    play_effect(loop, SFX_CHIME, 0.8f);
    float ms = loop.game_clock * 1000.0f;
    // Converting a negative float to an unsigned integer is undefined, so such a clock counts as
    // 0. A clock of 2.5 s gives 2500, which the seed multiplies to 19797500 before mixing in the
    // frame count and world seed.
    uint64_t clock_ms = ms > 0 ? uint64_t(ms) : 0;
    uint64_t seed = (clock_ms * 7919) ^ uint64_t(loop.frame_count) ^ loop.world_seed;
    // The old world is destroyed here and its cached geometry forgotten, so no reference taken
    // from it earlier in the frame may be used afterwards.
    replace_world(loop, load_profile(loop, seed));
    loop.new_best = false;
    // The fade loses 1.5 per second of frame time, so from 1.0 it is gone after about two thirds
    // of a second.
    loop.fade = 1.0f;
    go_to(loop, Screen::Playing);
}

// The saved run with the village of the profile. A run file that went bad
// since the title looked takes the button away; either file that can't be
// used is kept aside and named.
void continue_descent(LoopState& loop) {
    SaveNotices notices;
    std::unique_ptr<WorldState> world = load_continued_run(uint64_t(loop.frame_count) ^ loop.world_seed, notices);
    // Shown before the null test, so the player is told about a bad file even when no world comes
    // back.
    show_save_notices(loop, notices);
    if (!world) {
        // The current world and screen stay as they are; the title goes on drawing and loses this
        // button on its next frame.
        loop.run_exists = false;
        return;
    }
    play_effect(loop, SFX_CHIME, 0.8f);
    replace_world(loop, std::move(world));
    loop.new_best = false;
    loop.fade = 1.0f;
    go_to(loop, Screen::Playing);
}

// Buttons are handled in drawing order. Those that start play or quit return at once, so nothing
// further down can act on the same frame's input.
void run_title(LoopState& loop, float s) {
    float w = loop.screen_w, h = loop.screen_h;
    const UiFonts& ui = loop.ui;
    float logo_x = w / 2 - 233 * s;
    draw_title_emblem(ui, logo_x, 0.3f * h, 49 * s, loop.game_clock);
    draw_outlined_text(ui, "ORVEK", logo_x, 0.48f * h, 99 * s, LOGO_FILL, LOGO_OUTLINE);
    draw_outlined_text(ui, "VORNE", logo_x, 0.59f * h, 99 * s, LOGO_FILL, LOGO_OUTLINE);
    draw_rectangle(w / 2 - 351 * s, 0.63f * h, 236 * s, 1 * s, Color{155, 108, 60, 255});
    // Uses the same rectangle as the line drawn above, since draw_rectangle is not given the UI
    // state. Change the two together.
    keep_clear(ui, w / 2 - 351 * s, 0.63f * h, 236 * s, 1 * s);

    // The button column; a saved descent adds "Continue descent" on top and
    // moves the rest down by 26.
    float col = w / 2 + 278 * s, bw = 322 * s;
    float y1 = 0.32f * h;
    if (loop.run_exists) {
        float y0 = 0.32f * h - 28 * s;
        // The net shift is -28 + 54 = 26 scaled units; 54 is also the step from the Enter button
        // down to Multiplayer.
        y1 = y0 + 54 * s;
        if (draw_centered_button(ui, "Continue descent", col, y0, bw, 48 * s, true)) {
            continue_descent(loop);
            // After a failed load the screen is unchanged and the rest of the title is still
            // drawn. After a success, returning keeps the Enter key below from replacing the world
            // just loaded.
            if (loop.next_screen.id == Screen::Playing) return;
        }
    }
    // The Enter key starts from the profile, even while "Continue descent" stands above this
    // button.
    if (draw_centered_button(ui, "Enter Dadaziriv", col, y1, bw, 48 * s, true) || is_key_pressed(KEY_ENTER)) {
        enter_village(loop);
        return;
    }
    if (draw_centered_button(ui, "Multiplayer", col, y1 + 54 * s, bw, 48 * s, true)) {
        click_sound(loop);
        // No return is needed: the title finishes drawing, and the switch waits for the end of the
        // frame.
        go_to(loop, Screen::MultiplayerMenu, 0);
    }
    if (draw_centered_button(ui, "Combat Preview", col, y1 + 110 * s, bw, 43 * s, true)) {
        open_combat_preview(loop);
        return;
    }
    if (draw_centered_button(ui, "Controls & Help", col, y1 + 160 * s, bw, 43 * s, true)) {
        click_sound(loop);
        go_to(loop, Screen::TitleHelp);
    }
    if (draw_centered_button(ui, "Settings", col - 83 * s, y1 + 210 * s, 156 * s, 43 * s, true)) {
        click_sound(loop);
        // Settings can also lead back to the pause screen, so the title records itself as the
        // place to return to.
        loop.settings_return = ScreenState{Screen::Title, 0, {}};
        go_to(loop, Screen::SettingsMenu);
    }
    if (draw_centered_button(ui, "Quit", col + 83 * s, y1 + 210 * s, 156 * s, 43 * s, true)) {
        loop.quit = true;
        return;
    }

    UiColor small = ui_rgb(191, 162, 119);
    draw_ui_text(ui, RELEASE_NAME, 24 * s, h - 20 * s, 15 * s, small, false);
    const char* by = "Created by brantok";
    draw_ui_text(ui, by, w - 24 * s - measure_ui_text(ui, by, 15 * s, false), h - 20 * s, 15 * s, small, false);
    draw_ui_text(ui, std::string("v") + VERSION, 24 * s, h - 40 * s, 13 * s, ui_rgb(150, 132, 104), false);
    if (draw_centered_button(ui, "Credits", w - 94 * s, h - 58 * s, 140 * s, 36 * s, true)) {
        click_sound(loop);
        // The credits screen uses this twice: to choose its backdrop and to know where Back leads.
        loop.credits_return = ScreenState{Screen::Title, 0, {}};
        go_to(loop, Screen::Credits);
    }
    run_update_area(loop, s);
    // The update area sets quit when the relaunch succeeds.
    if (loop.quit) return;
    // A best depth of 0 means there is no descent to report, so the whole line is left out.
    if (loop.lifetime.best_depth > 0) {
        std::string line = "Deepest descent: Depth " + format_depth_numeral(loop.lifetime.best_depth) +
                           "    \u00b7    Foes slain: " + std::to_string(loop.lifetime.kills) +
                           "    \u00b7    Kings felled: " + std::to_string(loop.lifetime.victories);
        draw_shadow_text(ui, line, w / 2, h - 14 * s, 16 * s, ui_rgb(150, 138, 120), false);
    }
}

// One heading with its lines, each entry drawn as a single unwrapped line. The pointers are not
// owned, so they must point at text that outlives the table, as literals do.
struct CreditsSection {
    const char* heading;
    std::vector<const char*> entries;
};

// The list does not scroll. Each section takes 38 scaled units plus 23 per entry, so these five
// sections with six entries take 328, and additions must still end above the footer.
const CreditsSection CREDITS[] = {
    {"Creator", {"brantok  \u00b7  idea, game direction, design and testing"}},
    {"Development", {"brantok, with AI coding assistance (Claude, by Anthropic)"}},
    {"UI / UX", {"brantok, with AI coding assistance"}},
    {"Built with",
     {"C++20  \u00b7  CMake  \u00b7  SDL2  \u00b7  OpenGL  \u00b7  stb  \u00b7  GoogleTest",
      "No image files: every picture and sound is made in code"}},
    {"Special thanks", {"Everyone who joins a party and plays Orvek Vorne"}},
};

}  // namespace

// The motes and their random state live in the loop, so they carry on moving when one menu screen
// gives way to another.
void draw_menu_backdrop(LoopState& loop, bool warm) {
    draw_mote_backdrop(loop.menu_motes, loop.backdrop_rng, loop.dt, loop.game_clock, loop.ui, warm);
}

void run_intro_screen(LoopState& loop, float s) {
    float w = loop.screen_w, h = loop.screen_h;
    draw_menu_backdrop(loop, true);
    draw_title_backdrop(loop.ui, loop.game_clock);
    if (loop.game_clock > 0.55f)
        draw_shadow_text(loop.ui, "Press any key to skip", w / 2, h - 28 * s, 15 * s, ui_rgb(162, 139, 118), false);
    // Input in the first 0.45 s is ignored. A key at 0.5 s already skips, slightly before the hint
    // appears at 0.55 s.
    bool skip = loop.game_clock > 0.45f && (last_key_pressed() != KEY_NONE || is_mouse_pressed(MOUSE_LEFT));
    if (loop.game_clock > 4.4f || skip) {
        // Starts the title partly darkened rather than black; 0.78 fades out in about half a
        // second.
        loop.fade = 0.78f;
        go_to(loop, Screen::Title);
    }
}

// run_frame calls this on the change to the title, before its first frame, so the title's drawing
// can rely on the stored answer without reading the file each frame.
void check_saved_run(LoopState& loop) {
    SaveNotices notices;
    loop.run_exists = can_continue_run(notices);
    show_save_notices(loop, notices);
}

void run_title_screen(LoopState& loop, float s) {
    show_cursor();
    leave_party(loop);
    draw_menu_backdrop(loop, false);
    if (loop.screen.id == Screen::TitleHelp) run_help(loop, s);
    else run_title(loop, s);
}

void run_credits_screen(LoopState& loop, float s) {
    float w = loop.screen_w, h = loop.screen_h;
    const UiFonts& ui = loop.ui;
    show_cursor();
    // Credits opened from pause keep the game scene behind them, which needs the loop's world to
    // be still in place.
    if (loop.credits_return.id == Screen::Pause) redraw_last_scene(*loop.world, loop.render_caches, scene_look(loop));
    else draw_menu_backdrop(loop, false);
    draw_veil(loop, 0.6f);

    draw_title_emblem(ui, w / 2, 0.11f * h, 30 * s, loop.game_clock);
    draw_outlined_text(ui, "CREDITS", w / 2, 0.24f * h, 58 * s, LOGO_FILL, LOGO_OUTLINE);
    // Keeps at least 20 scaled units free on each side: at scale 1, a 700-wide window gets a
    // 660-wide panel instead of 720.
    float pw = std::min(720 * s, w - 40 * s);
    draw_panel(ui, w / 2 - pw / 2, 0.29f * h, pw, 0.56f * h, false);

    float y = 0.29f * h + 40 * s;
    for (const CreditsSection& section : CREDITS) {
        draw_shadow_text(ui, section.heading, w / 2, y, 15 * s, ui_rgb(236, 176, 82), true);
        y += 24 * s;
        for (const char* entry : section.entries) {
            draw_shadow_text(ui, entry, w / 2, y, 18 * s, ui_rgb(226, 214, 194), false);
            y += 23 * s;
        }
        y += 14 * s;
    }
    static const std::string footer = std::string("Orvek Vorne v") + VERSION + "  \u00b7  " + RELEASE_NAME;
    draw_shadow_text(ui, footer, w / 2, 0.29f * h + 0.56f * h - 18 * s, 14 * s, ui_rgb(150, 138, 120), false);

    if (draw_centered_button(ui, "Back", w / 2, h - 52 * s, 260 * s, 48 * s, true) || is_key_pressed(KEY_ESCAPE)) {
        click_sound(loop);
        // Copies the whole saved state rather than just its id, so a sub-page stored with it comes
        // back too.
        loop.next_screen = loop.credits_return;
    }
}

void run_transition_screen(LoopState& loop, float) {
    show_cursor();
    if (loop.transition_backdrop.id == Screen::Playing || loop.transition_backdrop.id == Screen::Pause)
        redraw_last_scene(*loop.world, loop.render_caches, scene_look(loop));
    else
        draw_menu_backdrop(loop, false);
    draw_veil(loop, 0.55f);
    // next_screen begins each frame equal to the current screen, so finding Transition here means
    // no other screen has been chosen. The backdrop is then the destination as well, and it must
    // not be Transition itself or this screen would never end.
    if (loop.next_screen.id == Screen::Transition) {
        click_sound(loop);
        loop.next_screen = loop.transition_backdrop;
    }
}
