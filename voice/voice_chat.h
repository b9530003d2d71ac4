// The voice-chat step of the game loop: which captured frames are sent as
// "D V" lines through the party session, the received payloads decoded into
// the mixer, and each speaker's loudness by distance. Runs once per frame on
// the game loop's thread while the party session is joined.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "voice/voice_threads.h"

struct NetSession;
struct WorldState;

// The voice-chat modes as settings.txt numbers them.
enum VoiceMode : uint8_t {
    VOICE_MODE_HOLD = 0,    // send while the talk binding is held
    VOICE_MODE_ALWAYS = 1,  // send while loud enough, and 0.6 s after
    VOICE_MODE_OFF = 2,     // voice chat does not run
    VOICE_MODE_TOGGLE = 3,  // the talk binding opens and closes the microphone
};

constexpr float VOICE_HOLD_SECONDS = 0.6f;        // the open-mic gate stays open this long after a loud frame
constexpr double SPEAKING_SECONDS = 0.25;         // a member is shown speaking this long after a payload
constexpr float PROXIMITY_NEAR = 3.0f;            // world units: full loudness up to here
constexpr float PROXIMITY_FADE = 22.0f;           // world units: silent at NEAR + FADE
constexpr float PROXIMITY_PEAK = 1.6f;            // gain at NEAR and closer, before the volumes
constexpr uint8_t TOGGLE_SOUND = 15;              // effect played when the microphone opens or closes
constexpr float TOGGLE_SOUND_VOLUME = 0.6f;

inline constexpr std::string_view TEXT_NO_MICROPHONE = "No microphone found (check Windows mic access).";
inline constexpr std::string_view TEXT_TALKING = "Talking\u2026";
inline constexpr std::string_view TEXT_NO_SPEAKER = "No sound output found: party voices can't be heard.";
inline constexpr std::string_view TEXT_PANEL_NO_MICROPHONE = "No microphone found: the party can't hear you.";

// Voice chat while it runs: the threads, the mixer they share and the step's own state.
struct VoiceChatState {
    VoiceThreads threads;
    std::array<double, 256> last_heard;   // shell seconds of each member's last valid payload
    int32_t adpcm_index = 0;              // coder step index carried from frame to frame
    float hold = 0;                       // seconds left of the open-mic hold
    bool talking = false;                 // this player is shown talking
    std::vector<VoiceFrame> taken;        // this frame's captured frames (kept for its capacity)
    std::vector<std::string> payloads;    // this frame's payloads to send

    explicit VoiceChatState(const VoiceThreadOptions& options);
    VoiceChatState(VoiceChatState&&) = default;
    VoiceChatState& operator=(VoiceChatState&&) = default;
    ~VoiceChatState();  // stops and joins the threads
};

// What the shell hands the step each frame.
struct VoiceChatInput {
    uint8_t mode = VOICE_MODE_HOLD;
    bool on_playing = false;       // the Playing screen
    bool on_pause = false;         // the Pause screen
    bool bind_held = false;        // the talk binding
    bool bind_pressed = false;     // ...went down this frame
    bool foreground = false;       // the game window has the focus
    bool tone = false;             // ORVEK_VOICETONE: the gate is open whatever the mode
    bool mic_muted = false;
    float mic_sens = 0.5f;         // 0..1
    float voice_vol = 0.8f;        // 0..1
    float master = 0.8f;           // 0..1
    float dt = 0;                  // seconds of this frame
    double now = 0;                // shell seconds at the start of the step
    const std::set<std::string>* muted_names = nullptr;
};

// Whether voice chat must run this frame: the session is joined and not
// ended, the mode is not off, and outside the harness or with ORVEK_VOICETEST.
bool voice_chat_should_run(const NetSession& session, uint8_t mode, bool harness, bool voice_test);

// Starts voice chat (capture then playback thread) when `state` is empty.
void start_voice_chat(std::optional<VoiceChatState>& state, const VoiceThreadOptions& options);
// Stops the threads and forgets everything (no effect when not running).
void stop_voice_chat(std::optional<VoiceChatState>& state);

// One frame: the talk key, the gate, sending, receiving, departed speakers
// and gains. `mic_open` is the toggle mode's state, kept by the caller.
// Returns true when the toggle flipped (the caller plays TOGGLE_SOUND).
// Takes the session's voice packets whole.
bool update_voice_chat(VoiceChatState& state, bool& mic_open, NetSession& session, const WorldState& world,
                       const VoiceChatInput& in);

// Root mean square of the frame, full scale 1.
float frame_loudness(std::span<const int16_t> frame);
// The open-mic gate's threshold for a sensitivity 0..1.
float voice_gate_threshold(float mic_sens);
// A speaker's gain at `distance` world units, before muting and place.
float proximity_gain(float distance, float voice_vol, float master);

// Whether member `id` was heard less than SPEAKING_SECONDS before `now`.
bool member_speaking(const VoiceChatState& state, uint8_t id, double now);

// The line the playing screen shows under the crosshair, or empty: the
// microphone warning while the player tries to talk without one, "Talking…",
// or the sound-output warning while someone speaks unheard.
std::string_view voice_chat_notice(const VoiceChatState& state, bool trying_to_talk, double now);

// Why voice chat runs without one of its devices, for the party panel: the
// microphone first, then the sound output; empty while both work.
std::string_view voice_device_problem(const VoiceChatState& state);
