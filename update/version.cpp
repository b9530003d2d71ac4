#include "update/version.h"
#include "platform/text.h"

VersionNumbers parse_version(std::string_view text) {
    VersionNumbers v{0, 0, 0};
    std::string_view rest = trim_space(text);
    for (size_t i = 0; i < 3; ++i) {
        size_t dot = rest.find('.');
        std::string_view piece = rest.substr(0, dot);
        if (auto n = parse_u32(trim_space(piece))) v[i] = *n;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return v;
}

bool is_newer_version(std::string_view server, std::string_view running) {
    return parse_version(server) > parse_version(running);
}

namespace {
// Length of the valid UTF-8 sequence at the start of `s`, or 0.
size_t valid_sequence_length(std::string_view s) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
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

// The maximal prefix of a broken sequence that the replacement swallows
// (one U+FFFD each, as the Unicode recommendation counts them).
size_t broken_sequence_length(std::string_view s) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    size_t n = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 1;
    size_t taken = 1;
    while (taken < n && taken < s.size() && valid_sequence_length(s.substr(0, taken + 1)) == 0) {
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
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        size_t n = valid_sequence_length(bytes);
        if (n > 0) {
            out.append(bytes.substr(0, n));
        } else {
            n = broken_sequence_length(bytes);
            out.append("\xEF\xBF\xBD");
        }
        bytes.remove_prefix(n);
    }
    return out;
}

std::string version_file_line(std::string_view body) {
    std::string text = decode_utf8_lossy(body);
    std::string_view line(text);
    if (size_t lf = line.find('\n'); lf != std::string_view::npos) {
        line = line.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    return std::string(trim_space(line));
}

std::string clean_server_text(std::string_view text, size_t max_chars) {
    std::string valid = decode_utf8_lossy(text);
    std::string out;
    size_t chars = 0;
    std::string_view rest(valid);
    while (!rest.empty() && chars < max_chars) {
        size_t n = valid_sequence_length(rest);
        std::string_view ch = rest.substr(0, n);
        rest.remove_prefix(n);
        unsigned char c = static_cast<unsigned char>(ch[0]);
        bool control = c < 0x20 || c == 0x7F ||
                       (n == 2 && c == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0);  // U+0080..U+009F
        if (control) continue;
        out.append(ch);
        ++chars;
    }
    return out;
}
