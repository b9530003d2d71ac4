/*
 * Turns two float channels into the bytes of a complete WAV file: encode_wav sizes the output
 * once, writes the header field by field, then interleaves left and right samples through
 * wav_sample. Numbers go through put_u16 and put_u32, which store the lowest byte first whatever
 * the host's byte order.
 */
#include "audio/wav.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "audio/synthesis.h"

namespace {

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put_u16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

int16_t wav_sample(float x) {
    // std::clamp passes NaN through, and converting NaN to an integer is undefined, so it is
    // caught first.
    if (std::isnan(x)) return 0;
    float s = std::clamp(x, -1.0f, 1.0f) * WAV_SAMPLE_SCALE;
    s = std::clamp(s, -32768.0f, 32767.0f);
    return int16_t(std::trunc(s));
}

std::vector<uint8_t> encode_wav(std::span<const float> left, std::span<const float> right) {
    constexpr uint16_t channels = 2;
    constexpr uint16_t bits = 16;
    constexpr uint16_t frame_bytes = channels * bits / 8;
    size_t frames = std::min(left.size(), right.size());
    uint32_t data_bytes = uint32_t(frames * frame_bytes);
    std::vector<uint8_t> out(WAV_HEADER_BYTES + size_t(data_bytes));
    uint8_t* h = out.data();
    std::memcpy(h + 0, "RIFF", 4);
    // The RIFF size counts what follows this field: 36 header bytes plus the data, so 100 frames
    // give 436.
    put_u32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    put_u32(h + 16, 16);  // format block size
    put_u16(h + 20, 1);   // PCM
    put_u16(h + 22, channels);
    put_u32(h + 24, SAMPLE_RATE);
    put_u32(h + 28, SAMPLE_RATE * frame_bytes);
    put_u16(h + 32, frame_bytes);
    put_u16(h + 34, bits);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_bytes);
    uint8_t* p = h + WAV_HEADER_BYTES;
    for (size_t i = 0; i < frames; ++i, p += frame_bytes) {
        put_u16(p, uint16_t(wav_sample(left[i])));
        put_u16(p + 2, uint16_t(wav_sample(right[i])));
    }
    return out;
}
