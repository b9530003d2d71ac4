#include "voice/voice_casting.h"

VoiceCastingState start_voice_casting() {
    VoiceCastingState state;
    state.status = "Voice casting is not available on this system.";
    return state;
}

uint8_t poll_voice_casting(VoiceCastingState& state, bool may_listen, bool, bool) {
    state.listening = false;
    (void)may_listen;
    return NO_SPELL;
}
