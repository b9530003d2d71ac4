// The "key=value" line format of the shell's save files (settings.txt,
// save.txt): lines end at a line feed (a carriage return before it belongs to
// the break), a line without "=" is skipped, the key is the text before the
// first "=" and the value the rest, both trimmed of Unicode white space.
#pragma once
#include <string_view>
#include "platform/text.h"

template <typename Fn>  // Fn(std::string_view key, std::string_view value)
void for_each_key_value(std::string_view text, Fn&& fn) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            text.remove_prefix(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        fn(trim_space(line.substr(0, eq)), trim_space(line.substr(eq + 1)));
    }
}
