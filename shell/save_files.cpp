#include "shell/save_files.h"
#include <cmath>
#include "platform/files.h"
#include "platform/text.h"
#include "shell/key_value.h"

bool operator==(const LifetimeRecord& a, const LifetimeRecord& b) {
    return a.best_depth == b.best_depth && a.victories == b.victories && a.kills == b.kills &&
           a.volume == b.volume;
}

std::string build_save_file_path(const char* file_name) { return join_path(save_folder(), file_name); }
std::string build_save_path() { return build_save_file_path("save.txt"); }
std::string build_profile_path() { return build_save_file_path("profile.txt"); }

bool save_file_exists(const char* file_name) { return is_regular_file(build_save_file_path(file_name)); }

bool write_save_file(const std::string& path, std::string_view text) {
    create_folders(parent_folder(path));
    return write_file_replacing(path, text);
}

std::string format_lifetime_record(const LifetimeRecord& r) {
    return "best_depth=" + std::to_string(r.best_depth) + "\nvictories=" + std::to_string(r.victories) +
           "\nkills=" + std::to_string(r.kills) + "\nvolume=" + format_fixed(r.volume, 2) + "\n";
}

LifetimeRecord parse_lifetime_record(std::string_view text) {
    LifetimeRecord r;
    if (!is_valid_utf8(text)) return r;
    for_each_key_value(text, [&r](std::string_view key, std::string_view value) {
        if (key == "best_depth") r.best_depth = parse_u32(value).value_or(0);
        else if (key == "victories") r.victories = parse_u32(value).value_or(0);
        else if (key == "kills") r.kills = parse_u32(value).value_or(0);
        else if (key == "volume") {
            auto v = parse_f32(value);
            r.volume = (v && !std::isnan(*v)) ? std::fmin(std::fmax(*v, 0.0f), 1.0f) : 0.7f;
        }
    });
    return r;
}

LifetimeRecord load_lifetime_record() {
    auto text = read_file(build_save_path());
    return text ? parse_lifetime_record(*text) : LifetimeRecord{};
}

bool save_lifetime_record(const LifetimeRecord& record) {
    return write_save_file(build_save_path(), format_lifetime_record(record));
}

std::string clean_party_name(std::string_view text) {
    std::string name;
    for (char c : trim_space(text)) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!keep) continue;
        name += c;
        if (name.size() == MAX_PARTY_NAME) break;
    }
    return name;
}

std::string load_party_name() {
    auto text = read_file(build_save_file_path("mp_name.txt"));
    return text ? clean_party_name(*text) : std::string{};
}

bool save_party_name(const std::string& name) {
    return write_save_file(build_save_file_path("mp_name.txt"), name);
}

std::set<std::string> parse_muted_names(std::string_view text) {
    std::set<std::string> names;
    if (!is_valid_utf8(text)) return names;
    size_t lines_read = 0;
    while (!text.empty() && lines_read < MAX_MUTED_NAMES) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        line = trim_space(line);
        if (line.empty()) continue;
        names.emplace(line);
        ++lines_read;
    }
    return names;
}

std::string format_muted_names(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += '\n';
        out += n;
    }
    return out;
}

std::set<std::string> load_muted_names() {
    auto text = read_file(build_save_file_path("mp_muted.txt"));
    return text ? parse_muted_names(*text) : std::set<std::string>{};
}

bool save_muted_names(const std::set<std::string>& names) {
    return write_save_file(build_save_file_path("mp_muted.txt"), format_muted_names(names));
}
