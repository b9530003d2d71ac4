// The payload of a voice line: one frame of 16 kHz mono 16-bit audio coded as
// 4-bit IMA ADPCM behind a 3-byte header (first sample, step index), written
// in base64. Each frame decodes by itself.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int VOICE_FRAME_SAMPLES = 640;   // 40 ms at 16 kHz
constexpr size_t VOICE_PAYLOAD_MIN_BYTES = 3;
constexpr size_t VOICE_PAYLOAD_MAX_BYTES = 2048;

// Codes `frame` (at least one sample) starting from step index `index`, which
// is updated to the index after the last sample. Gives the base64 text.
std::string encode_voice_packet(std::span<const int16_t> frame, int32_t& index);

// The samples of a payload as floats (sample / 32768), at most 640 of them;
// none when the text is not base64 of 3 to 2,048 bytes.
std::optional<std::vector<float>> decode_voice_packet(std::string_view text);
