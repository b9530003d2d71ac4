// Voice casting: a speech recogniser child that hears spell names.
//
// Not built yet: starting it reports that voice casting is unavailable and it
// never hears a spell.
#pragma once
#include <cstdint>
#include <string>

constexpr uint8_t NO_SPELL = 255;

struct VoiceCastingState {
    std::string status;        // empty when idle; "Starting..." while the recogniser starts
    uint64_t session = 0;      // listening session counter
    bool listening = false;
};

VoiceCastingState start_voice_casting();
// The spell 0..11 recognised this frame, or NO_SPELL.
uint8_t poll_voice_casting(VoiceCastingState& state, bool may_listen, bool key_pressed, bool continuous);
