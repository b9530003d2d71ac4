// Pieces shared by the track renderers (internal to audio/).
#pragma once
#include <cstdint>
#include "audio/music_tracks.h"
#include "audio/voices.h"

inline constexpr int64_t SCORE_TAIL = 264600;  // samples (6 s) folded back onto the loop start

// MIDI note n as a frequency: 440 * 2^((n - 69) / 12), in 32-bit float.
float midi_frequency(int note);

// Feedback echo: for i from d upwards, buf[i] += gain * buf[i - d].
void apply_echo(MonoBuffer& buf, size_t delay, float gain);

// Adds the tail (samples from `loop` on) onto the start, then cuts to `loop`.
void fold_tail(MonoBuffer& buf, size_t loop);

// Eight steps of the generator applied to a seed.
uint64_t warmed_up(uint64_t seed);

// The index a state gives: (state * 0x2545F4914F6CDD1D) >> 33, no stepping.
inline uint32_t state_index(uint64_t state) { return random_int_of(state); }

StereoBuffer render_score_track(int row);  // tracks 9..20, row = track - 9
int64_t score_loop_samples(int row);
// Loop of chord track i (0..2 for tracks 6..8): 44100 * x * 8 * 4 in 32-bit float, truncated.
int64_t chord_track_loop_samples(int i);
StereoBuffer render_dusk_track();
StereoBuffer render_mire_track();
StereoBuffer render_track8_chords();
StereoBuffer render_waltz_track();
StereoBuffer render_cinder_track();
StereoBuffer render_market_track();
StereoBuffer render_ambient_track();
StereoBuffer render_drowned_track();
StereoBuffer render_boss_track();
