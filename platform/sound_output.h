// The sound output layer: sounds loaded from WAV or Ogg Vorbis bytes held in
// memory, played once or looped at a volume, with the volume of a playing
// sound changed later. Mixing runs on the layer's own output thread; every
// call here is made from the game loop's thread. One backend file
// (sound_output_sdl.cpp, SDL_mixer) implements the device; tests hand the
// audio code a recording fake of the same interface instead.
#pragma once
#include <cstddef>
#include <cstdint>

// A loaded sound in an output; 0 is "nothing loaded".
using SoundId = uint32_t;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Decodes a RIFF/WAVE file or an Ogg Vorbis stream. Bytes that cannot be
    // decoded give 0, which the other calls accept and ignore.
    virtual SoundId load(const uint8_t* bytes, size_t size) = 0;
    // Starts a new playing instance at volume 0..1 and returns at once.
    virtual void play(SoundId sound, float volume, bool looped) = 0;
    // Changes the volume of the sound's playing instance (the latest one);
    // false when the request could not reach the output thread.
    virtual bool set_volume(SoundId sound, float volume) = 0;
    // Stops the sound's instances and frees it.
    virtual void release(SoundId sound) = 0;
    // False when nobody can hear this output (no device, SDL's dummy driver):
    // work done only to be heard, like rendering music ahead, can be skipped.
    virtual bool audible() const { return true; }
};

// The sound device, opened on first use (44,100 Hz, 16-bit stereo). With no
// device (a server, SDL_AUDIODRIVER=dummy) the game runs silently: the
// output takes every call and plays nothing, and standard error says so once.
SoundOutput& sound_device();

// Frees every sound still loaded and closes the device; the window shell
// calls it on the way out. A later sound_device() opens it again (handles of
// the closed device then name nothing).
void close_sound_device();
