/*
 * Moves audio between the devices and the game loop on two worker threads that share one record.
 * Capture fills whole frames and sends them into a locked channel, which the game loop empties by
 * swapping vectors; playback pulls mixed buffers and queues them on the speaker. Both loops pause
 * in a wait that the stop call can cut short. Stopping clears the run flag, wakes and joins the
 * threads, then closes the channel to further sends.
 */
#include "voice/voice_threads.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/clock.h"
#include "platform/voice_audio.h"

namespace {

// Sleeps `seconds` or until the run flag clears; true while running.
bool sleep_while_running(VoiceShared& shared, double seconds) {
    std::unique_lock<std::mutex> guard(shared.wake_lock);
    // The predicate is tested before waiting and after each wake-up, so a stop that came earlier
    // or a spurious wake-up is handled correctly.
    if (seconds > 0)
        shared.wake.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return !shared.run.load(); });
    return shared.run.load();
}

void run_tone_loop(VoiceShared& shared) {
    // Counts samples across frames, so the sine continues without a phase jump: the second frame
    // starts at sample 640.
    uint64_t n = 0;
    VoiceFrame frame;
    double next = monotonic_seconds();
    while (shared.run.load()) {
        for (size_t k = 0; k < frame.size(); ++k) frame[k] = voice_tone_sample(n + k);
        if (!send_voice_frame(shared.frames, frame)) return;
        n += frame.size();
        // Paced by the clock rather than by sleeps, so frames do not drift late.
        next = std::max(next + TONE_FRAME_MS / 1000.0, monotonic_seconds());
        sleep_while_running(shared, next - monotonic_seconds());
    }
}

void run_microphone_loop(VoiceShared& shared) {
    VoiceDevice mic = open_microphone();
    if (mic.id == 0) {
        // Only this thread ends; the run flag stays set, so playback carries on without a
        // microphone.
        shared.mic_ok.store(false);
        return;
    }
    VoiceFrame frame;
    size_t filled = 0;
    while (shared.run.load()) {
        // Drains what the device has before sleeping. A partial frame stays in place: after 200
        // samples, the next read asks for 440 more at offset 200.
        for (;;) {
            size_t got = read_microphone(mic, frame.data() + filled, frame.size() - filled);
            filled += got;
            if (filled == frame.size()) {
                filled = 0;
                // The run flag is shared, so a closed channel ends the playback loop as well.
                if (!send_voice_frame(shared.frames, frame)) shared.run.store(false);
            } else if (got == 0) {
                break;
            }
            if (!shared.run.load()) break;
        }
        sleep_while_running(shared, CAPTURE_POLL_MS / 1000.0);
    }
    close_voice_device(mic);
}

}  // namespace

bool send_voice_frame(VoiceFrameChannel& channel, const VoiceFrame& frame) {
    std::lock_guard<std::mutex> guard(channel.lock);
    if (channel.receiver_gone) return false;
    channel.waiting.push_back(frame);
    return true;
}

void take_voice_frames(VoiceFrameChannel& channel, std::vector<VoiceFrame>& into) {
    into.clear();
    std::lock_guard<std::mutex> guard(channel.lock);
    // `into` was emptied above, so the channel is left with no frames, and the lock is held just
    // for the swap rather than for copying frames.
    into.swap(channel.waiting);  // both vectors keep their capacity
}

int16_t voice_tone_sample(uint64_t k) {
    float v = TONE_AMPLITUDE * std::sin(float(k) * TONE_HZ * 6.2831855f / float(VOICE_SAMPLE_RATE));
    if (v > 32767.0f) v = 32767.0f;
    if (v < -32768.0f) v = -32768.0f;
    return int16_t(v);
}

void voice_capture_thread(std::shared_ptr<VoiceShared> shared, bool tone) {
    if (tone) {
        run_tone_loop(*shared);
    } else {
        run_microphone_loop(*shared);
        release_voice_thread_data();
    }
}

void voice_playback_thread(std::shared_ptr<VoiceShared> shared) {
    VoiceDevice speaker = open_speaker();
    if (speaker.id == 0) {
        shared->speaker_ok.store(false);
        release_voice_thread_data();
        return;
    }
    int16_t buffer[MIX_PULL_SAMPLES];
    // 960 samples. With 640 queued the loop below pulls another buffer; at 960 it stops. The mixer
    // writes zeros when no stream is playing, so the device is fed through silence too.
    const size_t kept = PLAYBACK_BUFFERS * MIX_PULL_SAMPLES;
    while (shared->run.load()) {
        // Top the device up to three pulls whenever one has played.
        for (size_t i = 0; i < PLAYBACK_BUFFERS && speaker_queued_samples(speaker) < kept; ++i) {
            mix_voice_playback(shared->mixer, buffer, MIX_PULL_SAMPLES);
            queue_speaker(speaker, buffer, MIX_PULL_SAMPLES);
        }
        sleep_while_running(*shared, PLAYBACK_POLL_MS / 1000.0);
    }
    close_voice_device(speaker);
    release_voice_thread_data();
}

VoiceThreads start_voice_threads(const VoiceThreadOptions& options) {
    VoiceThreads t;
    // Each thread's lambda holds its own reference, so the record outlives whichever owner lets go
    // first.
    t.shared = std::make_shared<VoiceShared>();
    // A thread that cannot be started counts as a device that cannot be opened.
    if (options.capture) {
        t.capture = start_worker_thread("voice-capture",
                                        [shared = t.shared, tone = options.tone] { voice_capture_thread(shared, tone); });
        if (!worker_thread_started(t.capture)) t.shared->mic_ok.store(false);
    }
    if (options.playback) {
        t.playback = start_worker_thread("voice-playback", [shared = t.shared] { voice_playback_thread(shared); });
        if (!worker_thread_started(t.playback)) t.shared->speaker_ok.store(false);
    }
    return t;
}

void stop_voice_threads(VoiceThreads& threads) {
    // Null in a default-constructed or moved-from `VoiceThreads`, which has nothing to stop.
    if (!threads.shared) return;
    {
        // Clearing the flag under `wake_lock` keeps the change from falling between a sleeper's
        // check and its wait, where the notification would be missed and the sleep would run its
        // full time.
        std::lock_guard<std::mutex> guard(threads.shared->wake_lock);
        threads.shared->run.store(false);
    }
    threads.shared->wake.notify_all();
    join_worker_thread(threads.capture);
    join_worker_thread(threads.playback);
    std::lock_guard<std::mutex> guard(threads.shared->frames.lock);
    threads.shared->frames.receiver_gone = true;
}
