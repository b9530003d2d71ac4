// Packing samples into an in-memory RIFF/WAVE file: 16-bit stereo PCM at
// 44,100 Hz, samples scaled by 32000. Every synthesised sound reaches the
// sound output layer this way.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int WAV_HEADER_BYTES = 44;
inline constexpr float WAV_SAMPLE_SCALE = 32000.0f;  // full scale maps to +-32000, not 32767

// One sample as stored: clamped to -1..1, times 32000, truncated towards
// zero; NaN becomes 0.
int16_t wav_sample(float x);

// The WAV file of two channels; the shorter channel sets the frame count.
std::vector<uint8_t> encode_wav(std::span<const float> left, std::span<const float> right);
