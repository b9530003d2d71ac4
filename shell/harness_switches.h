// The test harness's environment switches, read once at start-up.
//
// The harness is on when ORVEK_TEST is set; most switches only matter then.
// Bad values fall back to each switch's default.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ORVEK_STAGE, the window checks' own switch: a richer world laid over a
// scene's, for the screenshot checks of the run screens ("run:D", a run part
// way through at depth D, 1 to 99) and of the relic choice ("offers:N", a reliquary
// with N of three known boons). Any other value stages nothing.
enum class HarnessStage : uint8_t { None, Run, Offers };
struct StageSwitch {
    HarnessStage kind = HarnessStage::None;
    uint32_t value = 0;  // the depth (1..99) or the number of offers (0..3)
};
StageSwitch parse_stage_switch(std::string_view text);

// The longest ORVEK_WAIT: an hour of game time.
inline constexpr float MAX_HARNESS_WAIT = 3600.0f;  // seconds

struct HarnessSwitches {
    bool active = false;              // ORVEK_TEST set
    std::string test_name;            // ORVEK_TEST: a scene or self-test name
    std::string shot_path = "shot.png";  // ORVEK_OUT: screenshot; results go to it + ".txt"
    bool bench = false;               // ORVEK_BENCH present (any bytes)
    bool full_draw = false;           // ORVEK_FULLDRAW set: the renderer's frame-cost savings off
    // ORVEK_RENDER_QUALITY 0/1/2 -> 0.65/0.8/1.0; 3 (Auto's number) -> none:
    // the settings' own quality, as a player has it (a new player's is Auto); else 1.0.
    std::optional<float> scale_override = 1.0f;
    float wait_time = 2.2f;           // ORVEK_WAIT: game seconds before the timed exit, at most MAX_HARNESS_WAIT
    std::optional<uint8_t> voice_mode;  // ORVEK_VOICEMODE, at most 3
    bool update_test = false;         // ORVEK_UPDATETEST
    bool toasts = false;              // ORVEK_TOASTS
    bool mic_open = false;            // ORVEK_MICOPEN
    bool party_panel = false;         // ORVEK_PARTY
    bool show_code = false;           // ORVEK_SHOWCODE
    std::optional<std::string> net;   // ORVEK_NET: "local", "host", a code, "join:CODE" or "@file"
    std::string player_name = "Tester";  // ORVEK_NAME
    std::optional<std::string> code_out;  // ORVEK_CODEOUT: file for the lobby code
    bool voice_test = false;          // ORVEK_VOICETEST
    bool voice_tone = false;          // ORVEK_VOICETONE
    bool party_cast = false;          // ORVEK_PARTY_CAST present (any bytes)
    bool near_party = false;          // ORVEK_NEAR
    bool fireworks_debug = false;     // ORVEK_DBG
    StageSwitch stage;                // ORVEK_STAGE
    std::optional<float> preview_time;  // ORVEK_PREVIEW_TIME, seconds, finite and >= 0
    uint32_t preview_mob = 11;        // ORVEK_PREVIEW_MOB, bestiary entry 0..11
    uint32_t book_spread = 0;         // ORVEK_BOOK_SPREAD, spread 0..2
    std::optional<uint8_t> weapon;    // ORVEK_WEAPON, 0..4
    std::optional<float> pitch;       // ORVEK_PITCH, radians
    std::optional<float> yaw;         // ORVEK_YAW, radians added to the yaw
    bool god = false;                 // ORVEK_GOD
    std::string durations;            // ORVEK_DURS, the film's comma list (read by the film run)
    uint32_t zoo = 0;                 // ORVEK_ZOO, creature zoo group
    bool spell_debug = false;         // ORVEK_SPELLDEBUG
    std::optional<uint64_t> world_seed;  // ORVEK_SEED: the start-up world's seed (else the clock's)
};

// Reads every switch from the environment.
HarnessSwitches read_harness_switches();

// The benchmark's result line from its 240 raw frame times (seconds):
// "{w}x{h} scale={:.2} mean_fps={:.1} p95_ms={:.2}\n".
std::string format_bench_line(int width, int height, float scale, const float* samples, int count);
