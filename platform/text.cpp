/*
 * Checks and repairs UTF-8, trims white space, and converts between numbers and text, keeping no
 * state of its own between calls. Lossy decoding walks the input with utf8_sequence_length and,
 * where that returns 0, asks broken_sequence_length how many bytes one replacement character
 * covers. The integer parsers share one template that differs by target type and by whether a
 * minus is allowed. Counts are written by append_count, which falls back on the regular plural
 * when no other is given.
 */
#include "platform/text.h"
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Decodes each sequence and then judges the code point, so the lead bytes C0 and C1 pass the mask
// test and fail as overlong forms. C3 A9 gives 3 << 6 | 0x29 = U+00E9. Empty text is valid.
bool is_valid_utf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t cp;
        if (c < 0x80) { ++i; continue; }
        else if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n) return false;
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        if (cp > 0x10FFFF) return false;
        i += size_t(extra) + 1;
    }
    return true;
}

// Decodes nothing: the ranges for the lead byte and the second byte are enough to rule out every
// bad code point.
size_t utf8_sequence_length(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // be a surrogate.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // After F0 a second byte below 90 would be an overlong form; after F4 one above 8F would
        // pass U+10FFFF.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else return 0;
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
    }
    return n;
}

namespace {

// The maximal prefix of a broken sequence that the replacement swallows
// (one U+FFFD each, as the Unicode recommendation counts them).
size_t broken_sequence_length(std::string_view s) {
    // Read without a check, so `s` must not be empty. E2 82 41 gives 2 and leaves the letter A. ED
    // A0 80 gives 1, since A0 is out of range after ED; the other two bytes are then replaced one
    // by one.
    unsigned char c = static_cast<unsigned char>(s[0]);
    size_t n = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 1;
    size_t taken = 1;
    while (taken < n && taken < s.size() && utf8_sequence_length(s.substr(0, taken + 1)) == 0) {
        unsigned char b = static_cast<unsigned char>(s[taken]);
        unsigned char lo = 0x80, hi = 0xBF;
        if (taken == 1) {
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        if (b < lo || b > hi) break;
        ++taken;
    }
    return taken;
}
}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    decode_utf8_lossy_into(bytes, out);
    return out;
}

// `bytes` must not view `out`, which is cleared first. Each pass removes at least one byte, so the
// loop ends. The text can outgrow the reserve, as a single bad byte becomes three.
void decode_utf8_lossy_into(std::string_view bytes, std::string& out) {
    out.clear();
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        size_t n = utf8_sequence_length(bytes);
        if (n > 0) {
            out.append(bytes.substr(0, n));
        } else {
            n = broken_sequence_length(bytes);
            out.append("\xEF\xBF\xBD");
        }
        bytes.remove_prefix(n);
    }
}

namespace {

// Length of the Unicode white-space character at the start (or 0).
size_t space_at_start(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    // substr stops at the end of the text, so a cut sequence compares unequal and nothing past the
    // end is read.
    auto is = [&](std::string_view seq) { return s.substr(0, seq.size()) == seq; };
    if (is("\xC2\x85") || is("\xC2\xA0")) return 2;                 // NEL, NBSP
    if (is("\xE1\x9A\x80")) return 3;                                // ogham space
    if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80) {
        unsigned char d = static_cast<unsigned char>(s[2]);
        if (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;  // U+2000..200A, 2028, 2029, 202F
    }
    if (is("\xE2\x81\x9F") || is("\xE3\x80\x80")) return 3;          // U+205F, U+3000
    return 0;
}

// Tries tails of one, two and three bytes and accepts one only when a single white-space character
// fills it. For text ending in E3 80 80, lengths 1 and 2 fail and 3 matches.
size_t space_at_end(std::string_view s) {
    for (size_t len : {size_t(1), size_t(2), size_t(3)}) {
        if (s.size() < len) break;
        std::string_view tail = s.substr(s.size() - len);
        if (space_at_start(tail) == len) return len;
    }
    return 0;
}

template <typename T>
std::optional<T> parse_integer(std::string_view s, bool allow_minus) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        if (s[0] == '-') {
            if (!allow_minus) return std::nullopt;
            negative = true;
        }
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // A second sign, as in "+-5", a blank or a decimal point is refused here.
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    // Parse the magnitude wide, then range-check in the target type.
    unsigned long long magnitude = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    // Fails when the value needs more than 64 bits; leading zeros are accepted.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    if (negative) {
        if constexpr (std::numeric_limits<T>::is_signed) {
            // The negative range reaches one further than the positive: for int32_t the limit is
            // 2147483648. That magnitude returns min() directly, because for int64_t it does not
            // fit the long long negated below.
            unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1ull;
            if (magnitude > limit) return std::nullopt;
            if (magnitude == limit) return std::numeric_limits<T>::min();
            return static_cast<T>(-static_cast<long long>(magnitude));
        } else {
            if (magnitude != 0) return std::nullopt;
            return T(0);
        }
    }
    if (magnitude > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(magnitude);
}

}  // namespace

std::string_view trim_space(std::string_view s) {
    while (size_t n = space_at_start(s)) s.remove_prefix(n);
    while (size_t n = space_at_end(s)) s.remove_suffix(n);
    return s;
}

std::optional<int32_t> parse_i32(std::string_view s) { return parse_integer<int32_t>(s, true); }
std::optional<int64_t> parse_i64(std::string_view s) { return parse_integer<int64_t>(s, true); }
// The unsigned forms refuse every minus, so "-0" fails here but reads as 0 in parse_i32.
std::optional<uint64_t> parse_u64(std::string_view s) { return parse_integer<uint64_t>(s, false); }
std::optional<uint32_t> parse_u32(std::string_view s) { return parse_integer<uint32_t>(s, false); }
std::optional<uint8_t> parse_u8(std::string_view s) { return parse_integer<uint8_t>(s, false); }

std::optional<float> parse_f32(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // Accept exactly: [sign] (digits [. digits*] | . digits) [(e|E) [sign] digits].
    // Words such as "inf" or "nan" are not decimal numbers.
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." fails.
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // strtod on a bounded copy: "C" locale behaviour for these characters.
    std::string copy(s);
    if (copy[0] == '+') copy.erase(0, 1);
    errno = 0;
    double v = std::strtod(copy.c_str(), nullptr);
    return static_cast<float>(v);  // out of float range becomes inf, as a float parse would
}

std::string format_fixed(float value, int decimals) {
    // The largest float has 39 digits before the point, so with a sign and the point 22 decimals
    // still fit; snprintf cuts anything longer.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, double(value));
    return buf;
}

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool is_vowel(char c) { return std::string_view("aeiou").find(lower_ascii(c)) != std::string_view::npos; }

// The regular plural of `noun` after `out`: the singular with what it takes.
void append_regular_plural(std::string& out, std::string_view noun) {
    const size_t n = noun.size();
    const char last = n > 0 ? lower_ascii(noun[n - 1]) : '\0';
    const char before = n > 1 ? lower_ascii(noun[n - 2]) : '\0';
    // "lobby" becomes "lobbies", while "key", with a vowel before the y, goes on to take "s".
    if (last == 'y' && before >= 'a' && before <= 'z' && !is_vowel(before)) {
        out.append(noun.substr(0, n - 1));
        out += "ies";
        return;
    }
    out += noun;
    // An h counts only after c or s: "torch" takes "es", "month" takes "s".
    const bool sibilant = last == 's' || last == 'x' || last == 'z' || ((before == 'c' || before == 's') && last == 'h');
    out += sibilant ? "es" : "s";
}

}  // namespace

void append_count(std::string& out, uint64_t count, std::string_view singular, std::string_view plural) {
    // The largest uint64_t has 20 digits, so to_chars has room enough. It writes no terminator,
    // hence the explicit end below.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, count);
    out.append(digits, written.ptr);
    out += ' ';
    if (count == 1) out += singular;
    else if (!plural.empty()) out += plural;
    else append_regular_plural(out, singular);
}

std::string format_count(uint64_t count, std::string_view singular, std::string_view plural) {
    std::string out;
    append_count(out, count, singular, plural);
    return out;
}
