// The recogniser of orvek-speech: pocketsphinx with a grammar of exactly the
// given phrases (the spell names), fed 16 kHz mono samples. An utterance ends
// when the voice activity detector hears silence after speech; its best phrase
// comes back with a confidence from 0 to 1: how close the grammar's best path
// scores to an unconstrained phone loop over the same samples.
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
    std::string phone_lm;    // phone language model of the phone loop
};
SpeechModel installed_english_model();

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

// Starts listening afresh (forgets a half-heard utterance).
void restart_speech(SpeechDecoder& decoder);

// Feeds samples; returns the utterance that ended inside them, if one did.
std::optional<HeardPhrase> feed_speech(SpeechDecoder& decoder, const int16_t* samples, size_t count);

// The confidence of the grammar path's acoustic score against the phone
// loop's, each with its own count of 10 ms frames (scores in the recogniser's
// scaled log units): 1 when the grammar path scores a frame as well as the
// phone loop or better, and a factor e less for every
// CONFIDENCE_UNITS_PER_FRAME units a frame it loses.
float phrase_confidence(int32_t grammar_score, int grammar_frames, int32_t phone_score, int phone_frames);
