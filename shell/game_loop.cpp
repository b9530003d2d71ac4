/*
 * Takes the game from its first poll to its exit as a state machine: a call of run_game_loop does
 * the work of the current phase and returns true to be polled again. LoopState is made in the
 * first poll, filled while loading frames are drawn, completed by finish_start_up, then handed to
 * run_frame once a poll. Endings pass through finish_loop, which destroys LoopState, so what must
 * outlast it, such as the exit code, sits in GameLoop. Loaders gather notices about save files in
 * GameLoop too, and finish_start_up turns them into toasts.
 */
#include "shell/game_loop.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/present_choice.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "shell/loop_state.h"
#include "shell/menu_backdrop.h"
#include "shell/run_file.h"
#include "shell/window_setup.h"
#include "village/village_services.h"

// Defined here and not in the header, where LoopState is only declared: the unique_ptr needs the
// complete type to delete it.
GameLoop::GameLoop() = default;
GameLoop::~GameLoop() = default;

namespace {

int64_t unix_seconds() { return int64_t(wall_clock_seconds()); }
uint64_t unix_milliseconds() { return wall_clock_milliseconds(); }

// Ends the game: releases the loop's state in order, then stops the presence
// thread, waiting at most half a second for it.
void finish_loop(GameLoop& g) {
    if (LoopState* loop = g.state.get()) {
        // Comes before the releases below, so the saves are written from a state that is still
        // whole.
        write_entry_saves(*loop);
        loop->party_name.clear();
        loop->update_check.reset();
        loop->toasts.clear();
        loop->announcement.reset();
        loop->muted_names.clear();
        loop->reported_names.clear();
        loop->voice_chat.reset();
        loop->net_session.reset();  // closes the socket; the others drop us by time-out
        loop->world.reset();
        loop->render_caches = RenderCaches{};  // GPU resources, while the context lives
        loop->audio = AudioState{};
        loop->voice_casting.reset();
        release_ui_fonts(loop->ui);
        if (loop->presence) stop_presence(*loop->presence, 0.5);
        // Copied out before the reset below destroys the LoopState that holds it.
        g.exit_code = loop->exit_code;
    }
    g.state.reset();
    g.phase = LoopPhase::Finished;
}

// Start-up after the sound loader: everything up to the first frame.
void finish_start_up(LoopState& loop, SaveNotices& notices) {
    const HarnessSwitches& h = loop.harness;
    bool harness = h.active;
    // The music run also belongs to the harness but branches off before this function, so it keeps
    // the audio values start_music_run gives it.
    if (harness) loop.audio.muted = true;

    loop.menu_motes = make_menu_motes();
    loop.backdrop_rng = BACKDROP_RNG_SEED;
    loop.bench = harness && h.bench;
    loop.bench_samples.clear();
    if (harness) loop.scale_override = h.scale_override;
    loop.software_renderer = is_software_rasteriser(renderer_name());

    // Outside the harness the clock is empty: the seed comes from the time in milliseconds and no
    // fixed step is set. The benchmark and the zoo scene bring a seed and a step of their own;
    // other harness runs take the seed from the switches.
    const HarnessClock clock = harness_clock(h);
    loop.world_seed = clock.world_seed.value_or(unix_milliseconds());
    loop.fixed_step = clock.frame_step;
    replace_world(loop, std::make_unique<WorldState>(new_game_state(loop.world_seed)));

    // For a harness run the title is only a placeholder, since setup_harness_scene picks the real
    // screen at the end.
    loop.screen = ScreenState{harness ? Screen::Title : Screen::Intro, 0, {}};
    loop.next_screen = loop.screen;
    loop.run_exists = can_continue_run(notices);
    // Carries on from the time the loading picture reached, with the same 1.4 s cap, so the title
    // backdrop does not jump: 0.9 s of loading starts the clock at 0.9, 5 s at 1.4. Harness runs
    // start at 0 because run_harness_frame_end measures wait_time on this clock.
    loop.game_clock = harness ? 0.0f : float(std::min(time_since_start() - loop.start_time, 1.4));
    loop.fullscreen = decide_fullscreen(loop.settings.fullscreen, harness, env_is_set("ORVEK_FS"));

    loop.settings_return = ScreenState{Screen::Title, 0, {}};
    loop.settings_screen.rebinding.reset();
    loop.cursor_grabbed = false;
    loop.new_best = false;
    loop.frame_count = 0;
    loop.fade = 1.0f;
    loop.net_session.reset();
    loop.voice_chat.reset();
    loop.muted_path = build_save_file_path("mp_muted.txt");
    loop.muted_names = load_muted_names(&notices);
    loop.reported_names.clear();
    loop.announcement.reset();
    loop.toasts.clear();
    loop.update_recheck = 600.0f;
    loop.announced_update.reset();
    loop.transition_backdrop = ScreenState{harness && h.test_name == "admin" ? Screen::Playing : Screen::Title, 0, {}};

    // Sample toasts, one each of info, good, warning and error. They must follow the clear above.
    if (h.toasts) {
        push_toast(loop.toasts, "Friend left the party", 3.5f, TOAST_INFO);
        push_toast(loop.toasts, "Report sent to the moderators. Thank you.", 3.5f, TOAST_GOOD);
        push_toast(loop.toasts, "Connection lost. Reconnecting\u2026", 5.0f, TOAST_WARNING);
        push_toast(loop.toasts, "Can't reach the multiplayer server.", 5.0f, TOAST_ERROR);
    }
    loop.party_end_shown = false;
    loop.mic_open = h.mic_open;
    loop.party_panel = h.party_panel;
    loop.credits_return = ScreenState{Screen::Title, 0, {}};

    // The version check runs only outside the harness (or when a test asks for it).
    if (!harness || h.update_test) {
        // Leftovers of an earlier update sit beside the executable.
        if (auto exe = executable_path()) {
            remove_file(update_sibling_path(*exe, "old"));
            remove_file(update_sibling_path(*exe, "update"));
        }
        // The port keeps its default unless a harness run gives ORVEK_UPDATEPORT a number from 1
        // to 65535; 0, 70000 or text that does not parse changes nothing.
        UpdateSettings update_settings;
        // Harness runs fetch from a loopback test server on a port of the test's choosing.
        if (harness)
            if (auto port = env_text("ORVEK_UPDATEPORT"))
                if (auto n = parse_u32(*port); n && *n > 0 && *n <= 65535) update_settings.port = uint16_t(*n);
        loop.update_check = make_update_handle(update_settings);
        spawn_update_check(loop.update_check);
    }

    // Hosting on this PC asks the router for a port mapping, and the lookup
    // service (relay.txt) for the public address when no router maps it;
    // never under the harness.
    set_port_map_settings(PortMapSettings{!harness, harness ? std::string() : address_lookup_setting()});
    loop.party_name = load_party_name(&notices);
    loop.show_code = h.show_code;

    // The switch is "local", "host", or else a code to join, with an optional prefix that is
    // stripped.
    if (h.net) {
        NetOpenResult opened;
        if (*h.net == "local") {
            opened = host_on_pc(h.player_name, loop.world_seed);
        } else if (*h.net == "host") {
            opened = host_online_lobby(h.player_name, loop.world_seed);
        } else {
            std::string_view rest = strip_join_prefix(*h.net);
            // A code starting with "@" names a file that holds the code: "@code.txt" reads
            // code.txt. If the file can't be read, the code is empty and joining is still tried
            // with it.
            std::string code(rest);
            if (!rest.empty() && rest[0] == '@')
                code = read_file(std::string(rest.substr(1)), SAVE_FILE_READ_LIMIT).value_or("");
            opened = join_by_code(h.player_name, code);
        }
        if (opened.session) loop.net_session = std::move(opened.session);  // an error shows nothing
    }

    loop.wait_time = h.wait_time;
    loop.party_test = harness && h.test_name == "party";
    // Counts only within the party scene; run_harness_frame_end then takes the picture without
    // waiting for a cast pose.
    loop.party_cast_test = loop.party_test && h.party_cast;
    // Starting values for hold_party_shot. An unset party_view_wait_from means that it is still
    // waiting for the first sight of a cast pose.
    loop.party_sight_wait = 0;
    loop.party_view_wait_from.reset();
    loop.party_pose_seen = false;

    // Save files kept aside during start-up, each named in a toast of its own.
    for (std::string& notice : notices) push_toast(loop.toasts, std::move(notice), 6.0f, TOAST_WARNING);
    // The list belongs to GameLoop and outlives this call, so the moved-from strings are dropped.
    notices.clear();

    // Must stay last: it replaces the screen and alters the world made above, and a staged run
    // sets new_best, which is cleared earlier in this function.
    if (harness) setup_harness_scene(loop);
}

// The music run: waits up to 20 s for one track to become current and
// audible, then writes "ready={} song={}" to music.txt in the out folder.
constexpr double MUSIC_RUN_SECONDS = 20.0;

void start_music_run(GameLoop& g, LoopState& loop) {
    // Silence comes from the master volume and not from muting, while the music volume stays full.
    loop.audio.master = 0.0f;
    loop.audio.music = 1.0f;
    loop.audio.muted = false;
    loop.audio.render_unheard = true;  // the run checks rendering, heard or not
    // Songs count from 1 and tracks from 0, so song 5 is track 4. Song 0 names no single track and
    // makes the run wait for track 20.
    g.music_run_track = loop.settings.song == 0 ? 20 : loop.settings.song - 1;
    loop.audio.music_track = g.music_run_track;
    g.music_deadline = time_since_start() + MUSIC_RUN_SECONDS;
}

// One frame of the music run; false when it has finished.
bool step_music_run(GameLoop& g, LoopState& loop) {
    const uint64_t track = g.music_run_track;
    bool ready = false, done = false;
    // The range test must stand before the lookup in failed, which a track beyond the table would
    // overrun. Passing the deadline or a failed track ends the run with ready still false.
    if (time_since_start() >= g.music_deadline || track >= MUSIC_TRACK_COUNT || loop.audio.failed[track]) {
        done = true;
    } else {
        // The audio advances by a fixed 1/60 s a poll, whatever the real frame time, while the
        // deadline runs on real time.
        update_audio(loop.audio, 1.0f / 60.0f);
        ready = loop.audio.current_track == track && loop.audio.fades[track] > 0.0f;
        done = ready;
    }
    if (!done) {
        draw_sound_loading_frame(loop.ui, time_since_start() - loop.start_time);
        return true;
    }
    // A run that gave up still writes its line, with ready=false, and keeps the exit code; only a
    // failed write sets it to 1. The song is the number from the settings, not the track index.
    std::string line = std::string("ready=") + (ready ? "true" : "false") + " song=" + std::to_string(loop.settings.song);
    // Here shot_path is a folder, unlike in run_harness_frame_end, which adds ".txt" to it.
    std::string path = join_path(loop.shot_path, "music.txt");
    if (!write_file_replacing(path, line)) {
        std::fprintf(stderr, "music: could not write %s\n", path.c_str());
        loop.exit_code = 1;
    }
    return false;
}

}  // namespace

// The frame drawn while the start-up music renders.
void draw_sound_loading_frame(const UiFonts& ui, double since_start) {
    const float w = float(screen_width()), h = float(screen_height());
    clear_background(Color{7, 6, 12, 255});
    draw_title_backdrop(ui, float(std::min(since_start, 1.4)));
    // The tighter side sets the scale: 1280x720 gives min(1, 1.22) = 1, and 1050x1440 gives min(2,
    // 1) = 1.
    float k = std::min(h / 720.0f, w / 1050.0f);
    if (std::isnan(w / 1050.0f)) k = h / 720.0f;
    const float size = 18.0f * k;
    const char* line = "Kindling the dark";
    const float x = w / 2 - measure_ui_text(ui, line, size, false) / 2, y = 0.78f * h;
    // The shadow is offset by 6% of the text size but at least one pixel: size 18 gives 1.08, size
    // 12 gives 1 instead of 0.72. It is drawn first so that the text covers it.
    const float o = std::max(0.06f * size, 1.0f);
    draw_ui_text(ui, line, x + o, y + o, size, UiColor{0, 0, 0, 0.8f}, false);
    draw_ui_text(ui, line, x, y, size, UiColor{181 / 255.0f, 150 / 255.0f, 120 / 255.0f, 1}, false);
}

// Needs only the UI fonts, so it can be drawn before the settings and sounds are loaded.
void draw_loading_frame(const UiFonts& ui) {
    float w = float(screen_width()), h = float(screen_height());
    float s = ui_scale_for(w, h);
    clear_background(Color{7, 6, 10, 255});
    draw_outlined_text(ui, "ORVEK VORNE", w / 2, h / 2, 64 * s, UiColor{0.925f, 0.863f, 0.745f, 1},
                       UiColor{1.0f, 0.51f, 0.196f, 1});
    const char* line = "kindling the dark...";
    float size = 22 * s;
    float x = w / 2 - measure_ui_text(ui, line, size, false) / 2;
    float d = std::max(1.0f, 0.06f * size);
    draw_ui_text(ui, line, x + d, h / 2 + 50 * s + d, size, UiColor{0, 0, 0, 0.8f}, false);
    draw_ui_text(ui, line, x, h / 2 + 50 * s, size, UiColor{0.627f, 0.588f, 0.510f, 1}, false);
}

// A case that returns true asks for another poll; one that breaks out of the switch ends the game
// through finish_loop at the bottom.
bool run_game_loop(GameLoop& g) {
    // There is no state before the first poll, nor after finish_loop.
    if (g.state) begin_ui_frame(g.state->ui);  // each poll is a frame (run_frame starts one too)
    switch (g.phase) {
        case LoopPhase::Start: {
            g.state = std::make_unique<LoopState>();
            LoopState& loop = *g.state;
            install_village_services();  // the player's update calls the village through it
            loop.harness = read_harness_switches();
            if (loop.harness.active) loop.test_name = loop.harness.test_name;
            loop.shot_path = loop.harness.shot_path;
            if (!loop.harness.active) {
                loop.presence_start = unix_seconds();  // the thread starts once the settings allow it
            } else if (is_headless_self_test(loop.harness.test_name)) {
                // Runs before fonts are built or a frame is drawn; finish_loop hands its result on
                // as the exit code.
                loop.exit_code = run_self_test(loop.harness.test_name, loop.shot_path);
                finish_loop(g);
                return false;
            }
            loop.ui = build_ui_fonts();
            if (window_close_requested()) break;
            draw_loading_frame(loop.ui);
            g.phase = LoopPhase::SecondLoadingFrame;
            return true;
        }
        case LoopPhase::SecondLoadingFrame:
            if (window_close_requested()) break;
            draw_loading_frame(g.state->ui);
            g.phase = LoopPhase::LoadingSounds;
            {
                LoopState& loop = *g.state;
                // Writes killed before their rename leave temporary files behind.
                remove_leftover_save_temp_files();
                loop.lifetime = load_lifetime_record(&g.save_notices);
                loop.settings = load_settings(&g.save_notices);
                // A harness run leaves presence_start unset in the first phase, so it doesn't
                // start the presence thread even if the settings allow it.
                if (loop.presence_start != 0 && loop.settings.discord_presence)
                    loop.presence = start_presence(loop.presence_start);
                if (loop.harness.active && loop.harness.voice_mode) loop.settings.voice_chat = VoiceChatMode(*loop.harness.voice_mode);
                // The harness's voice mode is no change of the player's.
                loop.settings_written = loop.settings_tried = loop.settings;
                loop.voice_casting.reset();
                // Zero point for the loading picture's animation and for the game clock's first
                // value.
                loop.start_time = time_since_start();
                g.loader = start_sound_loader(loop.start_time, loop.settings.master, loop.settings.music,
                                              loop.settings.sfx);
            }
            return true;
        case LoopPhase::LoadingSounds: {
            if (window_close_requested()) break;
            LoopState& loop = *g.state;
            // Until the loader reports that it is done, each poll takes one step and redraws the
            // loading picture.
            if (!step_sound_loader(g.loader, loop.audio)) {
                draw_sound_loading_frame(loop.ui, time_since_start() - loop.start_time);
                return true;
            }
            // Branches off before finish_start_up, so a music run makes no world, update check or
            // net session.
            if (loop.harness.active && loop.harness.test_name == "music") {
                start_music_run(g, loop);
                g.phase = LoopPhase::MusicRun;
                return true;
            }
            finish_start_up(loop, g.save_notices);
            g.phase = LoopPhase::Running;
            // The first game frame runs in the same poll as the end of start-up, and may already
            // ask to quit.
            run_frame(loop);
            if (loop.quit) break;
            return true;
        }
        // This phase ends only through loop.quit; in harness runs run_harness_frame_end sets it
        // once the result files have been dealt with.
        case LoopPhase::Running: {
            LoopState& loop = *g.state;
            run_frame(loop);
            if (loop.quit) break;
            return true;
        }
        case LoopPhase::MusicRun: {
            if (window_close_requested()) break;
            if (step_music_run(g, *g.state)) return true;
            break;
        }
        // Further polls after the end do nothing and keep returning false.
        case LoopPhase::Finished:
            return false;
    }
    finish_loop(g);
    return false;
}
