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

constexpr const char* MODEL_ROOT = "/usr/share/pocketsphinx/model/en-us";
constexpr const char* GRAMMAR_SEARCH = "spells";
constexpr const char* PHONE_SEARCH = "phones";
// Acoustic score units a 10 ms frame the grammar path may lose to the phone
// loop for each factor e of confidence. Spell names spoken by espeak-ng lost
// up to 12 a frame (a confidence of 0.67); speech forced onto a spell name
// loses 2 to 15 (see docs/voice.md), so this drops only the worst matches.
// Most speech that is no spell name never reaches the grammar's end and
// gives no phrase at all.
constexpr double CONFIDENCE_UNITS_PER_FRAME = 30.0;
constexpr size_t LEAD_SAMPLES = 8000;                  // 0.5 s kept before speech starts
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
    std::vector<int16_t> heard;        // samples of the utterance so far, with a short lead
    bool in_speech = false;
    bool started = false;
};

void SpeechDecoderDeleter::operator()(SpeechDecoder* d) const {
    if (!d) return;
    if (d->ps) ps_free(d->ps);
    delete d;
}

SpeechModel installed_english_model() {
    std::string root = MODEL_ROOT;
    return SpeechModel{root + "/en-us", root + "/cmudict-en-us.dict", root + "/en-us-phone.lm.bin"};
}

float phrase_confidence(int32_t grammar_score, int grammar_frames, int32_t phone_score, int phone_frames) {
    if (grammar_frames <= 0 || phone_frames <= 0) return 0.0f;
    double per_frame = double(grammar_score) / grammar_frames - double(phone_score) / phone_frames;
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
    if (!fs::is_directory(model.acoustic, ec) || !fs::is_regular_file(model.dictionary, ec) ||
        !fs::is_regular_file(model.phone_lm, ec))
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
    if (ps_set_allphone_file(d->ps, PHONE_SEARCH, model.phone_lm.c_str()) != 0) return {DecoderOpen::Failed, nullptr};
    if (ps_set_search(d->ps, GRAMMAR_SEARCH) != 0) return {DecoderOpen::Failed, nullptr};
    restart_speech(*d);
    if (!d->started) return {DecoderOpen::Failed, nullptr};
    return {DecoderOpen::Ready, std::move(d)};
}

void restart_speech(SpeechDecoder& d) {
    if (d.started) ps_end_utt(d.ps);
    d.heard.clear();
    d.in_speech = false;
    d.started = ps_start_utt(d.ps) == 0;
}

namespace {

// The acoustic part of the best path's score: language and insertion scores
// left out, so that the grammar and the phone loop compare like with like.
int32_t acoustic_score(ps_decoder_t* ps) {
    int32_t total = 0;
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        int32_t ascr = 0, lscr = 0, lback = 0;
        ps_seg_prob(seg, &ascr, &lscr, &lback);
        total += ascr;
    }
    return total;
}

// The phone loop's score and frames over the utterance's samples.
std::pair<int32_t, int> phone_loop_score(SpeechDecoder& d) {
    int32_t score = 0;
    int frames = 0;
    if (ps_set_search(d.ps, PHONE_SEARCH) == 0 && ps_start_utt(d.ps) == 0) {
        ps_process_raw(d.ps, d.heard.data(), d.heard.size(), FALSE, TRUE);
        ps_end_utt(d.ps);
        if (ps_get_hyp(d.ps, &score)) score = acoustic_score(d.ps), frames = ps_get_n_frames(d.ps);
    }
    ps_set_search(d.ps, GRAMMAR_SEARCH);
    return {score, frames};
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
        auto [phone_score, phone_frames] = phone_loop_score(d);
        heard.confidence = phrase_confidence(grammar_score, heard.frames, phone_score, phone_frames);
        // Standard error is the speech program's log (the game discards it).
        std::fprintf(stderr, "heard \"%s\" grammar %d/%d phone %d/%d confidence %.3f\n", hyp, grammar_score,
                     heard.frames, phone_score, phone_frames, heard.confidence);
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
    d.heard.insert(d.heard.end(), samples, samples + count);
    ps_process_raw(d.ps, samples, count, FALSE, FALSE);
    bool now = ps_get_in_speech(d.ps) != 0;
    if (now) d.in_speech = true;
    if (d.in_speech && !now) return finish_utterance(d);
    if (!d.in_speech && d.heard.size() > LEAD_SAMPLES)
        d.heard.erase(d.heard.begin(), d.heard.end() - LEAD_SAMPLES);
    if (d.heard.size() > LONGEST_UTTERANCE) {
        HeardPhrase too_long;  // no spell name runs this long
        too_long.frames = int(d.heard.size() / 160);
        restart_speech(d);
        return too_long;
    }
    return std::nullopt;
}
