// The pieces of one frame of the game loop, shared by its files.
#pragma once
#include <string>
#include "shell/loop_state.h"

// A frame after start-up: time, global keys, the current screen, the common
// tail (screen switch, overlays, sounds, music, party, harness).
void run_frame(LoopState& loop);

// What the renderer takes from the loop this frame: look, scale and camera.
SceneLook scene_look(const LoopState& loop);

// Puts a different world in place (a loaded profile, a new run); the
// renderer keeps its programs and textures and rebuilds the level.
void replace_world(LoopState& loop, std::unique_ptr<WorldState> world);

// Runs the current screen's code for this frame (it may write next_screen).
void run_current_screen(LoopState& loop, float s);

// Writes settings.txt from the loop's settings when the player changed one
// since the last write, worked or not (settings_tried): called where a
// change may have been made, it writes each change once, so a click that
// changed a setting on its press writes nothing more on its release, and a
// failed write is told once. What a failed write leaves unwritten is
// written by the next save that works (save_unsaved_settings). True when
// nothing is left unwritten.
bool save_changed_settings(LoopState& loop);
// Writes settings.txt when the loop's settings differ from what it holds (a
// change whose write failed), tried before or not: with the pause menu's
// saves and a place's entry saves. True when nothing is left unwritten.
bool save_unsaved_settings(LoopState& loop);

// The front screens, each run once per frame with the UI scale s.
void run_intro_screen(LoopState& loop, float s);
void run_title_screen(LoopState& loop, float s);       // the title and its help page
void run_credits_screen(LoopState& loop, float s);
void run_transition_screen(LoopState& loop, float s);
void run_settings_screen(LoopState& loop, float s);
// The screens of an expedition's interruptions and end.
void run_pause_screen(LoopState& loop, float s);
void run_relic_choice_screen(LoopState& loop, float s);
void run_bonfire_screen(LoopState& loop, float s);
void run_run_end_screen(LoopState& loop, float s);  // death and victory
// The ember backdrop of the menus from the loop's motes (moved this frame).
void draw_menu_backdrop(LoopState& loop, bool warm);

// Overlays drawn over every screen.
void draw_announcement(LoopState& loop, float s);
void draw_toasts(LoopState& loop, float s);
void draw_mic_pill(LoopState& loop, float s);
void draw_reconnect_pill(LoopState& loop, float s);
void draw_fade(LoopState& loop);

// Plays an effect through the audio record's volume rule.
void play_effect(LoopState& loop, uint8_t id, float volume);

// The menus' click.
inline void click_sound(LoopState& loop) { play_effect(loop, SFX_CLICK, 1.0f); }

// Switches to screen `id` (page `sub`) at the end of this frame.
inline void go_to(LoopState& loop, Screen id, uint8_t sub = 0) { loop.next_screen = ScreenState{id, sub, {}}; }

// One loading frame: the title and "kindling the dark...".
void draw_loading_frame(const UiFonts& ui);

// Harness: sets up the named scene at the end of start-up; the per-frame
// bench and timed exit; the screenshot.
void setup_harness_scene(LoopState& loop);
// A harness run whose picture must be the same on every run and machine has
// a fixed start-up world and a fixed time step: its picture then depends on
// game time alone, not on the moment of the start (the world seed) nor on
// how long the frames took. The benchmark and the creature zoo have them;
// any other run starts a new world and steps by its frames' time.
struct HarnessClock {
    std::optional<uint64_t> world_seed;
    std::optional<float> frame_step;  // seconds
};
HarnessClock harness_clock(const HarnessSwitches& h);
void run_harness_frame_end(LoopState& loop);
bool save_screenshot(const std::string& path);
// The "party" scene's result: one line a party member, "{name} weapon={}
// hp={}/{} cast={spell or none}".
std::string format_player_status(const std::vector<PartyMember>& party);
// ORVEK_DBG's line at the timed exit: "rockets={} maxy={} hub={} t={}\n", the
// firework particles, their greatest height (not-a-number heights passed
// over; 0 with none), the in-village flag and the game clock.
std::string format_fireworks_line(const WorldState& world, float game_clock);

// Headless self-tests: true when `name` is one; run_self_test writes its
// result and returns the exit status.
bool is_headless_self_test(const std::string& name);
int run_self_test(const std::string& name, const std::string& shot_path);
// The run file written and read back: "roundtrip_ok=true|false" and the text parsed.
std::string run_saveload_selftest();

// The profile: a fresh world from `seed` with the village block of
// profile.txt (or a first profile), saved back.
// The profile's village world; the profile is saved again with the frame's
// end (loop.profile_save_due).
std::unique_ptr<WorldState> load_profile(LoopState& loop, uint64_t seed);
// Writes the saves a place's entry left due (profile.txt, run.txt) of the
// loop's world, with settings.txt when a change is not in it yet
// (save_unsaved_settings), and clears them.
void write_entry_saves(LoopState& loop);
bool save_profile(const WorldState& world);
// A first profile: weapon slot 1 owned and two loaves in the village store.
void give_first_profile(WorldState& world);
// Notices about save files kept aside, shown to the player as warnings.
void show_save_notices(LoopState& loop, SaveNotices& notices);
// The notices of the saves that failed since the last call
// (take_unsaved_notices), shown as warnings that may shorten the folder
// they name, and nothing else, to fit.
void show_unsaved_notices(LoopState& loop);
// The title's "Continue descent" judged again from run.txt (on entering the title).
void check_saved_run(LoopState& loop);
