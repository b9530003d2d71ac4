// One sound effect requested by game or village code this frame; the game
// loop plays each id once at the loudest volume asked and empties the queue.
#pragma once
#include <cstdint>

struct SoundEvent {
    uint8_t id = 0;       // sound effect id 0..22
    float volume = 0.0f;  // nominally 0..1
};
