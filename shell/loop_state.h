// The game loop's one record of all state. Owned by the loop, touched only on
// the window's thread; worker threads get shared handles, never the record.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "audio/audio.h"
#include "game/camera_settings.h"
#include "game/player_command.h"
#include "game/world.h"
#include "net/net_session.h"
#include "presence/presence.h"
#include "render/render_frame.h"
#include "shell/bot_run.h"
#include "shell/film.h"
#include "shell/harness_switches.h"
#include "shell/menu_motes.h"
#include "shell/multiplayer_menu.h"
#include "shell/party_panel.h"
#include "shell/save_files.h"
#include "shell/screen.h"
#include "shell/settings.h"
#include "shell/settings_screen.h"
#include "shell/ui.h"
#include "update/update.h"
#include "voice/voice_casting.h"
#include "voice/voice_chat.h"  // VoiceChatState: the threads and mixer of a joined party

// A server announcement being shown.
struct ShownAnnouncement {
    std::string title;
    std::string body;
    float total = 0;  // seconds
    float left = 0;   // seconds on the clock, counting down once it is on the screen
    bool drawn = false;  // drawn in an earlier frame, not a place's loading frame: its time runs
};

struct LoopState {
    Settings settings;
    // What settings.txt holds as far as the game knows: the settings read at
    // start (before any change of the player's), then each one written. A
    // change whose write failed differs from it until a later write works.
    Settings settings_written;
    // The settings last given to settings.txt, whether the write worked or
    // not (at start, those read): a change is a difference from them, and is
    // written once (save_changed_settings).
    Settings settings_tried;
    SettingsScreenState settings_screen;        // the state of each built screen that keeps any
    std::optional<PresenceHandle> presence;
    int64_t presence_start = 0;                 // game start for the presence, unix seconds; 0: never (harness)
    AudioState audio;
    std::vector<MenuMote> menu_motes;
    uint64_t backdrop_rng = BACKDROP_RNG_SEED;
    ScreenState screen{Screen::Intro, 0, {}};
    ScreenState settings_return{Screen::Title, 0, {}};
    std::string muted_path;
    ScreenState transition_backdrop{Screen::Title, 0, {}};
    ScreenState credits_return{Screen::Title, 0, {}};
    ScreenState next_screen{Screen::Intro, 0, {}};
    UiFonts ui;
    LifetimeRecord lifetime;
    std::set<std::string> muted_names;
    std::set<std::string> reported_names;
    std::string party_name;                     // the name last used in a party (mp_name.txt)
    std::vector<PartyPanelRow> party_rows;          // the party panel's rows, rebuilt each frame
    std::vector<ScreenBox> panel_boxes;         // the playing screen's panels this frame (list_panel_boxes)
    MultiplayerMenuState mp;                    // the multiplayer menu's code, message and focus
    std::optional<std::string> test_name;       // ORVEK_TEST
    std::string shot_path = "shot.png";         // ORVEK_OUT
    std::optional<VoiceCastingState> voice_casting;
    double start_time = 0;                      // shell seconds after the loading frames
    std::vector<float> bench_samples;           // raw frame times, seconds
    std::optional<float> scale_override;        // 3D resolution scale fixed by the harness
    bool software_renderer = false;             // the GL renderer is a software rasteriser (Auto's scale)
    uint64_t world_seed = 0;
    std::unique_ptr<WorldState> world;          // large: kept on the heap
    RenderCaches render_caches;                 // the renderer's, kept when the world is replaced
    CameraSettings camera;                      // from the settings, every frame
    PlayerCommand command;                      // from the bindings and the mouse, every frame
    std::optional<NetSession> net_session;
    std::optional<VoiceChatState> voice_chat;
    std::optional<ShownAnnouncement> announcement;
    std::vector<Toast> toasts;
    std::optional<std::string> announced_update;
    UpdateHandle update_check;                  // empty when no check was started
    std::vector<std::pair<uint8_t, float>> sound_scratch;  // (effect id, volume), reused each frame
    float game_clock = 0;                       // seconds of game time since start-up
    uint32_t frame_count = 0;
    std::string screen_text;                    // a run screen's line being built, reused each frame
    uint64_t pause_scroll = 0;                  // first boon row shown by the pause menu
    // Why the pause menu's last save could not write everything, shown there
    // until the menu is left; empty when it saved.
    std::string pause_save_problem;
    float fade = 1.0f;                          // fade-from-black opacity 0..1
    bool place_loading_shown = false;           // this frame shows a place's loading picture, not the fade
    // Saves of a place just entered (profile.txt, run.txt), written once the
    // frame that enters it, which shows the place's loading picture, is on
    // the screen: a crash-safe write can take seconds on a slow disk.
    bool profile_save_due = false;
    bool run_save_due = false;
    float update_recheck = 600.0f;              // seconds to the next update re-check
    float wait_time = 2.2f;                     // harness: seconds before the timed exit
    float raw_dt = 0, dt = 0;                   // seconds
    float clock_dt = 0;                         // seconds on the clock since the last frame, uncapped (clock_step)
    // The arrival banner's time runs on the clock from the frame after it
    // first showed, as a notice's does: not through a place's loading
    // frames, nor for the last one's time.
    bool banner_drawn = false;                  // this frame's playing view showed the banner
    bool banner_was_drawn = false;              // the last frame's did: this frame counts it down
    std::optional<float> fixed_step;            // harness: every frame's dt, seconds (see harness_clock)
    float screen_w = 0, screen_h = 0;           // logical pixels
    bool bench = false;
    bool run_exists = false;
    bool fullscreen = false;
    bool cursor_grabbed = false;
    bool new_best = false;
    bool party_end_shown = false;
    bool mic_open = false;
    bool party_panel = false;
    bool show_code = false;
    bool party_test = false;
    bool party_cast_test = false;
    float party_sight_wait = 0;                 // harness: real seconds the party picture has waited, this phase
    std::optional<float> party_view_wait_from;  // harness: game clock when that wait ended
    bool party_pose_seen = false;               // harness: it ended on a member in its cast pose
    bool play_capture = false;
    uint64_t bestiary_index = 11;               // the bestiary's entry 0..11
    float bestiary_clock = 0;                   // seconds on the bestiary's current entry
    bool book_test = false;                     // the bestiary shows the open spell book
    std::optional<FilmRun> film;                // harness: the film being made (ORVEK_TEST=film)

    HarnessSwitches harness;                    // every ORVEK_ switch, read once
    std::optional<BotRun> bot;                  // the "bot" run while it plays
    uint8_t voice_spell = NO_SPELL;             // spell heard by voice casting this frame
    bool quit = false;                          // the loop ends after this frame
    int exit_code = 0;                          // the process's exit status
};
