// orvek-speech: the speech child of voice casting on Linux. It speaks the line
// protocol of the game's speech child (voice/voice_casting.h): session numbers
// in on standard input, status lines out on standard output. Its arguments are
// the phrases to recognise (the spell names, in spell-index order). It listens
// on the default microphone only while a session is open and recognises with
// pocketsphinx against a grammar of exactly those phrases. "--model DIR" before
// the phrases reads the English model from DIR instead of where
// pocketsphinx-en-us installs it (the game never passes it).
//
//   READY            the recogniser is loaded; written once
//   LISTENING n      listening started for session n
//   MIC n            the default microphone could not be opened for session n
//   SPELL n i        phrase i was heard during session n
//   LANGUAGE         no English model is installed; the program ends
//   ERROR            the recogniser failed; the program ends
//
// Standard error logs each heard utterance with its confidence.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "platform/voice_audio.h"
#include "voice/speech_decoder.h"

namespace {

constexpr size_t READ_SAMPLES = 1600;  // 0.1 s a read
constexpr auto IDLE_WAIT = std::chrono::milliseconds(10);

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The session the input asks for, handed from the input loop to the listener.
struct SessionRequest {
    std::mutex lock;
    std::condition_variable changed;
    uint32_t session = 0;   // 0: not listening
    uint64_t serial = 0;    // counts requests, so that "5" after "5" reopens
    bool input_ended = false;
};

void listen(SessionRequest& request, SpeechDecoder& decoder) {
    uint64_t seen = 0;
    uint32_t session = 0;
    VoiceDevice mic;
    std::vector<int16_t> samples(READ_SAMPLES);
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(request.lock);
            if (session == 0)
                request.changed.wait(guard, [&] { return request.input_ended || request.serial != seen; });
            if (request.input_ended) break;
            if (request.serial != seen) {
                seen = request.serial;
                uint32_t wanted = request.session;
                guard.unlock();
                close_voice_device(mic);
                session = wanted;
                if (session != 0) {
                    mic = open_microphone();
                    restart_speech(decoder);
                    say((mic.id ? "LISTENING " : "MIC ") + std::to_string(session));
                    // A session whose microphone failed stays open, deaf, until the next number.
                }
                continue;
            }
        }
        size_t got = read_microphone(mic, samples.data(), samples.size());
        if (got == 0) {
            std::this_thread::sleep_for(IDLE_WAIT);
            continue;
        }
        std::optional<HeardPhrase> heard = feed_speech(decoder, samples.data(), got);
        if (heard && phrase_is_kept(*heard))
            say("SPELL " + std::to_string(session) + " " + std::to_string(heard->phrase));
    }
    close_voice_device(mic);
    release_voice_thread_data();  // SDL keeps per-thread data for threads it did not start
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> phrases(argv + 1, argv + argc);
    SpeechModel model = installed_english_model();
    if (phrases.size() >= 2 && phrases[0] == "--model") {
        model = installed_english_model(phrases[1]);
        phrases.erase(phrases.begin(), phrases.begin() + 2);
    }
    OpenedDecoder opened = open_speech_decoder(model, phrases);
    if (opened.outcome == DecoderOpen::NoModel) {
        say("LANGUAGE");
        return 0;
    }
    if (opened.outcome != DecoderOpen::Ready) {
        say("ERROR");
        return 1;
    }
    say("READY");

    SessionRequest request;
    std::thread listener(listen, std::ref(request), std::ref(*opened.decoder));
    for (std::string line; std::getline(std::cin, line);) {
        // The same rule as the game's own child: a plain decimal number, 0 or a
        // line that is not one stops listening.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        uint32_t wanted = 0;
        bool digits = !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            auto n = parse_u32(line);
            if (n && *n <= 2147483647u) wanted = *n;
        }
        std::lock_guard<std::mutex> guard(request.lock);
        request.session = wanted;
        ++request.serial;
        request.changed.notify_one();
    }
    {
        std::lock_guard<std::mutex> guard(request.lock);
        request.input_ended = true;
        request.changed.notify_one();
    }
    listener.join();
    return 0;
}
