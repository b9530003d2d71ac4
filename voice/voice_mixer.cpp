/*
 * Queues each speaker's decoded samples in a ring and sums the rings into 16-bit output. Appending
 * and pulling meet in the stream list, so the functions that append, set gains, remove and mix
 * take the mixer's lock, while `find_or_add_stream` and the ring helpers expect it held. A stream
 * appears on its first append or gain change, plays once enough is queued, and goes back to
 * waiting when it runs dry.
 */
#include "voice/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace {

// Does not check for a full ring, so the caller must make room first.
void ring_push(SampleRing& r, float s) {
    r.data[(r.head + r.size) % r.data.size()] = s;
    ++r.size;
}

float ring_pop(SampleRing& r) {
    float s = r.data[r.head];
    r.head = (r.head + 1) % r.data.size();
    --r.size;
    return s;
}

// Drops the oldest samples so that `keep` remain.
void ring_keep_newest(SampleRing& r, size_t keep) {
    if (r.size <= keep) return;
    // Trimming 6600 queued samples to 2400 moves the head on by 4200, wrapping at the ring's end.
    r.head = (r.head + (r.size - keep)) % r.data.size();
    r.size = keep;
}

int16_t to_sample(float v) {
    float s = std::tanh(v) * MIX_OUTPUT_SCALE;
    s = std::clamp(s, -32768.0f, 32767.0f);
    return int16_t(s);  // truncates toward zero
}

}  // namespace

// The returned reference lasts until the next add or removal, since either can move the vector's
// elements.
PeerVoiceStream& find_or_add_stream(VoiceMixer& mixer, uint8_t peer) {
    for (PeerVoiceStream& s : mixer.streams)
        if (s.peer == peer) return s;
    PeerVoiceStream s;
    s.peer = peer;
    s.queue.data.assign(STREAM_RING_SAMPLES, 0.0f);
    mixer.streams.push_back(std::move(s));
    return mixer.streams.back();
}

void append_voice_samples(VoiceMixer& mixer, uint8_t peer, std::span<const float> samples) {
    std::lock_guard<std::mutex> guard(mixer.lock);
    SampleRing& q = find_or_add_stream(mixer, peer).queue;
    // A payload never holds more than one frame; a longer span keeps its newest samples.
    if (samples.size() > STREAM_RING_SAMPLES - STREAM_QUEUE_CAP)
        samples = samples.subspan(samples.size() - (STREAM_RING_SAMPLES - STREAM_QUEUE_CAP));
    ring_keep_newest(q, STREAM_RING_SAMPLES - samples.size());
    for (float s : samples) ring_push(q, s);
    if (q.size > STREAM_QUEUE_CAP) ring_keep_newest(q, STREAM_QUEUE_TRIMMED);
}

void set_voice_target_gain(VoiceMixer& mixer, uint8_t peer, float gain) {
    std::lock_guard<std::mutex> guard(mixer.lock);
    find_or_add_stream(mixer, peer).target_gain = std::clamp(gain, 0.0f, VOICE_GAIN_MAX);
}

void remove_departed_streams(VoiceMixer& mixer, const bool (&keep)[256]) {
    std::lock_guard<std::mutex> guard(mixer.lock);
    std::erase_if(mixer.streams, [&](const PeerVoiceStream& s) { return !keep[s.peer]; });
}

void mix_voice_playback(VoiceMixer& mixer, int16_t* out, size_t count) {
    const size_t n = std::min(count, MIX_PULL_SAMPLES);
    float sum[MIX_PULL_SAMPLES] = {};
    {
        std::lock_guard<std::mutex> guard(mixer.lock);
        for (PeerVoiceStream& s : mixer.streams) {
            if (!s.started) {
                if (s.queue.size < STREAM_START_SAMPLES) continue;
                s.started = true;
            }
            for (size_t i = 0; i < n; ++i) {
                // Closes 0.2% of the gap per sample, about 47% over a full 320-sample pull, so a
                // gain change is not an abrupt step.
                s.gain += (s.target_gain - s.gain) * GAIN_EASE_PER_SAMPLE;
                if (s.queue.size == 0) {
                    // The stream adds nothing more to this buffer and must gather 1920 samples
                    // again before it resumes.
                    s.started = false;
                    break;
                }
                sum[i] += s.gain * ring_pop(s.queue);
            }
        }
    }
    for (size_t i = 0; i < n; ++i) out[i] = to_sample(sum[i]);
}
