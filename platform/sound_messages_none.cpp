// No ALSA on this system: its sound system prints no lines of its own.
#include "platform/sound_messages.h"

void quiet_sound_system_errors() {}
