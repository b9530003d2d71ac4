// The sound system's own error lines. On Linux SDL opens the sound device
// through ALSA, whose library prints every failed step of a failed open on
// standard error (about ten lines on a machine with no sound card) before
// SDL gives its reason, which the game prints once ("sound: no sound
// device (...)"). SDL tries PulseAudio first, and libpulse logs on standard
// error what it could not do, such as "Failed to create secure directory
// (.../pulse): Read-only file system" with a read-only home folder. Used by
// the sound output and the voice audio before they start SDL's audio.
#pragma once

// Sends ALSA's error lines nowhere and makes libpulse's log lines details
// (platform/details.h: on standard error only with ORVEK_VERBOSE), for the
// rest of the process. Nothing for a library that is not there (another
// system, or no library installed).
void quiet_sound_system_errors();
