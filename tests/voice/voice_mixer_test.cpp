// The mixer pull (start threshold, gain easing, soft clip, pull size), the
// queue trim, the test tone and the size of a coded silent frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "net/voice_line.h"
#include "voice/voice_mixer.h"
#include "voice/voice_threads.h"

namespace {

// Queues `count` copies of `value` for `peer` in pieces no larger than a frame.
void queue_constant(VoiceMixer& mixer, uint8_t peer, size_t count, float value) {
    std::vector<float> piece(640, value);
    while (count > 0) {
        // The last piece may be shorter: 1919 samples go in as 640, 640 and 639.
        size_t n = std::min<size_t>(count, piece.size());
        append_voice_samples(mixer, peer, std::span<const float>(piece.data(), n));
        count -= n;
    }
}

// Adds an empty stream when the peer has none, so it cannot be used to check that a stream is
// gone. The removal test looks at mixer.streams for that.
PeerVoiceStream& stream(VoiceMixer& mixer, uint8_t peer) { return find_or_add_stream(mixer, peer); }

std::vector<int16_t> pull(VoiceMixer& mixer, size_t count = MIX_PULL_SAMPLES) {
    // The mixer writes 0 for silence, so a slot that still holds 7777 was not written at all.
    std::vector<int16_t> out(count, int16_t(7777));
    mix_voice_playback(mixer, out.data(), count);
    return out;
}

TEST(VoiceMixer, StartsAt1920QueuedSamplesAndWaitsAgainWhenDry) {
    struct Case {
        size_t queued;
        bool heard;
    };
    for (Case c : {Case{1919, false}, Case{1920, true}, Case{2500, true}}) {
        SCOPED_TRACE(c.queued);
        VoiceMixer mixer;
        queue_constant(mixer, 1, c.queued, 0.5f);
        // With gain and target equal there is nothing to ease, and every slot of the pull has the
        // same value.
        stream(mixer, 1).gain = stream(mixer, 1).target_gain = 1.0f;
        std::vector<int16_t> out = pull(mixer);
        EXPECT_EQ(stream(mixer, 1).started, c.heard);
        // A stream below the threshold keeps all its samples: 1919 stay queued, while 2500 drop to
        // 2180 after one pull.
        EXPECT_EQ(queued_samples(stream(mixer, 1)), c.heard ? c.queued - 320 : c.queued);
        // tanh(0.5) · 32000 = 14787.7
        for (int16_t s : out) ASSERT_EQ(s, c.heard ? 14787 : 0);
    }
}

TEST(VoiceMixer, StreamRunningDryMidPullFillsOnlyTheSlotsBefore) {
    VoiceMixer mixer;
    queue_constant(mixer, 2, 2000, 0.5f);
    stream(mixer, 2).gain = stream(mixer, 2).target_gain = 1.0f;
    for (int i = 0; i < 6; ++i) pull(mixer);
    // The first pull starts the stream, and six pulls take 6 · 320 = 1920 of the 2000 samples.
    // Once started, it keeps playing below the start threshold.
    ASSERT_EQ(queued_samples(stream(mixer, 2)), 80u);
    std::vector<int16_t> out = pull(mixer);
    EXPECT_EQ(out[79], 14787);
    // The remaining 80 samples fill slots 0 to 79. The rest of the pull is written as silence, and
    // the stream drops back to waiting.
    EXPECT_EQ(out[80], 0);
    EXPECT_EQ(out[319], 0);
    EXPECT_FALSE(stream(mixer, 2).started);
    // A restart waits for 1,920 samples again.
    queue_constant(mixer, 2, 1000, 0.5f);
    EXPECT_EQ(pull(mixer)[0], 0);
    // Waiting costs no voice: the silent pull left all 1000 samples in the queue.
    EXPECT_EQ(queued_samples(stream(mixer, 2)), 1000u);
}

TEST(VoiceMixer, GainEasesAFiveHundredthOfTheGapEachSample) {
    struct Case {
        float from, to;
    };
    for (Case c : {Case{0.0f, 1.0f}, Case{1.0f, 0.0f}, Case{0.5f, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        VoiceMixer mixer;
        // Exactly the start threshold, so the very first pull is heard and slot 0 shows the first
        // gain step.
        queue_constant(mixer, 0, 1920, 0.25f);
        stream(mixer, 0).gain = c.from;
        stream(mixer, 0).target_gain = c.to;
        std::vector<int16_t> out = pull(mixer);
        for (size_t i : {size_t(0), size_t(99), size_t(319)}) {
            // The gain moves before the sample is taken: after i+1 steps.
            double g = c.to + (c.from - c.to) * std::pow(0.998, double(i + 1));
            // From 0 to 1, slot 0 has a gain of 0.002 and slot 319 has 1 - 0.998^320, about 0.473,
            // so one pull covers less than half of the gap. The tolerance of 1 below allows for
            // rounding, since the gain is built up step by step in the mixer and by a power here.
            double want = std::trunc(std::tanh(0.25 * g) * 32000.0);
            EXPECT_NEAR(out[i], want, 1.0) << "slot " << i;
        }
        // Whatever the gain, the queue drains at one sample a slot.
        EXPECT_EQ(queued_samples(stream(mixer, 0)), 1600u);
    }
}

TEST(VoiceMixer, SoftClipKeepsSpeakersBelowFullScale) {
    struct Case {
        std::vector<float> speakers;  // one constant sample per stream, gain 1
        int16_t out;
    };
    // Streams are added up first and the sum is then bent by tanh, so opposite speakers cancel to
    // 0 and three at full level give 31841, not three times 24371. The result cannot pass 32000,
    // which fits in 16 bits. With no streams the pull is still written, as zeros.
    const Case cases[] = {
        {{}, 0},
        {{1.0f}, 24371},        // tanh(1) · 32000
        {{-1.0f}, -24371},
        {{1.0f, 1.0f, 1.0f}, 31841},  // tanh(3) · 32000
        {{0.5f, -0.5f}, 0},
    };
    for (const Case& c : cases) {
        VoiceMixer mixer;
        for (size_t i = 0; i < c.speakers.size(); ++i) {
            // Each speaker needs its own peer id. Samples under one id would queue up behind each
            // other instead of being mixed.
            queue_constant(mixer, uint8_t(i), 1920, c.speakers[i]);
            stream(mixer, uint8_t(i)).gain = stream(mixer, uint8_t(i)).target_gain = 1.0f;
        }
        std::vector<int16_t> out = pull(mixer);
        EXPECT_EQ(out[0], c.out) << c.speakers.size() << " speakers";
        EXPECT_EQ(out[319], c.out);
    }
}

TEST(VoiceMixer, APullOfMoreThan320WritesOnly320) {
    // 321 is the smallest request that goes over: slot 320 must keep its marker, and the queue
    // falls to 1600 as it does for 320.
    for (size_t asked : {size_t(100), size_t(320), size_t(321), size_t(1000)}) {
        SCOPED_TRACE(asked);
        VoiceMixer mixer;
        queue_constant(mixer, 3, 1920, 0.5f);
        stream(mixer, 3).gain = stream(mixer, 3).target_gain = 1.0f;
        std::vector<int16_t> out = pull(mixer, asked);
        size_t written = std::min<size_t>(asked, 320);
        EXPECT_EQ(out[written - 1], 14787);
        // For requests up to 320 there is no slot after the last written one, so looking at it
        // would read past the vector.
        if (asked > written) {
            EXPECT_EQ(out[written], 7777);
        }
        EXPECT_EQ(queued_samples(stream(mixer, 3)), 1920 - written);
    }
}

TEST(VoiceMixer, QueueTrimKeepsTheNewest2400PastTheCap) {
    struct Case {
        size_t before, added, kept;
    };
    // The cap is 6400, and going over it cuts the queue to 2400 rather than back to the cap. 6390
    // + 640 = 7030 drops the first 4630, and a single sample over has the same effect.
    const Case cases[] = {
        {6390, 640, 2400},
        {5760, 640, 6400},  // exactly at the cap: kept whole
        {6400, 1, 2400},
        {0, 640, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.added);
        VoiceMixer mixer;
        // Sample k of the whole sequence carries the value k, so the kept part shows which were dropped.
        std::vector<float> all(c.before + c.added);
        for (size_t k = 0; k < all.size(); ++k) all[k] = float(k);
        // No case starts above 6400, so filling up in frame-sized pieces never trims. Only the
        // append under test can do that.
        for (size_t k = 0; k < c.before; k += 640)
            append_voice_samples(mixer, 0, std::span<const float>(all).subspan(k, std::min<size_t>(640, c.before - k)));
        append_voice_samples(mixer, 0, std::span<const float>(all).subspan(c.before, c.added));
        PeerVoiceStream& s = stream(mixer, 0);
        ASSERT_EQ(queued_samples(s), c.kept);
        EXPECT_EQ(s.queue.data[s.queue.head], float(all.size() - c.kept));  // oldest kept
        // The queue is a ring, so the newest sample may lie before the head in memory, and the
        // index has to wrap. For the first case it holds 7029, and the head holds 4630.
        EXPECT_EQ(s.queue.data[(s.queue.head + c.kept - 1) % s.queue.data.size()], float(all.size() - 1));
    }
}

TEST(VoiceMixer, DepartedStreamsAreRemoved) {
    VoiceMixer mixer;
    // Setting a target gain is enough to create a stream, even before any voice has arrived.
    for (uint8_t id : {0, 1, 3}) set_voice_target_gain(mixer, id, 5.0f);
    EXPECT_EQ(stream(mixer, 1).target_gain, 2.0f);  // clamped to 0..2
    // Indexed by peer id, with room for every uint8_t value. Ids left false lose their stream, and
    // the others keep their order.
    bool keep[256] = {};
    keep[0] = keep[3] = true;
    remove_departed_streams(mixer, keep);
    ASSERT_EQ(mixer.streams.size(), 2u);
    EXPECT_EQ(mixer.streams[0].peer, 0);
    EXPECT_EQ(mixer.streams[1].peer, 3);
}

TEST(VoiceTone, SineOf8000At440HzTruncatedTowardZero) {
    struct Case {
        uint64_t k;
        int16_t sample;
    };
    // Sample 20 is 8000 · sin(198°) = -2472.1. Rounding down would give -2473, so the negative
    // case is what shows the cut toward zero.
    for (Case c : {Case{0, 0}, Case{4, 5099}, Case{20, -2472}}) EXPECT_EQ(voice_tone_sample(c.k), c.sample) << c.k;
}

TEST(VoiceFrameCoding, SilentFrameIs323BytesIn432Characters) {
    std::vector<int16_t> zeros(640, 0);
    int32_t index = 0;
    std::string text = encode_voice_packet(zeros, index);
    ASSERT_EQ(text.size(), 432u);
    EXPECT_EQ(text.substr(430), "A=");            // one "=": 323 bytes = 107 · 3 + 2
    EXPECT_EQ(text.size() / 4 * 3 - 1, 323u);
    EXPECT_EQ(index, 0);
    auto samples = decode_voice_packet(text);
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->size(), 640u);
}

// Standard base64 to bytes, for looking inside a payload.
std::vector<uint8_t> base64_bytes(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int pending = 0;
    for (char c : text) {
        // Padding ends the data. Leftover bits that do not fill a byte are dropped: 431 characters
        // carry 2586 bits, which is 323 bytes and 2 spare bits.
        if (c == '=') break;
        bits = bits << 6 | uint32_t(alphabet.find(c));
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            // The cast keeps the low 8 bits, which removes bits already given out that are still
            // higher up in the accumulator.
            bytes.push_back(uint8_t(bits >> pending));
        }
    }
    return bytes;
}

TEST(VoiceFrameCoding, SilentFrameCarriesTheIndexInItsHeaderAndStepsItDownToZero) {
    for (int32_t carried : {0, 1, 30, 88}) {
        SCOPED_TRACE(carried);
        std::vector<int16_t> zeros(640, 0);
        // The encoder takes the index by reference and leaves the new value in it, so a copy is
        // passed and the starting value stays available for the header check.
        int32_t index = carried;
        std::string text = encode_voice_packet(zeros, index);
        EXPECT_EQ(text.size(), 432u);
        std::vector<uint8_t> bytes = base64_bytes(text);
        ASSERT_EQ(bytes.size(), 323u);  // 2 + 1 header bytes, 639 codes in 320 bytes
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[1], 0);
        // The header holds the index as it was before the frame was coded. The receiver can thus
        // decode a packet without the ones before it, even after a loss.
        EXPECT_EQ(bytes[2], carried);
        EXPECT_EQ(bytes[322] >> 4, 0);  // the odd last code leaves the high nibble empty
        EXPECT_EQ(index, 0);
    }
}

}  // namespace
