// The recogniser of orvek-speech: pocketsphinx with a grammar of exactly the
// given phrases (the spell names), fed 16 kHz mono samples. An utterance ends
// when the voice activity detector hears silence after speech; its best phrase
// comes back with a confidence from 0 to 1 from the acoustic score of the
// grammar's best path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the English model lives (Debian's pocketsphinx-en-us).
struct SpeechModel {
    std::string acoustic;    // folder of the acoustic model
    std::string dictionary;  // pronunciation dictionary
};
// The model under `root` (default: where pocketsphinx-en-us installs it).
SpeechModel installed_english_model(const std::string& root = "/usr/share/pocketsphinx/model/en-us");

struct SpeechDecoder;
struct SpeechDecoderDeleter {
    void operator()(SpeechDecoder* d) const;
};
using SpeechDecoderHandle = std::unique_ptr<SpeechDecoder, SpeechDecoderDeleter>;

enum class DecoderOpen : uint8_t {
    Ready,
    NoModel,  // the English model is not installed
    Failed,   // the recogniser refused the model or the grammar
};

struct OpenedDecoder {
    DecoderOpen outcome = DecoderOpen::Failed;
    SpeechDecoderHandle decoder;
};

// Loads the model and a grammar of `phrases` (case is ignored). A word missing
// from the dictionary is spelled as two dictionary words joined ("witchfire"
// as "witch" + "fire"); a phrase with a word that can't be spelled fails.
OpenedDecoder open_speech_decoder(const SpeechModel& model, const std::vector<std::string>& phrases);

// One finished utterance: the phrase index, or -1 when the grammar found none.
struct HeardPhrase {
    int phrase = -1;
    float confidence = 0.0f;  // 0..1
    int frames = 0;           // 10 ms frames of the utterance
};

// Results below this confidence are dropped.
constexpr float LEAST_CONFIDENCE = 0.65f;

// Whether a finished utterance casts: a phrase of the grammar heard with at
// least LEAST_CONFIDENCE.
inline bool phrase_is_kept(const HeardPhrase& heard) {
    return heard.phrase >= 0 && heard.confidence >= LEAST_CONFIDENCE;
}

// Starts listening afresh (forgets a half-heard utterance).
void restart_speech(SpeechDecoder& decoder);

// Feeds samples; returns the utterance that ended inside them, if one did.
std::optional<HeardPhrase> feed_speech(SpeechDecoder& decoder, const int16_t* samples, size_t count);

// The confidence of a path's acoustic score over `frames` 10 ms frames (in the
// recogniser's scaled log units, each frame scored against its best senone):
// 1 for a path as good as any, and a factor e less for every
// CONFIDENCE_UNITS_PER_FRAME units a frame falls below.
float phrase_confidence(int32_t acoustic_score, int frames);
