// One frame of the game loop after start-up.
#include <algorithm>
#include <cmath>
#include <utility>
#include "platform/input.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "shell/party_step.h"
#include "shell/place_loading.h"
#include "shell/save_files.h"
#include "shell/voice_step.h"

namespace {

// The toast that shows a session event.
ToastKind toast_kind_of(NetEventKind kind) {
    switch (kind) {
        case NET_MEMBER_LEFT: return TOAST_INFO;
        case NET_GOOD_NEWS: return TOAST_GOOD;
        case NET_WARNING: return TOAST_WARNING;
        case NET_REFUSED: return TOAST_ERROR;
    }
    return TOAST_INFO;
}

// The party session's part of the frame.
void run_party_step(LoopState& loop) {
    if (!loop.net_session) {
        loop.voice_chat.reset();  // voice chat stops with the party
        return;
    }
    NetSession& session = *loop.net_session;
    poll_net_session(session, loop.dt, *loop.world);

    if (session.announcement) {
        if (loop.update_check) refresh_update_check(loop.update_check);
        SessionAnnouncement a = std::move(*session.announcement);
        session.announcement.reset();
        loop.announcement = ShownAnnouncement{std::move(a.title), std::move(a.body), a.seconds, a.seconds};
        play_effect(loop, SFX_CHIME, 0.7f);
    }
    for (NetEvent& e : session.events) {
        const ToastKind kind = toast_kind_of(e.kind);
        push_toast(loop.toasts, std::move(e.text), kind <= TOAST_GOOD ? 3.5f : 5.0f, kind, true);
    }
    session.events.clear();

    if (session.ended && !loop.party_end_shown) {
        loop.party_end_shown = true;
        const std::string& st = session.status;
        bool quiet = st.empty() || st.rfind("The host closed", 0) == 0 ||
                     st.find("isn't allowed") != std::string::npos || st.find("removed") != std::string::npos;
        if (!quiet) push_toast(loop.toasts, st, 5.0f, TOAST_ERROR, true);
    }
    if (session.joined) {
        loop.world->run_seed = session.token;  // every member generates the same depths
    } else {
        loop.voice_chat.reset();
    }
    run_voice_chat_step(loop);
    if (loop.screen.id != Screen::Pause && !loop.harness.show_code) loop.show_code = false;
    run_party_rules(loop);  // the lobby-code file, following the host
    if (loop.harness.active) face_first_party_member(*loop.world, loop.harness.near_party);
}

void run_update_notice(LoopState& loop) {
    if (!loop.update_check) return;
    loop.update_recheck -= loop.clock_dt;
    if (loop.update_recheck <= 0) {
        loop.update_recheck = 600.0f;
        refresh_update_check(loop.update_check);
    }
    UpdateState state = poll_update_check(loop.update_check);
    if (state.phase != UPDATE_AVAILABLE || loop.announced_update == state.text) return;
    if (loop.screen.id != Screen::Title)
        push_toast(loop.toasts, "Update v" + state.text + " is out: install it from the title screen", 3.5f,
                   TOAST_GOOD);
    loop.announced_update = state.text;
}

}  // namespace

void play_effect(LoopState& loop, uint8_t id, float volume) { play_sfx(loop.audio, id, volume); }

SceneLook scene_look(const LoopState& loop) {
    SceneLook look;
    look.style = loop.ui.style;
    look.scene_scale = loop.ui.scene_scale;
    look.camera = loop.camera;
    look.lean = !loop.harness.full_draw;
    look.regular_font = loop.ui.regular.value_or(default_font());
    look.bold_font = loop.ui.bold.value_or(default_font());
    return look;
}

void replace_world(LoopState& loop, std::unique_ptr<WorldState> world) {
    loop.world = std::move(world);
    forget_world_geometry(loop.render_caches);
}

void run_frame(LoopState& loop) {
    bool harness = loop.harness.active;
    begin_ui_frame(loop.ui);

    // A. Frame start. The saves of a place entered last frame, whose loading
    // picture is on the screen now.
    write_entry_saves(loop);
    if (window_close_requested()) {
        loop.quit = true;
        return;
    }
    loop.raw_dt = frame_time();
    loop.dt = frame_step(loop.raw_dt, loop.fixed_step);
    loop.clock_dt = clock_step(loop.raw_dt, loop.fixed_step);
    // A place's loading frames hold the game clock and the frame count (the
    // world does not run); the services (party, music, toasts) go on with dt.
    const bool loading = place_is_loading(loop);
    if (!loading) {
        loop.game_clock += loop.dt;
        loop.frame_count += 1;
    }
    loop.fade = std::max(loop.fade - 1.5f * loop.dt, 0.0f);
    loop.place_loading_shown = false;
    loop.banner_was_drawn = std::exchange(loop.banner_drawn, false);
    loop.ui.clicked = is_mouse_pressed(MOUSE_LEFT);
    loop.screen_w = float(screen_width());
    loop.screen_h = float(screen_height());

    if (is_key_pressed(FULLSCREEN_KEY)) {
        loop.fullscreen = !loop.fullscreen;
        set_fullscreen(loop.fullscreen);
        loop.settings.fullscreen = loop.fullscreen;
        save_changed_settings(loop);  // a failed write is told in a toast; play goes on
    }

    WorldState& world = *loop.world;  // the screen may replace the world: not used after it runs
    loop.play_capture = loop.screen.id == Screen::Playing && !harness;
    bool grab = loop.play_capture && !(world.player.book_open && is_key_down(FREE_CURSOR_KEY));

    loop.voice_spell = NO_SPELL;
    if (loop.settings.voice_cast && !harness) {
        if (!loop.voice_casting) loop.voice_casting = start_voice_casting();
        const KeyBinding& incant = loop.settings.bindings[ACTION_INCANT];
        bool incant_pressed = is_binding_pressed(incant);
        bool may_listen = loop.play_capture && !world.player.dead && !world.village.build_mode &&
                          !is_key_pressed(KEY_ESCAPE) && (world.player.book_open || is_binding_down(incant)) &&
                          is_window_foreground();
        loop.voice_spell = poll_voice_casting(*loop.voice_casting, may_listen, incant_pressed, world.player.book_open);
    } else {
        loop.voice_casting.reset();  // stops the speech child
    }

    if (grab != loop.cursor_grabbed) {
        loop.cursor_grabbed = grab;
        grab_cursor(grab);
        if (grab) hide_cursor();
        else show_cursor();
    }
    loop.camera = camera_settings_of(loop.settings);
    world.player.look_speed = loop.camera.look_speed;
    loop.command = read_player_command(loop.settings.bindings, grab);

    loop.ui.scene_scale = loop.scale_override ? *loop.scale_override
                                              : scene_scale_of(loop.settings.render_quality, loop.software_renderer,
                                                               loop.screen_w, loop.screen_h);
    loop.ui.style = loop.settings.shader_style;

    loop.next_screen = loop.screen;
    float s = ui_scale_for(loop.screen_w, loop.screen_h);
    if (loading) run_place_loading_frame(loop);
    else run_current_screen(loop, s);
    if (loop.quit) return;

    // C. The tail, whatever the screen.
    ScreenState old = loop.screen;
    if (loop.next_screen.id != old.id) {
        if (loop.next_screen.id == Screen::Title) check_saved_run(loop);
        // The boon list starts at its top, except when coming back from the settings.
        if (loop.next_screen.id == Screen::Pause && old.id != Screen::SettingsMenu) loop.pause_scroll = 0;
        if (old.id == Screen::Pause) loop.pause_save_problem.clear();
    }
    switch_screen(loop.screen, loop.next_screen);
    // A screen that has just entered a place not ready (the title's Enter and
    // "Continue descent", the party's start) shows its loading picture in
    // this frame already, not the fade's black.
    if (!loop.place_loading_shown && place_is_loading(loop)) draw_place_loading_frame(loop);

    // The fade from black is the scene's; the notices are not: they are
    // drawn over it at full strength, readable on a place's first frames.
    if (!loop.place_loading_shown) draw_fade(loop);
    if (loop.announcement) draw_announcement(loop, s);
    run_update_notice(loop);
    // Saves that failed in this frame or at its start, each told in a toast.
    show_unsaved_notices(loop);
    expire_toasts(loop.toasts);
    draw_mic_pill(loop, s);
    draw_reconnect_pill(loop, s);
    draw_toasts(loop, s);  // last: where the rest of the frame left room

    collect_sound_events(loop.world->sounds, loop.sound_scratch);
    for (const auto& [id, volume] : loop.sound_scratch) play_effect(loop, id, volume);

    if (loop.settings.song > 0) loop.audio.music_track = loop.settings.song - 1;
    update_audio(loop.audio, loop.dt);

    run_party_step(loop);
    if (harness) run_harness_frame_end(loop);
    // Without a loading picture to show first, an entry's saves are written
    // with its frame.
    if (!loop.place_loading_shown) write_entry_saves(loop);
}
