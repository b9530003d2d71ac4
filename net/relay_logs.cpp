// The relay's files in its data folder: names.log and reports.log, one
// line an entry with the Unix time first, and blocked.txt, the operator's
// extra name terms. A player's words in a log line are quoted and cleaned
// (quote_log_text, clip_relay_text), so they cannot pass for the line's
// own fields or disguise it.
#include <algorithm>
#include <fstream>

#include "net/name_rules.h"
#include "net/protocol_lines.h"
#include "net/relay_parts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"

namespace relay_parts {

namespace {

int64_t system_wall_seconds() { return int64_t(std::min<uint64_t>(wall_clock_seconds(), uint64_t(INT64_MAX))); }

}  // namespace

// A log that would grow past its size limit is first moved to its ".1" name
// (replacing the one before), so each log holds at most twice the limit on disk.
void append_log(const RelayState& state, const char* file, const std::string& text) {
    if (!state.data_folder) return;
    const std::string path = join_path(*state.data_folder, file);
    const int64_t wall = state.wall_clock ? state.wall_clock() : system_wall_seconds();
    const std::string line = std::to_string(wall) + ' ' + text + '\n';
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) return;
    out.seekp(0, std::ios::end);
    const auto size = out.tellp();
    if (size > 0 && uint64_t(size) + line.size() > state.limits.log_file_bytes) {
        out.close();
        rename_file(path, path + RELAY_OLD_LOG_SUFFIX);
        out.open(path, std::ios::app | std::ios::binary);
        if (!out) return;
    }
    out << line;
}

}  // namespace relay_parts

std::string clip_relay_text(std::string_view text, size_t limit) {
    return std::string(trim_space(sanitize_text(text, limit)));
}

std::string quote_log_text(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string names_log_line(bool refused, std::string_view name, std::string_view code) {
    if (!refused) return "ok " + std::string(name) + " lobby=" + std::string(code);
    return "BLOCKED " + quote_log_text(clip_relay_text(name, RELAY_LOGGED_NAME_MAX)) + " lobby=" + std::string(code);
}

std::string reports_log_line(std::string_view code, std::string_view from, uint8_t target, std::string_view reason) {
    return "lobby=" + std::string(code) + " from=" + std::string(from) + " target_id=" + std::to_string(target) +
           " reason=" + quote_log_text(clip_relay_text(reason, RELAY_REPORT_REASON_MAX));
}

void load_block_list(RelayState& state, double now) {
    state.block_list_loaded = now;
    std::string text;
    if (state.data_folder)
        if (auto content = read_file(join_path(*state.data_folder, "blocked.txt"))) text = std::move(*content);
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim_space(line);
        if (!line.empty()) {
            std::string term = lower_ascii(line);
            if (term[0] != '#') list.push_back(std::move(term));
        }
        start = end + 1;
    }
    state.block_list = std::move(list);
}
