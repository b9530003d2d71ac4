/*
 * Reads dotted version texts into three numbers, compares them, and prepares server text for use.
 * is_newer_version parses both sides and compares the arrays from the first number on, so 1.10.0
 * beats 1.9.9. The two text functions repair UTF-8 before cutting anything.
 */
#include "update/version.h"
#include "platform/text.h"

VersionNumbers parse_version(std::string_view text) {
    VersionNumbers v{0, 0, 0};
    std::string_view rest = trim_space(text);
    for (size_t i = 0; i < 3; ++i) {
        size_t dot = rest.find('.');
        std::string_view piece = rest.substr(0, dot);
        if (auto n = parse_u32(trim_space(piece))) v[i] = *n;
        // Must come before remove_prefix: npos + 1 wraps to 0, so "2" would be read three times as
        // {2, 2, 2}.
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return v;
}

bool is_newer_version(std::string_view server, std::string_view running) {
    return parse_version(server) > parse_version(running);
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
        size_t n = utf8_sequence_length(rest);
        std::string_view ch = rest.substr(0, n);
        rest.remove_prefix(n);
        unsigned char c = static_cast<unsigned char>(ch[0]);
        bool control = c < 0x20 || c == 0x7F ||
                       (n == 2 && c == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0);  // U+0080..U+009F
        // A dropped character does not use up max_chars; only kept ones are counted.
        if (control) continue;
        out.append(ch);
        ++chars;
    }
    return out;
}
