// The sound system's own error lines. On Linux SDL opens the sound device
// through ALSA, whose library prints every failed step of a failed open on
// standard error (about ten lines on a machine with no sound card) before
// SDL gives its reason, which the game prints once ("sound: no sound
// device (...)"). Used by the sound output and the voice audio before they
// start SDL's audio.
#pragma once

// Sends ALSA's error lines nowhere, for the rest of the process. Nothing
// where ALSA is not there (another system, or no library installed).
void quiet_sound_system_errors();
