/*
 * Checks a voice codec that packs 16-bit samples into base64 text: a header of first sample and
 * step index, then one 4-bit code for each later sample. The figures follow IMA ADPCM. The step
 * index passes by reference through encode_voice_packet(), so one frame's final index starts the
 * next, while decode_voice_packet() needs only the text. Expected packets come from a small base64
 * writer kept apart from the codec, so that both cannot share one mistake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "net/voice_line.h"

namespace {

// Old bits may run off the top of the 32-bit store, since at most 12 are waiting at a time. {1, 2}
// gives 'A', then 'Q', and the four bits left over are shifted up by two into 'I', so the result
// is "AQI=".
std::string base64_of_bytes(const std::vector<uint8_t>& bytes) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int n = 0;
    for (uint8_t b : bytes) {
        bits = bits << 8 | b;
        n += 8;
        while (n >= 6) {
            n -= 6;
            out += A[(bits >> n) & 63];
        }
    }
    if (n > 0) out += A[(bits << (6 - n)) & 63];
    while (out.size() % 4) out += '=';
    return out;
}

// The amplitude must stay within the int16_t range, as the cast does not clamp. Sample 0 is 0 for
// any frequency.
std::vector<int16_t> tone(int count, double amplitude, double hz) {
    std::vector<int16_t> s(count);
    for (int i = 0; i < count; ++i) s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 16000.0)));
    return s;
}

}  // namespace

TEST(VoiceLine, ThreeSampleExampleCodesAndDecodesExactly) {
    const std::vector<int16_t> frame = {0, 100, -100};
    int32_t index = 0;
    // The code byte is 0xF7, low half first. Code 7 at step 7 adds 7 + 3 + 1 = 11 and raises the
    // index by 8, to step 16. Code 15 then subtracts 16 + 8 + 4 + 2 = 30, giving -19, and the
    // index ends at 16.
    EXPECT_EQ(encode_voice_packet(frame, index), "AAAA9w==");
    EXPECT_EQ(index, 16);
    const auto decoded = decode_voice_packet("AAAA9w==");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 3u);
    EXPECT_FLOAT_EQ((*decoded)[0], 0.0f);
    EXPECT_FLOAT_EQ((*decoded)[1], 11.0f / 32768);
    EXPECT_FLOAT_EQ((*decoded)[2], -19.0f / 32768);
}

TEST(VoiceLine, FullFrameRoundTripFollowsTheSignalAndCarriesTheIndex) {
    const auto frame = tone(VOICE_FRAME_SAMPLES, 8000, 300);
    int32_t index = 0;
    const std::string text = encode_voice_packet(frame, index);
    // 640 samples take 3 header bytes and 639 codes in 320 bytes. 323 bytes are 107 groups of
    // three and two more, hence 108 * 4 characters with a single '='.
    ASSERT_EQ(text.size(), 432u);  // the lines below read its last two characters
    EXPECT_EQ(text.back(), '=');
    EXPECT_NE(text[text.size() - 2], '=');
    EXPECT_GT(index, 20);  // a loud tone drives the step index up
    const auto decoded = decode_voice_packet(text);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), size_t(VOICE_FRAME_SAMPLES));  // 641 values, only 640 kept
    double error = 0;
    for (int i = 64; i < VOICE_FRAME_SAMPLES; ++i) error += std::abs((*decoded)[i] * 32768.0 - frame[i]);
    error /= (VOICE_FRAME_SAMPLES - 64);
    EXPECT_LT(error, 250.0);  // mean error under about 3% of the amplitude once the index has climbed

    // The next frame starts from where the coder left off, as its header says.
    const int32_t carried = index;
    const std::string next = encode_voice_packet(frame, index);
    const auto bytes_start = decode_voice_packet(next);
    ASSERT_TRUE(bytes_start);
    // Header byte 2 is the step index: the fourth base64 character holds its low 6 bits.
    const std::string header = next.substr(0, 4);
    const std::string expected_header = base64_of_bytes({uint8_t(frame[0] & 0xFF), uint8_t(uint16_t(frame[0]) >> 8),
                                                         uint8_t(carried)}).substr(0, 4);
    EXPECT_EQ(header, expected_header);
}

TEST(VoiceLine, PayloadSizesAndCharacters) {
    std::vector<uint8_t> max_bytes(2048, 0x11), over_bytes(2049, 0x11);
    struct Case {
        const char* what;
        std::string text;
        std::optional<size_t> samples;  // none: rejected
    };
    // A payload of n bytes holds 1 + 2 * (n - 3) values, so five bytes give five; longer results
    // are cut to one frame.
    const Case cases[] = {
        {"two bytes", base64_of_bytes({1, 2}), std::nullopt},
        {"exactly three bytes: the header sample alone", base64_of_bytes({0x10, 0x00, 0x00}), 1},
        {"four samples give five values", base64_of_bytes({0, 0, 0, 0x21, 0x03}), 5},
        {"2,048 bytes", base64_of_bytes(max_bytes), VOICE_FRAME_SAMPLES},
        {"2,049 bytes", base64_of_bytes(over_bytes), std::nullopt},
        {"a dash", "AAAA-w==", std::nullopt},
        {"a space", "AAAA 9w==", std::nullopt},
        {"a line break", "AAAA9w\n==", std::nullopt},
        {"anything after the first '=' is ignored", "AAAA9w==-! x", 3},
        {"no padding needed", "AAAA9w", 3},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto decoded = decode_voice_packet(c.text);
        EXPECT_EQ(decoded.has_value(), c.samples.has_value()) << c.what;
        if (decoded && c.samples) {
            EXPECT_EQ(decoded->size(), *c.samples) << c.what;
        }
    }
}

TEST(VoiceLine, HeaderIndexAbove88ActsAs88) {
    const std::vector<uint8_t> codes = {0x77, 0x77, 0xFF, 0x34};
    auto with_index = [&](uint8_t index) {
        std::vector<uint8_t> bytes = {0x00, 0x00, index};
        bytes.insert(bytes.end(), codes.begin(), codes.end());
        return decode_voice_packet(base64_of_bytes(bytes));
    };
    // Index 40 is the control: were the header's index ignored, all four results would agree and
    // the first two comparisons would prove nothing.
    const auto at88 = with_index(88), at89 = with_index(89), at255 = with_index(255), at40 = with_index(40);
    ASSERT_TRUE(at88 && at89 && at255 && at40);
    EXPECT_EQ(*at89, *at88);
    EXPECT_EQ(*at255, *at88);
    EXPECT_NE(*at40, *at88);
    EXPECT_FLOAT_EQ((*at88)[1], 32767.0f / 32768);  // step 32767 + ... clamped at full scale
}

TEST(VoiceLine, PredictorClampsAtFullScaleWhileTheIndexMoves) {
    // A jump from the bottom to the top of the range: the predictor must stay
    // in range in both coder and decoder.
    std::vector<int16_t> frame = {-32768};
    // The 80 samples after the first fill 40 code bytes exactly, so decoded value 40 ends the high
    // run and value 80 ends the low one, with no spare value behind it.
    for (int i = 0; i < 40; ++i) frame.push_back(32767);
    for (int i = 0; i < 40; ++i) frame.push_back(-32768);
    int32_t index = 88;
    const std::string text = encode_voice_packet(frame, index);
    const auto decoded = decode_voice_packet(text);
    ASSERT_TRUE(decoded);
    for (float v : *decoded) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 32767.0f / 32768);
    }
    EXPECT_FLOAT_EQ((*decoded)[40], 32767.0f / 32768);
    EXPECT_FLOAT_EQ((*decoded)[80], -1.0f);
}
