#include "voice/speech_decoder.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

constexpr const char* GRAMMAR_SEARCH = "spells";
// Acoustic score units a 10 ms frame may fall below the frame's best senone
// for each factor e of confidence. Spell names spoken by espeak-ng scored 14
// to 39 below a frame (confidence 0.87 to 0.68); speech forced onto a spell
// name scored 29 to 36, so this drops only the worst matches. Most speech that
// is no spell name never reaches the grammar's end and gives no phrase at all
// (see docs/voice.md).
constexpr double CONFIDENCE_UNITS_PER_FRAME = 100.0;
constexpr size_t LONGEST_UTTERANCE = 10 * 16000;       // 10 s: longer is no spell name

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> words_of(const std::string& phrase) {
    std::vector<std::string> words;
    std::istringstream in(lower(phrase));
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

struct SpeechDecoder {
    ps_decoder_t* ps = nullptr;
    std::vector<std::string> phrases;  // lower case, single spaces
    size_t speech_samples = 0;         // samples fed since speech started
    bool in_speech = false;
    bool started = false;
};

void SpeechDecoderDeleter::operator()(SpeechDecoder* d) const {
    if (!d) return;
    if (d->ps) ps_free(d->ps);
    delete d;
}

SpeechModel installed_english_model(const std::string& root) {
    return SpeechModel{root + "/en-us", root + "/cmudict-en-us.dict"};
}

float phrase_confidence(int32_t acoustic_score, int frames) {
    if (frames <= 0) return 0.0f;
    double per_frame = double(acoustic_score) / frames;
    return float(std::exp(std::min(0.0, per_frame) / CONFIDENCE_UNITS_PER_FRAME));
}

namespace {

// The dictionary's pronunciations of the words asked for (first entry each).
std::map<std::string, std::string> read_pronunciations(const std::string& path) {
    std::map<std::string, std::string> found;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string word = line.substr(0, space);
        if (word.find('(') != std::string::npos) continue;  // alternative pronunciations
        found.emplace(word, line.substr(space + 1));
    }
    return found;
}

// Adds every grammar word the dictionary lacks as two dictionary words joined.
bool spell_missing_words(ps_decoder_t* ps, const std::string& dictionary, const std::vector<std::string>& phrases) {
    std::map<std::string, std::string> dict;
    bool dict_read = false;
    for (const std::string& phrase : phrases) {
        for (const std::string& word : words_of(phrase)) {
            char* known = ps_lookup_word(ps, word.c_str());
            if (known) {
                ckd_free(known);
                continue;
            }
            if (!dict_read) dict = read_pronunciations(dictionary), dict_read = true;
            bool added = false;
            for (size_t cut = 2; cut + 2 <= word.size() && !added; ++cut) {
                auto a = dict.find(word.substr(0, cut)), b = dict.find(word.substr(cut));
                if (a == dict.end() || b == dict.end()) continue;
                std::string phones = a->second + " " + b->second;
                added = ps_add_word(ps, word.c_str(), phones.c_str(), TRUE) >= 0;
            }
            if (!added) return false;
        }
    }
    return true;
}

std::string grammar_text(const std::vector<std::string>& phrases) {
    std::string g = "#JSGF V1.0;\ngrammar spells;\npublic <spell> = ";
    for (size_t i = 0; i < phrases.size(); ++i) g += (i ? " | " : "") + phrases[i];
    return g + ";\n";
}

}  // namespace

OpenedDecoder open_speech_decoder(const SpeechModel& model, const std::vector<std::string>& phrases) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(model.acoustic, ec) || !fs::is_regular_file(model.dictionary, ec))
        return {DecoderOpen::NoModel, nullptr};
    if (phrases.empty()) return {DecoderOpen::Failed, nullptr};

    err_set_logfp(nullptr);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acoustic.c_str(), "-dict",
                                   model.dictionary.c_str(), "-samprate", "16000", "-dither", "yes", "-logfn",
                                   "/dev/null", nullptr);
    if (!config) return {DecoderOpen::Failed, nullptr};
    SpeechDecoderHandle d(new SpeechDecoder);
    d->ps = ps_init(config);
    cmd_ln_free_r(config);  // the decoder holds its own reference
    if (!d->ps) return {DecoderOpen::Failed, nullptr};
    for (const std::string& p : phrases) {
        std::string joined;
        for (const std::string& w : words_of(p)) joined += (joined.empty() ? "" : " ") + w;
        d->phrases.push_back(joined);
    }
    if (!spell_missing_words(d->ps, model.dictionary, d->phrases)) return {DecoderOpen::Failed, nullptr};
    std::string grammar = grammar_text(d->phrases);
    if (ps_set_jsgf_string(d->ps, GRAMMAR_SEARCH, grammar.c_str()) != 0) return {DecoderOpen::Failed, nullptr};
    if (ps_set_search(d->ps, GRAMMAR_SEARCH) != 0) return {DecoderOpen::Failed, nullptr};
    restart_speech(*d);
    if (!d->started) return {DecoderOpen::Failed, nullptr};
    return {DecoderOpen::Ready, std::move(d)};
}

void restart_speech(SpeechDecoder& d) {
    if (d.started) ps_end_utt(d.ps);
    d.speech_samples = 0;
    d.in_speech = false;
    d.started = ps_start_utt(d.ps) == 0;
}

namespace {

// The acoustic part of the best path's score (language and insertion scores
// left out). The recogniser scores each frame against the best senone of that
// frame, so 0 is a path as good as any could be.
int32_t acoustic_score(ps_decoder_t* ps) {
    int32_t total = 0;
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        int32_t ascr = 0, lscr = 0, lback = 0;
        ps_seg_prob(seg, &ascr, &lscr, &lback);
        total += ascr;
    }
    return total;
}

HeardPhrase finish_utterance(SpeechDecoder& d) {
    HeardPhrase heard;
    ps_end_utt(d.ps);
    d.started = false;
    int32_t grammar_score = 0;
    const char* hyp = ps_get_hyp(d.ps, &grammar_score);
    heard.frames = ps_get_n_frames(d.ps);
    if (hyp) grammar_score = acoustic_score(d.ps);
    if (hyp) {
        auto it = std::find(d.phrases.begin(), d.phrases.end(), std::string(hyp));
        if (it != d.phrases.end()) heard.phrase = int(it - d.phrases.begin());
    }
    if (heard.phrase >= 0) {
        heard.confidence = phrase_confidence(grammar_score, heard.frames);
        // Standard error is the speech program's log (the game discards it).
        std::fprintf(stderr, "heard \"%s\" acoustic score %d over %d frames, confidence %.3f\n", hyp, grammar_score,
                     heard.frames, heard.confidence);
    } else {
        std::fprintf(stderr, "heard no phrase in %d frames\n", heard.frames);
    }
    restart_speech(d);
    return heard;
}

}  // namespace

std::optional<HeardPhrase> feed_speech(SpeechDecoder& d, const int16_t* samples, size_t count) {
    if (!d.started) restart_speech(d);
    if (!d.started) return std::nullopt;
    ps_process_raw(d.ps, samples, count, FALSE, FALSE);
    bool now = ps_get_in_speech(d.ps) != 0;
    if (now) d.in_speech = true;
    if (d.in_speech && !now) return finish_utterance(d);
    if (d.in_speech) d.speech_samples += count;
    if (d.speech_samples > LONGEST_UTTERANCE) {
        HeardPhrase too_long;  // no spell name runs this long
        too_long.frames = int(d.speech_samples / 160);
        restart_speech(d);
        return too_long;
    }
    return std::nullopt;
}
