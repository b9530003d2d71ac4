// WAV packing: sizes, header fields, the sample conversion and channel order.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "audio/wav.h"

namespace {
// Packs short channels with encode_wav and reads the bytes back at fixed offsets to check sizes,
// header fields, sample values and channel order. The helpers build numbers from the lowest byte
// up, so the host's byte order does not matter. They do no bounds check, so an offset must lie
// inside the buffer.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t u16_at(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// The unsigned value is reinterpreted as signed: 33,536 reads as -32,000.
int16_t s16_at(const std::vector<uint8_t>& b, size_t at) { return int16_t(u16_at(b, at)); }
std::string tag_at(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }
}  // namespace

TEST(EncodeWav, SizesFollowTheShorterChannel) {
    struct Case {
        size_t left, right, bytes;
    };
    // The size is 44 header bytes plus 4 for each frame of the shorter channel: 10 and 7 samples
    // give 44 + 28 = 72. An empty channel leaves the header alone.
    const Case cases[] = {{8820, 8820, 35324}, {10, 7, 72}, {7, 10, 72}, {0, 5, 44}, {0, 0, 44}, {1, 1, 48}};
    for (const Case& c : cases) {
        std::vector<float> l(c.left, 0.25f), r(c.right, -0.25f);
        std::vector<uint8_t> wav = encode_wav(l, r);
        ASSERT_EQ(wav.size(), c.bytes) << c.left << "/" << c.right;
        // The size at offset 4 leaves out the first 8 bytes of the file, the one at offset 40 the
        // whole 44-byte header.
        EXPECT_EQ(u32_at(wav, 4), c.bytes - 8);
        EXPECT_EQ(u32_at(wav, 40), c.bytes - 44);
    }
}

TEST(EncodeWav, HeaderFields) {
    std::vector<float> l(10, 0.0f), r(7, 0.0f);
    std::vector<uint8_t> w = encode_wav(l, r);
    EXPECT_EQ(tag_at(w, 0), "RIFF");
    EXPECT_EQ(u32_at(w, 4), 36u + 4u * 7u);
    EXPECT_EQ(tag_at(w, 8), "WAVE");
    EXPECT_EQ(tag_at(w, 12), "fmt ");
    EXPECT_EQ(u32_at(w, 16), 16u);
    EXPECT_EQ(u16_at(w, 20), 1u);        // PCM
    EXPECT_EQ(u16_at(w, 22), 2u);        // channels
    EXPECT_EQ(u32_at(w, 24), 44100u);    // samples per second
    EXPECT_EQ(u32_at(w, 28), 176400u);   // bytes per second
    EXPECT_EQ(u16_at(w, 32), 4u);        // bytes per frame
    EXPECT_EQ(u16_at(w, 34), 16u);       // bits per sample
    EXPECT_EQ(tag_at(w, 36), "data");
    EXPECT_EQ(u32_at(w, 40), 28u);
}

TEST(EncodeWav, SampleConversion) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        int16_t stored;
    };
    // Samples are limited to -1..1, scaled by 32,000 and cut towards zero: 0.0001 gives 3.2 and is
    // stored as 3, 0.99999 gives 31,999.68 and is stored as 31,999. NaN becomes 0.
    const Case cases[] = {
        {1.0f, 32000},   {-1.0f, -32000}, {0.5f, 16000},   {1e-5f, 0},       {2.0f, 32000},
        {NAN, 0},        {-2.0f, -32000}, {-0.5f, -16000}, {0.0001f, 3},     {-0.0001f, -3},
        {0.99999f, 31999}, {-0.99999f, -31999}, {inf, 32000}, {-inf, -32000}, {0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wav_sample(c.x), c.stored) << c.x;
        std::vector<float> l{c.x}, r{0.0f};
        std::vector<uint8_t> w = encode_wav(l, r);
        EXPECT_EQ(s16_at(w, 44), c.stored) << c.x;
    }
}

TEST(EncodeWav, LeftThenRightInEachFrame) {
    std::vector<float> l{0.1f, 0.2f, 0.3f}, r{-0.1f, -0.2f, -0.3f};
    std::vector<uint8_t> w = encode_wav(l, r);
    const int16_t want[] = {3200, -3200, 6400, -6400, 9600, -9600};
    // Even i is a left sample and odd i a right one, two bytes apart. The inputs are not exact in
    // binary, so cutting the product may land one below the whole number.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s16_at(w, 44 + 2 * i), want[i], 1) << i;
}
