// The microphone and the speaker for voice: 16 kHz mono signed 16-bit
// samples, queued in both directions so callers never run on the audio
// thread. One backend file (voice_audio_sdl.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int VOICE_SAMPLE_RATE = 16000;  // samples a second, one channel

// An open microphone or speaker; id 0 is none.
struct VoiceDevice {
    uint32_t id = 0;
};

// Opens the default microphone and starts capturing. Empty (id 0) when there
// is no microphone or the sound system cannot start.
VoiceDevice open_microphone();

// Takes up to `max_samples` captured samples, oldest first; returns how many.
size_t read_microphone(VoiceDevice mic, int16_t* samples, size_t max_samples);

// Opens the default output for voice and starts playing what is queued.
VoiceDevice open_speaker();

// Queues samples behind what is still waiting; false when the device is not open.
bool queue_speaker(VoiceDevice speaker, const int16_t* samples, size_t count);

// Samples queued and not yet played.
size_t speaker_queued_samples(VoiceDevice speaker);

// Closes the device (no effect on id 0) and sets the id to 0.
void close_voice_device(VoiceDevice& device);

// Frees what the sound system keeps for the calling thread (its error text
// and other per-thread data). A thread that opened a voice device calls it
// last, after closing the device; threads SDL did not start would leak it.
void release_voice_thread_data();
