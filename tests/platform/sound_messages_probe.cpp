// Opens the sound device as the game does, then closes it: a test reads what
// the sound libraries wrote on standard error meanwhile.
#include "platform/sound_output.h"

int main() {
    sound_device();
    close_sound_device();
    return 0;
}
