/*
 * Codes audio frames as 4-bit ADPCM in base64 and back. Both directions run apply_code, so the
 * encoder follows the same predictor and step index that the decoder rebuilds from the codes. Each
 * packet carries its first sample and starting index, so a lost packet does not disturb the next
 * one; between frames the encoder's index stays with the caller, which keeps the step size
 * adapted.
 */
#include "net/voice_line.h"

#include <algorithm>

namespace {

// The IMA ADPCM step sizes, indexed by the step index 0..88.
constexpr int16_t STEP_TABLE[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// How the step index moves after each 4-bit code (the sign bit does not matter).
constexpr int8_t INDEX_TABLE[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr int MAX_INDEX = 88;

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Applies one code to the predictor and the index, exactly as both sides do.
void apply_code(int code, int32_t& predictor, int32_t& index) {
    // The change is an eighth of the step plus the fractions the code's bits select: step 16 with
    // code 5 gives 2 + 16 + 4 = 22.
    const int32_t step = STEP_TABLE[index];
    int32_t delta = step >> 3;
    if (code & 4) delta += step;
    if (code & 2) delta += step >> 1;
    if (code & 1) delta += step >> 2;
    predictor = (code & 8) ? predictor - delta : predictor + delta;
    // Saturating here keeps both sides at the same value when a loud passage overshoots 16 bits.
    predictor = std::clamp<int32_t>(predictor, -32768, 32767);
    index = std::clamp<int32_t>(index + INDEX_TABLE[code], 0, MAX_INDEX);
}

std::string to_base64(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += BASE64[v >> 18];
        out += BASE64[(v >> 12) & 63];
        out += BASE64[(v >> 6) & 63];
        out += BASE64[v & 63];
    }
    // One or two bytes may remain; '=' fills their group up to four characters.
    const size_t left = bytes.size() - i;
    if (left == 1) {
        const uint32_t v = uint32_t(bytes[i]) << 16;
        out += BASE64[v >> 18];
        out += BASE64[(v >> 12) & 63];
        out += "==";
    } else if (left == 2) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        out += BASE64[v >> 18];
        out += BASE64[(v >> 12) & 63];
        out += BASE64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string encode_voice_packet(std::span<const int16_t> frame, int32_t& index) {
    if (frame.empty()) return {};
    // The caller's index is forced into the table's range before it is used to look up a step.
    index = std::clamp<int32_t>(index, 0, MAX_INDEX);
    std::vector<uint8_t> bytes;
    bytes.reserve(3 + frame.size() / 2);
    const uint16_t first = uint16_t(frame[0]);
    bytes.push_back(uint8_t(first & 0xFF));
    bytes.push_back(uint8_t(first >> 8));
    bytes.push_back(uint8_t(index));
    int32_t predictor = frame[0];
    int held = -1;
    // Sample 0 travels in the header, so a frame of 640 samples gives 639 codes.
    for (size_t i = 1; i < frame.size(); ++i) {
        const int32_t step = STEP_TABLE[index];
        // Measured from the predictor, not from the previous sample, so rounding errors are
        // corrected instead of adding up.
        int32_t d = int32_t(frame[i]) - predictor;
        int code = d < 0 ? 8 : 0;
        if (d < 0) d = -d;
        // Takes off the step, its half and its quarter in turn: a difference of 23 at step 16
        // leaves 7, skips the 8, takes the 4, and gives code 5.
        if (d >= step) {
            code |= 4;
            d -= step;
        }
        if (d >= step >> 1) {
            code |= 2;
            d -= step >> 1;
        }
        if (d >= step >> 2) code |= 1;
        apply_code(code, predictor, index);
        if (held < 0) {
            held = code;
        } else {
            // The earlier code sits in the low four bits; the decoder reads them in that order.
            bytes.push_back(uint8_t(held | code << 4));
            held = -1;
        }
    }
    // A last code without a partner leaves the high bits zero, which decode as one extra sample;
    // the decoder's cap drops it for a full 640-sample frame.
    if (held >= 0) bytes.push_back(uint8_t(held));
    return to_base64(bytes);
}

std::optional<std::vector<float>> decode_voice_packet(std::string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4 + 1);
    uint32_t bits = 0;
    int pending = 0;
    for (char c : text) {
        if (c == '=') break;
        const int v = base64_value(c);
        if (v < 0) return std::nullopt;
        // Fewer than 8 bits are ever left over between characters, so dropping the old high bits
        // loses nothing.
        bits = (bits << 6 | uint32_t(v)) & 0xFFFFFF;
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            bytes.push_back(uint8_t(bits >> pending));
            if (bytes.size() > VOICE_PAYLOAD_MAX_BYTES) return std::nullopt;
        }
    }
    if (bytes.size() < VOICE_PAYLOAD_MIN_BYTES) return std::nullopt;

    int32_t predictor = int16_t(uint16_t(bytes[0] | bytes[1] << 8));
    // This byte comes from the sender and may be up to 255, past the end of the step table.
    int32_t index = std::min<int32_t>(bytes[2], MAX_INDEX);
    std::vector<float> out;
    out.reserve(VOICE_FRAME_SAMPLES);
    constexpr float SCALE = 1.0f / 32768.0f;
    out.push_back(float(predictor) * SCALE);
    for (size_t i = 3; i < bytes.size() && out.size() < size_t(VOICE_FRAME_SAMPLES); ++i) {
        for (int code : {bytes[i] & 0x0F, bytes[i] >> 4}) {
            apply_code(code, predictor, index);
            if (out.size() < size_t(VOICE_FRAME_SAMPLES)) out.push_back(float(predictor) * SCALE);
        }
    }
    return out;
}
