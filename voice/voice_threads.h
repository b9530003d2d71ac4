// The two voice-chat threads: capture (the microphone, or a 440 Hz test tone)
// in 40 ms frames handed to the game loop, and playback that keeps the
// speaker fed with 20 ms mixer pulls. Both stop when the run flag clears and
// are joined by `stop_voice_threads`.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/worker_thread.h"
#include "net/voice_line.h"  // VOICE_FRAME_SAMPLES
#include "voice/voice_mixer.h"

constexpr int CAPTURE_POLL_MS = 5;           // microphone poll
constexpr int PLAYBACK_POLL_MS = 4;          // speaker poll
constexpr int TONE_FRAME_MS = 40;            // one tone frame every 40 ms
constexpr float TONE_HZ = 440.0f;
constexpr float TONE_AMPLITUDE = 8000.0f;    // of 32767
constexpr size_t PLAYBACK_BUFFERS = 3;       // 20 ms pulls kept in the device: 60 ms

// 640 samples, 40 ms at 16 kHz.
using VoiceFrame = std::array<int16_t, VOICE_FRAME_SAMPLES>;

// The capture thread's frames on their way to the game loop, in arrival order.
struct VoiceFrameChannel {
    std::mutex lock;
    std::vector<VoiceFrame> waiting;  // guarded by `lock`
    bool receiver_gone = false;       // guarded by `lock`; a send then fails
};

// Sends a frame; false when the receiver is gone.
bool send_voice_frame(VoiceFrameChannel& channel, const VoiceFrame& frame);
// Moves every waiting frame into `into` (cleared first), oldest first.
void take_voice_frames(VoiceFrameChannel& channel, std::vector<VoiceFrame>& into);

// What the game loop and both threads share.
struct VoiceShared {
    std::atomic<bool> run{true};
    std::atomic<bool> mic_ok{true};      // cleared when the microphone cannot be opened
    std::atomic<bool> speaker_ok{true};  // cleared when the speaker cannot be opened
    VoiceFrameChannel frames;
    VoiceMixer mixer;
    std::mutex wake_lock;                // wakes sleeping threads when `run` clears
    std::condition_variable wake;
};

// The k-th sample of the test tone: 8000 · sin(k · 440 · 2π / 16000) in
// 32-bit floats, truncated toward zero.
int16_t voice_tone_sample(uint64_t k);

// Thread bodies. `tone`: send the test tone instead of the microphone.
void voice_capture_thread(std::shared_ptr<VoiceShared> shared, bool tone);
void voice_playback_thread(std::shared_ptr<VoiceShared> shared);

struct VoiceThreads {
    std::shared_ptr<VoiceShared> shared;
    WorkerThread capture;
    WorkerThread playback;
};

struct VoiceThreadOptions {
    bool tone = false;      // ORVEK_VOICETONE: a 440 Hz tone in place of the microphone
    bool capture = true;    // start the capture thread
    bool playback = true;   // start the playback thread (a test may pull the mixer itself)
};

// Starts the threads (capture first) on a fresh shared record.
VoiceThreads start_voice_threads(const VoiceThreadOptions& options);
// Clears the run flag, wakes and joins both threads (each ends within one
// poll) and marks the channel's receiver gone. Safe to call twice.
void stop_voice_threads(VoiceThreads& threads);
