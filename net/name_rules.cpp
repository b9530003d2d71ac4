/*
 * Judges a party name in two stages: cheap length and character checks, then a word filter. The
 * filter derives several forms of the name, since each kind of term needs its own: lower-cased
 * text for numeric codes, letters less the allowed words for substrings, and separate words for
 * whole-word terms. The first hit ends the search and is returned as the term is listed. Nothing
 * is kept between calls.
 */
#include "net/name_rules.h"

#include <string_view>

namespace {

#include "net/name_terms.inc"

// Innocent words that contain a substring term; removed from the letters
// before the substring search, in this order.
constexpr std::string_view ALLOW_LIST[] = {"scunthorpe", "penistone", "cockburn", "assassin", "classic",
                                           "passion",    "massive",   "bassist",  "grape",    "drape",
                                           "therapist",  "knight",    "night",    "snigger"};

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_upper(c) || is_lower(c); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char to_lower(char c) { return is_upper(c) ? char(c - 'A' + 'a') : c; }

std::string letters_of(std::string_view s) {
    std::string out;
    for (char c : s)
        if (is_letter(c)) out += c;
    return out;
}

// The key of a term: lower-case letters and digits only.
std::string term_key(std::string_view term) {
    std::string out;
    for (char c : term) {
        c = to_lower(c);
        if (is_lower(c) || is_digit(c)) out += c;
    }
    return out;
}

void remove_all(std::string& text, std::string_view word) {
    // The search resumes at the cut, so a word formed by the cut itself stays: "grgrapeape"
    // becomes "grape". An empty word would be found forever; callers must not pass one.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
}

}  // namespace

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = to_lower(c);
    return out;
}

std::string fold_name_lookalikes(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
            case '!': case '1': case '|': out += 'i'; break;
            case '$': case '5': out += 's'; break;
            case '0': out += 'o'; break;
            case '3': out += 'e'; break;
            case '4': case '@': out += 'a'; break;
            case '7': out += 't'; break;
            case '8': out += 'b'; break;
            case '9': out += 'g'; break;
            default: out += to_lower(c);
        }
    }
    return out;
}

// Case is kept because split_name_words needs it: "B4Dog" becomes "BaDog", then "ba" and "dog".
std::string map_name_digits(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
            case '0': out += 'o'; break;
            case '1': out += 'i'; break;
            case '3': out += 'e'; break;
            case '4': out += 'a'; break;
            case '5': out += 's'; break;
            case '7': out += 't'; break;
            case '8': out += 'b'; break;
            case '9': out += 'g'; break;
            default: out += c;
        }
    }
    return out;
}

std::string collapse_repeated_letters(std::string_view text) {
    std::string out;
    for (char c : text)
        if (out.empty() || out.back() != c) out += c;
    return out;
}

// A run of capitals stays one word: "MyDOG_cat" gives "my", "dog", "cat".
std::vector<std::string> split_name_words(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    char previous = 0;
    for (char c : name) {
        if (is_letter(c)) {
            if (is_upper(c) && is_lower(previous) && !word.empty()) {
                words.push_back(word);
                word.clear();
            }
            word += to_lower(c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
        // Keeps the original case, as the lower-to-upper test could not work on the lowered
        // letter.
        previous = c;
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::optional<std::string> is_offensive_name(std::string_view name, const std::vector<std::string>& extra_terms) {
    const std::string folded = fold_name_lookalikes(name);
    const std::string letters = letters_of(folded);
    const std::string squeezed = collapse_repeated_letters(letters);

    // Numeric codes are sought before folding, which would turn their digits into letters.
    const std::string lowered = lower_ascii(name);
    for (std::string_view code : NUMERIC_CODES)
        if (lowered.find(code) != std::string::npos) return std::string(code);

    std::string stripped = letters;
    for (std::string_view word : ALLOW_LIST) remove_all(stripped, word);
    // Squeezed only after the removal: "classic" would already be "clasic" and no longer match the
    // allow-list.
    const std::string stripped_squeezed = collapse_repeated_letters(stripped);

    auto substring_match = [&](std::string_view term) -> bool {
        const std::string key = term_key(term);
        // An empty key would be found in every name, and a very short one in many innocent names.
        if (key.size() < 3) return false;
        if (stripped.find(key) != std::string::npos) return true;
        const std::string key_squeezed = collapse_repeated_letters(key);
        // The squeezed key needs four characters of its own: "hello" becomes "helo" and matches
        // "heelllo", but "ball" becomes "bal" and is sought only unsqueezed.
        return key_squeezed.size() >= 4 && stripped_squeezed.find(key_squeezed) != std::string::npos;
    };
    for (std::string_view term : SUBSTRING_TERMS)
        if (substring_match(term)) return std::string(term);
    for (const std::string& term : extra_terms)
        if (substring_match(term)) return term;

    std::vector<std::string> words = split_name_words(map_name_digits(name));
    // The whole name counts as a word too, so that letters set apart by underscores, as in
    // "b_a_d", are read together. Allowed words are still in it.
    words.push_back(letters);
    words.push_back(squeezed);
    for (const std::string& w : words) {
        const std::string w_squeezed = collapse_repeated_letters(w);
        for (std::string_view t : WHOLE_WORD_TERMS) {
            if (w == t || w_squeezed == t) return std::string(t);
            // One final "s" is dropped to catch plurals. The word can be empty when a name without
            // letters is passed in directly.
            if (!w.empty() && w.back() == 's' && std::string_view(w).substr(0, w.size() - 1) == t)
                return std::string(t);
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> validate_player_name(std::string_view name,
                                                     const std::vector<std::string>& extra_terms) {
    if (name.size() < NAME_MIN_BYTES || name.size() > NAME_MAX_BYTES) return NAME_LENGTH_MESSAGE;
    for (char c : name)
        if (!is_letter(c) && !is_digit(c) && c != '_') return NAME_CHARACTERS_MESSAGE;
    // The length check above guarantees that there is a first character.
    if (!is_letter(name[0])) return NAME_CHARACTERS_MESSAGE;
    if (is_offensive_name(name, extra_terms)) return NAME_REFUSED_MESSAGE;
    return std::nullopt;
}
