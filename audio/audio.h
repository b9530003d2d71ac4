// The loop's sound record and the calls the game makes on it: loading the
// effects at start-up, playing an effect once, and the per-frame music step.
//
// Game and village code never play sounds themselves: they queue a
// SoundEvent, and the game loop plays the queue once a frame with play_sfx.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>
#include "audio/effects.h"
#include "audio/music_tracks.h"
#include "platform/sound_output.h"
#include "platform/worker_thread.h"

// Effect ids and what the game uses them for.
enum SoundEffectId : uint8_t {
    SFX_SWING = 0,        // weapon swing
    SFX_FINISHER = 1,     // finisher swing
    SFX_HIT = 2,          // hit on a creature; soft refusal on the front screens
    SFX_HURT = 3,         // player hurt
    SFX_ROLL = 4,         // roll, slide and jump
    SFX_CAST = 5,         // spell cast
    SFX_SOULS = 6,        // souls or bulbs collected
    SFX_DEATH = 7,        // creature death
    SFX_CHIME = 8,        // boon, prayer, start of play, enrage, boss death...
    SFX_DRINK = 9,        // drink, healing and eating
    SFX_DESCENT = 10,
    SFX_HORN = 11,        // enrage, first sight, boss warnings
    SFX_ARROW = 12,       // arrow or dash
    SFX_BREAK = 13,       // container breaks
    SFX_BLAST = 14,       // firebomb blast and bolt volleys
    SFX_CLICK = 15,       // menus, build mode, prompts
    SFX_REFUSE = 16,
    SFX_THUD = 17,        // landing, wall impact, slam, demolish...
    SFX_REWARD = 18,      // reliquary, trader, tavern door, purchase
    SFX_PLAYER_DEATH = 19,
    SFX_PORTAL = 20,      // portal, blink and bolt cast
    SFX_BLOCK = 21,       // shield block
    SFX_FOOTSTEP = 22,
};

// The volume each game event passes with its effect (0..1, before the
// settings' levels). Some events pass a computed volume instead.
namespace sfx_volume {
inline constexpr float SWING = 0.5f;          // the player's weapon attacks
inline constexpr float CHOP = 0.9f;           // felling a tree, splitting a boulder
inline constexpr float HIT_PLAYER = 0.8f;     // hits in the player update
inline constexpr float HIT_WORLD = 0.5f;      // hits in the world update
inline constexpr float HIT_LOOP = 0.6f;       // the game loop's soft refusal
inline constexpr float HURT = 0.9f;           // the player takes damage
inline constexpr float CAST = 0.72f;          // casting a spell
inline constexpr float DESCENT = 0.9f;        // taking the descent
inline constexpr float CONTAINER = 0.6f;      // opening a container or urn
inline constexpr float PLAYER_DEATH = 1.0f;   // the player dies
inline constexpr float PORTAL = 0.9f;         // using the portal
inline constexpr float BLOCK = 1.0f;          // a blocked hit
inline constexpr float TIMED_BLOCK = 0.76f;   // a timed block
inline constexpr float RELIQUARY = 0.8f;      // opening a reliquary
inline constexpr float TAVERN = 0.7f;         // entering the tavern
inline constexpr float BOON = 0.7f;           // a boon granted
inline constexpr float MENU_CLICK = 1.0f;     // menu buttons of the game loop
}  // namespace sfx_volume

// A sound loaded into an output; releases it there when the last holder drops it.
class LoadedSoundHandle {
public:
    LoadedSoundHandle(SoundOutput& output, SoundId id) : output_(&output), id_(id) {}
    ~LoadedSoundHandle() { output_->release(id_); }
    LoadedSoundHandle(const LoadedSoundHandle&) = delete;
    LoadedSoundHandle& operator=(const LoadedSoundHandle&) = delete;
    SoundId id() const { return id_; }
    SoundOutput& output() const { return *output_; }

private:
    SoundOutput* output_;
    SoundId id_;
};
using SharedSound = std::shared_ptr<const LoadedSoundHandle>;

// Loads bytes (a WAV file or an Ogg Vorbis stream) into the output.
SharedSound load_shared_sound(SoundOutput& output, std::span<const uint8_t> bytes);

// One entry of the effect list.
struct LoadedSound {
    uint8_t id = 0;     // SoundEffectId
    SharedSound sound;  // the effect in the sound output layer
};

// The bytes of a music track (a WAV file, or an Ogg Vorbis song), made on a
// worker thread. A failure is thrown.
using MusicSource = std::vector<uint8_t> (*)(int track);

// What a music worker hands back; shared between the worker and the loop.
struct MusicResult {
    std::atomic<bool> done{false};  // set last, after bytes and ok
    bool ok = false;                // false: the worker ended abnormally
    std::vector<uint8_t> bytes;
};

// One worker thread making one track. Dropping a worker that has not been
// collected lets it go: it finishes into its own result and is forgotten.
struct MusicWorker {
    int track = 0;
    WorkerThread thread;  // the "music-worker" thread
    std::shared_ptr<MusicResult> result;
};

// Starts a worker making `track` with `source`. When the system refuses a
// thread the result is done at once and failed, as a track that failed to
// render.
std::unique_ptr<MusicWorker> start_music_worker(int track, MusicSource source);

struct AudioState {
    SoundOutput* output = nullptr;      // where sounds go (the device, or a test's fake)
    MusicSource music_source = nullptr; // null: music_track_bytes
    std::vector<LoadedSound> effects;   // 23 entries in id order after loading
    std::array<SharedSound, MUSIC_TRACK_COUNT> music_slots;  // slot i holds track i once loaded
    float master = 0.8f;                // levels 0..1, copied from the settings
    float music = 0.7f;
    float sfx = 0.8f;
    bool muted = false;                 // effects and music play silently (harness runs)
    bool render_unheard = false;        // render wanted tracks even for an output nobody hears (the music run)
    uint64_t music_track = 21;          // the wanted track, written by the screens every frame
    uint64_t current_track = 21;        // the track the music fades towards
    uint64_t rendering_track = 0;       // the worker's track, while a worker exists
    std::unique_ptr<MusicWorker> music_worker;          // at most one on-demand render
    std::array<float, MUSIC_TRACK_COUNT> fades{};      // per-track fade level 0..1
    std::array<uint8_t, MUSIC_TRACK_COUNT> failed{};   // 1: an on-demand render failed; not tried again
};

// The bytes of track 0..22: a 16-bit stereo WAV of a rendered track (0..20)
// or a copy of an embedded song (21, 22). Throws for any other number.
std::vector<uint8_t> music_track_bytes(int track);

// The embedded songs, Ogg Vorbis streams made at build time.
std::span<const uint8_t> embedded_song(int track);  // 21 or 22; empty otherwise

// The start-up loader, stepped once a frame until it is done: the first
// step synthesises and loads the 23 effects and starts one worker for each of
// tracks 0..8; later steps wait for them (the shell draws a loading frame
// meanwhile); the last loads them and the first song and starts every loaded
// track playing looped at volume 0.
struct SoundLoader {
    float master = 0.8f, music = 0.7f, sfx = 0.8f;
    double start_time = 0;  // shell seconds when loading began
    int steps_done = 0;
    float progress = 0;     // 0..1, tracks finished so far
    SoundOutput* output = nullptr;      // where the sounds go; null: the sound device
    MusicSource music_source = nullptr; // null: music_track_bytes
    AudioState audio;                   // being built
    std::vector<std::unique_ptr<MusicWorker>> workers;  // tracks 0..8 while they render
};

inline constexpr int START_UP_TRACKS = 9;  // tracks 0..8 render while loading

SoundLoader start_sound_loader(double start_time, float master, float music, float sfx,
                               SoundOutput* output = nullptr, MusicSource source = nullptr);
// One step of loading. True when done; `audio` then holds the record.
bool step_sound_loader(SoundLoader& loader, AudioState& audio);

// The music step, once a frame: collects a finished worker and loads its
// track looped at volume 0; follows the wanted track, starting a worker for
// it when it is missing, not failed and music is audible; moves every fade
// level towards the current track by at most 0.7 * dt and sends each loaded
// track its volume. A wanted track out of range is ignored.
void update_audio(AudioState& audio, float dt);

// The volume play_sfx plays at for volume x: x * master * sfx * 1.2 with
// master taken as 0 while muted, clamped to 1; 0 when nothing should play
// (0.001 or below, or not a number).
float effect_volume(const AudioState& audio, float x);

// Plays the first loaded effect with this id once, not looped, at
// effect_volume(x); nothing when that is 0 or no effect has the id.
void play_sfx(AudioState& audio, uint8_t id, float x);
