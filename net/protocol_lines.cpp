/*
 * Builds the relay protocol's text lines and parses the ones party members exchange. Writers join
 * fields with single spaces; readers split at Unicode white space, check the tag and id, then turn
 * each field into a bounded value or a default, so one bad number need not cost the whole line.
 * Free text from other parties goes through a UTF-8 decoder that drops control and format
 * characters. Keys, proofs and attempt values are wrapped around finished lines by separate
 * helpers. Nothing is kept between calls, but several results are views into the caller's text,
 * which has to outlive them.
 */
#include "net/protocol_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <numbers>
#include <utility>

#include <sodium.h>

#include "net/lobby_codes.h"
#include "platform/text.h"

namespace {

// Decodes one UTF-8 sequence at s[i]; gives the code point and its length, or
// length 0 for an invalid sequence.
std::pair<uint32_t, size_t> utf8_at(std::string_view s, size_t i) {
    const auto b0 = uint8_t(s[i]);
    if (b0 < 0x80) return {b0, 1};
    size_t len;
    uint32_t cp;
    // Starting at C2 rather than C0 rules out two-byte overlong forms here, which is why the check
    // after the loop covers lengths 3 and 4 only.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return {0, 0};
    }
    if (i + len > s.size()) {
        // A truncated sequence: still invalid, but the caller needs to know
        // how far its valid prefix reaches; report it as one bad byte.
        return {0, 0};
    }
    for (size_t k = 1; k < len; ++k) {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80) return {0, 0};
        cp = cp << 6 | (b & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past U+10FFFF. For example E0 80 AF has
    // well-formed continuation bytes but decodes to 0x2F, below 0x800, so it is invalid and not a
    // second spelling of "/".
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return {0, 0};
    return {cp, len};
}

// Length of the maximal prefix of an invalid sequence at s[i] that one U+FFFD
// replaces (at least 1), following the usual "maximal subpart" rule.
size_t invalid_run(std::string_view s, size_t i) {
    const auto b0 = uint8_t(s[i]);
    size_t need;
    // These bounds apply to the second byte alone; later bytes take the full 80..BF. The narrowed
    // cases mirror the overlong, surrogate and upper-limit checks in utf8_at.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 == 0xE0) need = 2, lo = 0xA0;
    else if (b0 == 0xED) need = 2, hi = 0x9F;
    else if (b0 >= 0xE1 && b0 <= 0xEF) need = 2;
    else if (b0 == 0xF0) need = 3, lo = 0x90;
    else if (b0 == 0xF4) need = 3, hi = 0x8F;
    else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
    else return 1;
    size_t n = 1;
    // Stops before the first byte that cannot continue the sequence, so that byte is decoded
    // afresh. E2 82 41 gives 2: one replacement character, then "A" survives. ED A0 80 gives 1,
    // because A0 is above 9F.
    for (size_t k = 0; k < need && i + n < s.size(); ++k) {
        const auto b = uint8_t(s[i + n]);
        if (b < (k == 0 ? lo : 0x80) || b > (k == 0 ? hi : 0xBF)) break;
        ++n;
    }
    return n;
}

// Expects a code point that utf8_at has accepted; it does no range check itself. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Infinity and NaN count as unreadable. This has to happen before callers clamp, since std::clamp
// passes NaN through unchanged.
float float_or(std::string_view field, float fallback) {
    const auto v = parse_f32(field);
    if (!v || !std::isfinite(*v)) return fallback;
    return *v;
}

// Keeps "unreadable" apart from a real 0, for fields where a default would be misleading: health
// and the cast group.
std::optional<float> finite(std::string_view field) {
    const auto v = parse_f32(field);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::string fixed(float v, int decimals) { return format_fixed(v, decimals); }

// The shortest text that reads back to the same float.
std::string plain(float v) {
    // Shortest form may use an exponent: 100000 is written "1e+05", so whatever reads the field
    // must accept that notation.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

bool is_unicode_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The pieces are views into `text`, valid only as long as its storage is.
void split_fields_into(std::string_view text, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t i = 0, start = 0;
    bool in_field = false;
    while (i < text.size()) {
        auto [cp, len] = utf8_at(text, i);
        // An undecodable byte counts as one ordinary character, so broken UTF-8 stays inside its
        // field and never separates two.
        if (len == 0) len = 1, cp = 0xFFFD;
        if (is_unicode_space(cp)) {
            if (in_field) fields.push_back(text.substr(start, i - start));
            in_field = false;
        } else if (!in_field) {
            in_field = true;
            start = i;
        }
        i += len;
    }
    if (in_field) fields.push_back(text.substr(start));
}

std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    split_fields_into(text, fields);
    return fields;
}

size_t split_leading_fields(std::string_view text, std::span<std::string_view> into) {
    size_t count = 0, i = 0, start = 0;
    bool in_field = false;
    // Testing the count here ends the scan as soon as the last slot is filled. With two slots, "a
    // b c" stores "a" and "b" at the spaces after them and never reaches "c".
    while (i < text.size() && count < into.size()) {
        auto [cp, len] = utf8_at(text, i);
        if (len == 0) len = 1, cp = 0xFFFD;
        if (is_unicode_space(cp)) {
            if (in_field) into[count++] = text.substr(start, i - start);
            in_field = false;
        } else if (!in_field) {
            in_field = true;
            start = i;
        }
        i += len;
    }
    // Stores a field that runs to the end of the text, with no space after it to trigger the store
    // in the loop. When the loop ended on a full `into`, `in_field` is already false.
    if (in_field && count < into.size()) into[count++] = text.substr(start, i - start);
    return count;
}

namespace {

// Every code point of category Cf in Unicode 14.0 (as Python's unicodedata
// lists them), first and last of each run, in order.
constexpr std::pair<uint32_t, uint32_t> FORMAT_CHARACTERS[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// The limit counts code points, not bytes: 220 kept characters can take up to 880 bytes.
std::string clean_text(std::string_view text, size_t limit) {
    std::string out;
    size_t kept = 0, i = 0;
    while (i < text.size() && kept < limit) {
        auto [cp, len] = utf8_at(text, i);
        if (len == 0) {
            // U+FFFD in UTF-8. A whole broken sequence yields one of them and uses up one
            // character of the limit.
            out += "\xEF\xBF\xBD";
            ++kept;
            i += invalid_run(text, i);
            continue;
        }
        const bool control = cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
        // Dropped characters do not count towards the limit, so invisible ones cannot crowd out
        // readable text.
        if (!control && !is_format_character(cp)) {
            append_utf8(out, cp);
            ++kept;
        }
        i += len;
    }
    return out;
}

}  // namespace

bool is_format_character(uint32_t code_point) {
    // Finds the first run starting after the code point; the run before it is the one candidate.
    // U+200C lands after 200B..200F and is inside it, while U+2065 falls between 2060..2064 and
    // 2066..206F. The search relies on the table staying sorted.
    const auto after = std::upper_bound(std::begin(FORMAT_CHARACTERS), std::end(FORMAT_CHARACTERS), code_point,
                                        [](uint32_t cp, const auto& run) { return cp < run.first; });
    return after != std::begin(FORMAT_CHARACTERS) && code_point <= std::prev(after)->second;
}

std::string sanitize_text(std::string_view text, size_t limit) { return clean_text(text, limit); }

// The order of the fields is the format: read_state_line_into picks them by position, so both must
// change together.
void write_state_line_into(const StateLine& s, std::string& line) {
    // Piece by piece into the caller's storage: each number is short enough
    // to need no storage of its own.
    const auto field = [&line](std::string_view text) {
        line += ' ';
        line += text;
    };
    // Replaces whatever the previous line left while keeping the string's capacity.
    line.assign("D P");
    field(std::to_string(s.id));
    // Must be non-empty and free of white space. An empty name would leave two adjacent spaces,
    // which the reader treats as one separator, and all later fields would shift down by one.
    field(s.name);
    field(fixed(s.x, 3));
    field(fixed(s.z, 3));
    field(fixed(s.height, 2));
    field(fixed(s.yaw, 3));
    field(std::to_string(s.depth));
    field(s.in_village ? "1" : "0");
    field(s.in_tavern ? "1" : "0");
    field(fixed(s.attack, 2));
    // A missing health goes out as 0.0; the line has no way to say "none".
    field(fixed(s.health.value_or(0), 1));
    field("A");
    field(std::to_string(s.weapon));
    // Written exactly, unlike the rounded fields around it, so the reader gets the same float
    // back.
    field(plain(s.max_health));
    field(fixed(s.guard, 2));
    field(fixed(s.crouch, 2));
    field(fixed(s.dodge, 3));
    field(fixed(s.flask, 3));
    field(fixed(s.ward, 3));
    // Without a spell the line ends at 21 fields; the cast group brings it to 28, the count the
    // reader tests for.
    if (s.spell != 255) {
        field(std::to_string(s.spell));
        field(fixed(s.cast_clock, 3));
        field(fixed(s.origin_x, 3));
        field(fixed(s.origin_z, 3));
        field(fixed(s.angle, 3));
        field(fixed(s.target_x, 3));
        field(fixed(s.target_z, 3));
    }
}

std::string write_state_line(const StateLine& s) {
    std::string line;
    write_state_line_into(s, line);
    return line;
}

bool read_state_line_into(std::string_view line, uint8_t own_id, StateLine& s) {
    // The fields past the last one read are never looked at.
    std::array<std::string_view, 28> fields;
    const size_t count = split_leading_fields(line, fields);
    const std::span<const std::string_view> f(fields.data(), count);
    // Thirteen fields reach up to health; the "A" extension is optional, so shorter lines without
    // it are still accepted.
    if (f.size() < 13 || f[0] != "D" || f[1] != "P") return false;
    const auto id = parse_u8(f[2]);
    if (!id || *id > 3 || *id == own_id) return false;
    // The name is moved out before the reset below, which would otherwise discard its buffer.
    std::string name = std::move(s.name);  // keeps its storage
    name.clear();
    s = StateLine{};
    s.name = std::move(name);
    s.id = *id;
    // Characters outside this set are dropped, not refused, so the name may end up shorter or even
    // empty.
    for (char c : f[3]) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (ok && s.name.size() < size_t(NAME_MAX_LETTERS)) s.name += c;
    }
    s.x = float_or(f[4], 0);
    s.z = float_or(f[5], 0);
    s.height = std::clamp(float_or(f[6], 0), -1.0f, 8.0f);
    constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
    // fmod keeps the sign of its input, hence the correction after it: 7 becomes about 0.717, and
    // -1 stays -1 until adding 2π makes it about 5.283.
    float yaw = std::fmod(float_or(f[7], 0), TAU);
    if (yaw < 0) yaw += TAU;
    s.yaw = yaw;
    const float depth = float_or(f[8], 0);
    // The bounds come before the cast because converting an out-of-range float to an integer is
    // undefined. As a float the upper constant is 2^32, so the largest value actually cast is
    // 4294967040. Passing through float also rounds depths above 2^24: 16777217 reads as 16777216.
    s.depth = depth <= 0 ? 0 : depth >= 4294967295.0f ? 4294967295u : uint32_t(depth);
    s.in_village = f[9] == "1";
    s.in_tavern = f[10] == "1";
    s.attack = std::clamp(float_or(f[11], 0), 0.0f, 1.0f);
    s.health = finite(f[12]);

    // If the marker is missing or the group is cut short, all of its fields keep the struct's
    // defaults.
    if (f.size() >= 21 && f[13] == "A") {
        const auto weapon = parse_u8(f[14]);
        s.weapon = weapon && *weapon <= 4 ? *weapon : 0;
        s.max_health = std::clamp(float_or(f[15], 100), 1.0f, 100000.0f);
        s.guard = std::clamp(float_or(f[16], 0), 0.0f, 1.0f);
        s.crouch = std::clamp(float_or(f[17], 0), 0.0f, 1.0f);
        s.dodge = std::clamp(float_or(f[18], 0), 0.0f, 0.34f);
        s.flask = std::clamp(float_or(f[19], 0), 0.0f, 0.75f);
        s.ward = std::clamp(float_or(f[20], 0), 0.0f, 2.0f);
        if (f.size() >= 28) {
            const auto spell = parse_u8(f[21]);
            const auto clock = finite(f[22]);
            const auto ox = finite(f[23]), oz = finite(f[24]), angle = finite(f[25]);
            const auto tx = finite(f[26]), tz = finite(f[27]);
            // The cast is taken whole or not at all: one bad field leaves `spell` at 255, and the
            // rest of the state is still used. Checking everything before assigning avoids a
            // half-filled cast.
            if (spell && *spell < 12 && clock && *clock >= 0 && *clock <= 0.48f && ox && oz && angle && tx && tz) {
                s.spell = *spell;
                s.cast_clock = *clock;
                s.origin_x = *ox;
                s.origin_z = *oz;
                s.angle = *angle;
                s.target_x = *tx;
                s.target_z = *tz;
            }
        }
    }
    return true;
}

std::optional<StateLine> read_state_line(std::string_view line, uint8_t own_id) {
    StateLine s;
    if (!read_state_line_into(line, own_id, s)) return std::nullopt;
    return s;
}

std::string write_voice_line(uint8_t id, std::string_view payload) {
    return "D V " + std::to_string(id) + " " + std::string(payload);
}

std::optional<VoiceLine> read_voice_line(std::string_view line, uint8_t own_id) {
    const auto f = split_fields(line);
    if (f.size() < 4 || f[0] != "D" || f[1] != "V") return std::nullopt;
    const auto id = parse_u8(f[2]);
    if (!id || *id > 3 || *id == own_id) return std::nullopt;
    // The payload is the fourth field alone and points into `line`, so it must be used or copied
    // before that buffer is reused.
    return VoiceLine{*id, f[3]};
}

// The first "|" ends the title on reading, so a title must not contain one; the body may.
std::string write_announcement_line(uint32_t seconds_left, std::string_view title, std::string_view body) {
    return "D AN " + std::to_string(seconds_left) + " " + std::string(title) + "|" + std::string(body);
}

std::optional<Announcement> read_announcement_line(std::string_view line) {
    const auto f = split_fields(line);
    if (f.size() < 4 || f[0] != "D" || f[1] != "AN") return std::nullopt;
    Announcement a;
    // An unreadable time becomes 8 seconds, while a readable one is clamped: 0 is shown for 3
    // seconds.
    a.seconds = std::clamp(float_or(f[2], 8), 3.0f, 600.0f);
    // The text after the line's third space character.
    size_t pos = 0;
    // Searches the raw line because the split fields have lost the spacing inside the text. In "D
    // AN 30 Big news|Now" the third space is the one after "30", leaving "Big news|Now".
    for (int k = 0; k < 3 && pos != std::string_view::npos; ++k) {
        pos = line.find(' ', pos);
        if (pos != std::string_view::npos) ++pos;
    }
    const std::string_view text = pos == std::string_view::npos ? std::string_view() : line.substr(pos);
    const size_t bar = text.find('|');
    if (bar == std::string_view::npos) {
        a.title = "Announcement";
        a.body = sanitize_text(text, ANNOUNCEMENT_BODY_MAX);
    } else {
        a.title = sanitize_text(text.substr(0, bar), ANNOUNCEMENT_TITLE_MAX);
        a.body = sanitize_text(text.substr(bar + 1), ANNOUNCEMENT_BODY_MAX);
    }
    return a;
}

std::string write_bye_line(uint8_t id) { return "D BYE " + std::to_string(id); }

// Unlike the state and voice readers, this one does not refuse the reader's own id or one above 3;
// the caller has to match it.
std::optional<ByeLine> read_bye_line(std::string_view line) {
    const auto f = split_fields(line);
    if (f.size() < 3 || f[0] != "D" || f[1] != "BYE") return std::nullopt;
    return ByeLine{parse_u8(f[2])};
}

std::string write_make_line(uint64_t token) { return "MK " + std::to_string(token); }
std::string write_make_line(uint64_t token, std::string_view code) {
    return "MK " + std::to_string(token) + " " + std::string(code);
}
std::string write_join_line(std::string_view code) { return "JN " + std::string(code); }
// The reason goes last because it may contain spaces of its own.
std::string write_report_line(uint8_t target, std::string_view reason) {
    return "RP " + std::to_string(target) + " " + std::string(reason);
}
std::string write_code_line(std::string_view code) { return "CODE " + std::string(code); }
std::string write_ok_line(uint8_t id, uint64_t token) {
    return "OK " + std::to_string(id) + " " + std::to_string(token);
}
// The key is appended to the shorter form, so the leading fields keep their positions in both.
std::string write_code_line(std::string_view code, std::string_view key) {
    return write_code_line(code) + " " + std::string(key);
}
std::string write_ok_line(uint8_t id, uint64_t token, std::string_view key) {
    return write_ok_line(id, token) + " " + std::string(key);
}
std::string write_kick_line(std::string_view message) { return "KICK " + std::string(message); }

namespace {
// True for an empty text, so callers test the length as well.
bool proof_characters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '9'); });
}
// Whether two secret texts of `chars` characters are the same, compared in
// constant time (libsodium's sodium_memcmp).
bool same_secret_text(std::string_view secret, std::string_view given, size_t chars) {
    // The lengths are checked first because sodium_memcmp reads `chars` bytes from both sides.
    // This also means an empty secret matches nothing, not even another empty text.
    return secret.size() == chars && given.size() == chars && sodium_memcmp(secret.data(), given.data(), chars) == 0;
}
}  // namespace

// PROOF_STAND_IN has an allowed length but fails on its hyphens, so it cannot be taken for a
// proof.
bool is_proof_text(std::string_view text) {
    return text.size() >= PROOF_MIN_CHARS && text.size() <= PROOF_MAX_CHARS && proof_characters(text);
}
bool is_member_key_text(std::string_view text) { return text.size() == MEMBER_KEY_CHARS && proof_characters(text); }

bool same_member_key(std::string_view key, std::string_view given) { return same_secret_text(key, given, MEMBER_KEY_CHARS); }
std::string write_who_line(std::string_view key) { return std::string(WHO_TAG) + " " + std::string(key); }
// `key` and `line` must not point into `out`, which is cleared before they are copied.
void write_member_line_into(std::string_view key, std::string_view line, std::string& out) {
    out.clear();
    out.append(MEMBER_TAG).append(1, ' ').append(key).append(1, ' ').append(line);
}
std::string write_member_line(std::string_view key, std::string_view line) {
    std::string out;
    // The extra 2 is for the two separating spaces, so the line is built with a single
    // reservation.
    out.reserve(MEMBER_TAG.size() + key.size() + line.size() + 2);
    write_member_line_into(key, line, out);
    return out;
}
std::string write_proof_line(std::string_view proof) { return std::string(PROOF_TAG) + " " + std::string(proof); }
std::string write_proven_line(std::string_view proof, std::string_view line) {
    std::string out;
    out.reserve(PROOF_TAG.size() + proof.size() + line.size() + 2);
    out.append(PROOF_TAG).append(1, ' ').append(proof).append(1, ' ').append(line);
    return out;
}

bool is_attempt_value_text(std::string_view text) {
    return text.size() == ATTEMPT_VALUE_CHARS &&
           std::all_of(text.begin(), text.end(), [](char c) { return code_value(c) >= 0; });
}

bool same_attempt_value(std::string_view value, std::string_view given) {
    return same_secret_text(value, given, ATTEMPT_VALUE_CHARS);
}

std::string new_random_code_text(size_t chars) {
    // sodium_init may be called repeatedly; it returns 1 when already initialised, and only a
    // negative result is a failure.
    if (sodium_init() < 0) std::abort();  // no secure random source: values could be guessed
    std::string text(chars, 'A');
    // randombytes_uniform gives each index the same chance, whatever the alphabet's size, where a
    // plain remainder could favour some characters.
    for (char& c : text) c = CODE_ALPHABET[randombytes_uniform(uint32_t(CODE_ALPHABET.size()))];
    return text;
}

std::string new_attempt_value() { return new_random_code_text(ATTEMPT_VALUE_CHARS); }

// Wraps twice: the tag, value and number go in front of the request, then write_proven_line puts
// the proof in front of that. A first join reads "PF ---------------- HI <value> 1 JN <code>".
std::string write_hello_line(std::string_view proof, std::string_view value, uint64_t number, std::string_view request) {
    std::string line;
    line.append(HELLO_TAG).append(1, ' ').append(value).append(1, ' ').append(std::to_string(number));
    line.append(1, ' ').append(request);
    return write_proven_line(proof, line);
}

std::string write_hello_answer(std::string_view line, std::string_view value, uint64_t number) {
    const size_t space = line.find(' ');
    const std::string_view tag = line.substr(0, space);
    std::string out;
    out.append(tag).append(1, ' ').append(value).append(1, ' ').append(std::to_string(number));
    // The remainder is copied with its leading space, so "NO Update." for attempt 1 becomes "NO
    // <value> 1 Update."; a line that is just a tag ends after the number.
    if (space != std::string_view::npos) out.append(line.substr(space));
    return out;
}
