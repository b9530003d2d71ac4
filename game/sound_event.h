// One sound effect requested by game or village code this frame; the game
// loop plays each id once at the loudest volume asked and empties the queue.
#pragma once
#include <cstdint>

struct SoundEvent {
    uint8_t id = 0;       // sound effect id 0..22
    float volume = 0.0f;  // nominally 0..1
};

// The effect ids as the simulation names them (the audio folder plays them
// under the same numbers).
enum GameSound : uint8_t {
    SOUND_SWING = 0,
    SOUND_FINISHER = 1,
    SOUND_HIT = 2,           // a hit on a creature
    SOUND_HURT = 3,          // the player takes a blow
    SOUND_ROLL = 4,
    SOUND_CAST = 5,
    SOUND_SOULS = 6,
    SOUND_DEATH = 7,         // a creature dies
    SOUND_CHIME = 8,         // boon, Second Wind, prayer...
    SOUND_DRINK = 9,
    SOUND_DESCENT = 10,
    SOUND_HORN = 11,
    SOUND_ARROW = 12,
    SOUND_BREAK = 13,        // a container breaks
    SOUND_BLAST = 14,
    SOUND_CLICK = 15,
    SOUND_REFUSE = 16,
    SOUND_THUD = 17,
    SOUND_REWARD = 18,       // a reliquary opens
    SOUND_PLAYER_DEATH = 19,
    SOUND_PORTAL = 20,
    SOUND_BLOCK = 21,        // a shield block
    SOUND_FOOTSTEP = 22,
};
