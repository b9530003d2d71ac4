// The loop's sound record and the calls the game makes on it: loading the
// effects at start-up, playing an effect once, and the per-frame music step.
//
// Synthesis, music and the sound output layer are not built yet: the loader
// finishes at once with no effects loaded, so nothing is heard.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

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
constexpr int SOUND_EFFECT_COUNT = 23;
constexpr int MUSIC_TRACK_COUNT = 23;  // tracks 0..22; 21 and 22 are the embedded songs

struct LoadedEffect {
    uint8_t id = 0;      // SoundEffectId
    uint32_t sound = 0;  // handle in the sound output layer
};

struct AudioState {
    std::vector<LoadedEffect> effects;  // in load order
    float master = 0.8f;                // volumes 0..1, copied from the settings
    float music = 0.7f;
    float sfx = 0.8f;
    bool muted = false;                 // everything plays silently (harness runs)
    uint64_t music_track = 21;          // the wanted track, written by the screens every frame
    uint64_t current_track = 21;        // the track the music has faded to
    std::array<float, MUSIC_TRACK_COUNT> fades{};      // per-track fade level 0..1
    std::array<uint8_t, MUSIC_TRACK_COUNT> failed{};   // 1 when a track could not be made
};

// The start-up loader, stepped once a frame until it is done. `progress` runs
// from 0 to 1 for the loading screen that the shell draws meanwhile.
struct SoundLoader {
    float master = 0.8f, music = 0.7f, sfx = 0.8f;
    double start_time = 0;  // shell seconds when loading began
    int steps_done = 0;
    float progress = 0;
};

SoundLoader start_sound_loader(double start_time, float master, float music, float sfx);
// One step of loading. True when done; `audio` then holds the record.
bool step_sound_loader(SoundLoader& loader, AudioState& audio);

// The music step: crossfades towards the wanted track.
void update_audio(AudioState& audio, float dt);

// Plays the first loaded effect with this id once at min(x * master * sfx * 1.2, 1)
// (master counts as 0 while muted); nothing at 0.001 or below.
void play_sfx(AudioState& audio, uint8_t id, float x);

// The volume play_sfx would use.
float effect_volume(const AudioState& audio, float x);
