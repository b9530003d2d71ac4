// The screen dispatch: each screen picks its music, then draws and runs.
//
// Screens that are still being built show their name over the backdrop and go
// back with Escape, so every path through the menus stays walkable.
#include <algorithm>
#include <cstdio>
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"

namespace {

const UiColor LOGO_FILL = ui_rgb(240, 224, 196);
const UiColor LOGO_OUTLINE = ui_rgb(255, 120, 40);


void click_sound(LoopState& loop) { play_effect(loop, SFX_CLICK, 1.0f); }

void go_to(LoopState& loop, Screen id, uint8_t sub = 0) { loop.next_screen = ScreenState{id, sub, {}}; }

uint64_t depth_track(const WorldState& world) { return depth_music_track(world.depth, world.map.wall_pillars != 0); }

// The music each screen asks for; unchanged screens leave the last choice.
void choose_music(LoopState& loop) {
    const WorldState& world = *loop.world;
    uint64_t& track = loop.audio.music_track;
    switch (loop.screen.id) {
        case Screen::Intro:
        case Screen::Title:
        case Screen::TitleHelp:
        case Screen::MultiplayerMenu: track = 21; break;
        case Screen::GnomeShop:
        case Screen::VillageMenu: track = world.in_village ? 22 : 5; break;
        case Screen::SettingsMenu:
            if (loop.settings_return.id == Screen::Title) track = 21;
            break;
        case Screen::Playing:
            if (world.in_village) track = world.village.raid_wave != 0 ? 4 : 22;
            else if (world.boss_depth && world.boss_awake) track = world.depth % 6 == 0 ? 17 : 16;
            else track = depth_track(world);
            break;
        case Screen::Bestiary: track = 4; break;
        case Screen::Bonfire: track = 19; break;
        case Screen::Dead: track = depth_track(world); break;
        case Screen::Victory: track = 20; break;
        case Screen::Credits:
        case Screen::Pause:
        case Screen::RelicChoice:
        case Screen::Stash:
        case Screen::Transition: break;
    }
}

const char* screen_title(Screen id) {
    switch (id) {
        case Screen::GnomeShop: return "GNOME SHOP";
        case Screen::Bestiary: return "BESTIARY";
        case Screen::Pause: return "PAUSED";
        case Screen::RelicChoice: return "RELIQUARY";
        case Screen::Bonfire: return "BONFIRE";
        case Screen::Dead: return "YOU DIED";
        case Screen::Victory: return "VICTORY";
        case Screen::VillageMenu: return "DADAZIRIV";
        case Screen::Stash: return "STASH";
        case Screen::MultiplayerMenu: return "MULTIPLAYER";
        default: return "";
    }
}

// A screen that is not built yet: its name, and Escape goes back.
void run_unbuilt_screen(LoopState& loop, float s) {
    float w = loop.screen_w, h = loop.screen_h;
    draw_menu_backdrop(loop, false);
    draw_outlined_text(loop.ui, screen_title(loop.screen.id), w / 2, 0.3f * h, 58 * s, LOGO_FILL, LOGO_OUTLINE);
    draw_shadow_text(loop.ui, "This part of the game is still being built.", w / 2, 0.45f * h, 20 * s,
                     ui_rgb(206, 196, 178), false);
    if (draw_centered_button(loop.ui, "Back", w / 2, h - 64 * s, 220 * s, 48 * s, true) || is_key_pressed(KEY_ESCAPE)) {
        click_sound(loop);
        go_to(loop, Screen::Title);
    }
}

void run_playing(LoopState& loop, float s) {
    WorldState& world = *loop.world;
    render_frame(world, loop.render_caches, scene_look(loop));
    world.action = REQUEST_NONE;  // nothing acts in the world yet
    const char* place = world.in_village ? "Dadaziriv" : "The depths";
    draw_ui_text(loop.ui, place, 26 * s, 34 * s, 18 * s, UiColor{200 / 255.0f, 190 / 255.0f, 170 / 255.0f, 0.7f}, false);
    draw_ui_text(loop.ui, "Esc: back to the title", 26 * s, loop.screen_h - 24 * s, 15 * s, ui_rgb(162, 139, 118), false);
    if (is_key_pressed(KEY_ESCAPE)) {
        click_sound(loop);
        go_to(loop, Screen::Title);
    }
}

}  // namespace

void run_current_screen(LoopState& loop, float s) {
    choose_music(loop);
    switch (loop.screen.id) {
        case Screen::Intro: run_intro_screen(loop, s); break;
        case Screen::Title:
        case Screen::TitleHelp: run_title_screen(loop, s); break;
        case Screen::Credits: run_credits_screen(loop, s); break;
        case Screen::SettingsMenu: run_settings_screen(loop, s); break;
        case Screen::Playing: run_playing(loop, s); break;
        case Screen::Transition: run_transition_screen(loop, s); break;
        default: run_unbuilt_screen(loop, s); break;
    }
}
