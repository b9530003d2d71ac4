// The voice mixer: one queue of decoded samples per remote speaker, shared by
// the game loop (which appends samples and sets gains) and the playback thread
// (which pulls 20 ms at a time and mixes them into one soft-clipped buffer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

constexpr size_t MIX_PULL_SAMPLES = 320;           // one playback buffer, 20 ms at 16 kHz
constexpr size_t STREAM_START_SAMPLES = 1920;      // a stream starts playing at 120 ms queued
constexpr size_t STREAM_QUEUE_CAP = 6400;          // more than 0.4 s queued after an append is trimmed...
constexpr size_t STREAM_QUEUE_TRIMMED = 2400;      // ...to the newest 0.15 s
constexpr size_t STREAM_RING_SAMPLES = 8192;       // ring capacity: the cap plus one 640-sample frame fits
constexpr float GAIN_EASE_PER_SAMPLE = 0.002f;     // fraction of the gap to the target closed each sample
constexpr float MIX_OUTPUT_SCALE = 32000.0f;       // tanh(sum) times this is the output sample
constexpr float VOICE_GAIN_MAX = 2.0f;

// A first-in first-out queue of samples in a ring allocated once.
struct SampleRing {
    std::vector<float> data;  // STREAM_RING_SAMPLES slots
    size_t head = 0;          // index of the oldest sample
    size_t size = 0;
};

// One remote speaker.
struct PeerVoiceStream {
    uint8_t peer = 0;          // member id 0..3
    SampleRing queue;          // full scale is ±1.0
    float target_gain = 0;     // 0..2, set by the game loop
    float gain = 0;            // in use; eased towards the target by the playback thread
    bool started = false;      // taking samples; cleared when the queue runs dry
};

// Every remote speaker behind one lock.
struct VoiceMixer {
    std::mutex lock;
    std::vector<PeerVoiceStream> streams;  // guarded by `lock`
};

// The stream of `peer`, made empty (gains 0, not started) when there is none.
// The caller holds the mixer's lock.
PeerVoiceStream& find_or_add_stream(VoiceMixer& mixer, uint8_t peer);

// Samples queued in a stream.
inline size_t queued_samples(const PeerVoiceStream& s) { return s.queue.size; }

// Appends decoded samples to `peer`'s stream; when the queue then holds more
// than STREAM_QUEUE_CAP samples only the newest STREAM_QUEUE_TRIMMED remain.
// Takes the lock.
void append_voice_samples(VoiceMixer& mixer, uint8_t peer, std::span<const float> samples);

// Sets `peer`'s target gain, clamped to 0..VOICE_GAIN_MAX. Takes the lock.
void set_voice_target_gain(VoiceMixer& mixer, uint8_t peer, float gain);

// Removes the streams of peers for which `keep[peer]` is false. Takes the lock.
void remove_departed_streams(VoiceMixer& mixer, const bool (&keep)[256]);

// The playback thread's pull: writes min(count, MIX_PULL_SAMPLES) samples to
// `out`. A stream that is not started waits for STREAM_START_SAMPLES queued;
// each sample moves the gain a step towards the target and adds gain × sample;
// the sum is soft-clipped with tanh and scaled to 32000. Allocates nothing.
void mix_voice_playback(VoiceMixer& mixer, int16_t* out, size_t count);
