#include "shell/save_files.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>
#include "platform/files.h"
#include "platform/text.h"
#include "shell/key_value.h"
#include "shell/settings.h"
#include "village/village_save.h"

bool operator==(const LifetimeRecord& a, const LifetimeRecord& b) {
    return a.best_depth == b.best_depth && a.victories == b.victories && a.kills == b.kills &&
           a.volume == b.volume;
}

namespace {

bool is_lifetime_key(std::string_view key) {
    return key == "best_depth" || key == "victories" || key == "kills" || key == "volume";
}

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// The first free backup name is searched up to here; past it nothing is moved.
constexpr int MAX_BACKUP_NUMBER = 1000000;

// Save files that could not be written, until the game loop shows them
// (writes happen where no loop is at hand): one batch for each folder and
// cause, so that a pause menu's three failed writes make one notice.
struct UnsavedBatch {
    std::string folder;
    std::string reason;
    std::vector<std::string> files;  // file names, each once, in the order they failed
};
struct UnsavedNotices {
    std::mutex lock;
    std::vector<UnsavedBatch> unshown;
};
UnsavedNotices& unsaved_notices() {
    static UnsavedNotices notices;
    return notices;
}

}  // namespace

const SaveFileRule SETTINGS_FILE{"settings.txt", is_settings_key, false};
const SaveFileRule LIFETIME_FILE{"save.txt", is_lifetime_key, false};
const SaveFileRule PARTY_NAME_FILE{"mp_name.txt", nullptr, false};
const SaveFileRule MUTED_NAMES_FILE{"mp_muted.txt", nullptr, false};
const SaveFileRule PROFILE_FILE{"profile.txt", is_village_block_key, true};

bool is_usable_save_text(std::string_view text, const SaveFileRule& rule) {
    if (text.empty()) return !rule.empty_is_unusable;
    if (!is_valid_utf8(text) || text.find('\0') != std::string_view::npos) return false;
    for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n') return false;  // a line end the readers don't know
    if (rule.accepts && !rule.accepts(text)) return false;
    if (!rule.is_key) return true;
    bool found = false;
    for_each_key_value(text, [&](std::string_view key, std::string_view) { found = found || rule.is_key(key); });
    return found;
}

std::optional<std::string> keep_file_aside(const std::string& path) {
    for (int n = 0; n <= MAX_BACKUP_NUMBER; ++n) {
        std::string backup = path + ".unreadable" + (n ? "." + std::to_string(n) : std::string());
        if (path_entry_exists(backup)) continue;
        if (rename_without_replacing(path, backup)) return file_name_of(backup);
        if (path_entry_exists(backup)) continue;  // taken meanwhile
        return std::nullopt;                      // the file can't be moved at all
    }
    return std::nullopt;
}

std::optional<std::string> read_save_file(const SaveFileRule& rule, SaveNotices* notices) {
    const std::string path = build_save_file_path(rule.file_name);
    FileRead read = read_file_checked(path, SAVE_FILE_READ_LIMIT);
    if (read.status == ReadStatus::Missing) return std::nullopt;
    if (read.status == ReadStatus::Ok) {
        std::string_view text = read.data;
        if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) text.remove_prefix(UTF8_BOM.size());
        if (is_usable_save_text(text, rule)) return std::string(text);
    }
    if (!notices) return std::nullopt;
    if (std::optional<std::string> backup = keep_file_aside(path)) {
        notices->push_back("Unreadable file kept aside as " + *backup);
        std::fprintf(stderr, "%s could not be used; it was kept aside as %s\n", path.c_str(), backup->c_str());
    } else {
        notices->push_back(std::string(rule.file_name) + " could not be read; left as it was");
        std::fprintf(stderr, "%s could not be used and could not be moved aside\n", path.c_str());
    }
    return std::nullopt;
}

const std::vector<std::string>& save_folder_file_names() {
    static const std::vector<std::string> names{"settings.txt", "save.txt",     "profile.txt",     "run.txt",
                                                "mp_name.txt",  "mp_muted.txt", "shader_error.txt"};
    return names;
}

size_t remove_leftover_save_temp_files() {
    return remove_leftover_temp_files(save_folder(), save_folder_file_names());
}

std::string build_save_file_path(const char* file_name) { return join_path(save_folder(), file_name); }
std::string build_save_path() { return build_save_file_path("save.txt"); }
std::string build_profile_path() { return build_save_file_path("profile.txt"); }

bool save_file_exists(const char* file_name) { return is_regular_file(build_save_file_path(file_name)); }

namespace {

// The reason of a failed write in the player's words.
std::string write_failure_reason(const WriteResult& result) {
    switch (result.failure) {
        case WriteFailure::None: return {};
        case WriteFailure::Refused: return "not a regular file, nor a link straight to one";
        case WriteFailure::ReadOnly: return "it is read-only";
        case WriteFailure::DiscFull: return "the disc is full";
        case WriteFailure::PermissionDenied: return "permission denied";
        case WriteFailure::Other: break;
    }
    std::string words = result.system_message;  // "Not a directory" reads on as "not a directory"
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = char(words[0] - 'A' + 'a');
    return words;
}

// What the line on standard error adds about the entry a failed write of
// `path` left: the old file was left as it was, said only where there was
// one. A write that was not refused went to nothing, a regular file or the
// regular file a link straight to one leads to; a refused one had no file
// of the player's to write (a folder, a link that leads nowhere or to
// anything but a regular file), and nothing at the path left nothing.
const char* left_as_it_was(const std::string& path, const WriteResult& result) {
    if (result.failure == WriteFailure::Refused || !is_regular_file(path)) return "";
    return is_link(path) ? "; the file the link leads to was left as it was" : "; the file there was left as it was";
}

std::string format_unsaved_notice(const std::vector<std::string>& files, const std::string& folder,
                                  const std::string& reason, NoticeFolder& named) {
    std::string text = "Could not save ";
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0) text += i + 1 == files.size() ? " and " : ", ";
        text += files[i];
    }
    text += " in ";
    named = NoticeFolder{text.size(), folder.size()};
    return text + folder + ": " + reason;
}

}  // namespace

bool write_save_file(const std::string& path, std::string_view text) {
    create_folders(parent_folder(path));
    const WriteResult result = write_file_replacing_checked(path, text);
    if (result.failure == WriteFailure::None) return true;
    UnsavedBatch failed{parent_folder(path), write_failure_reason(result), {file_name_of(path)}};
    // A failed write changes nothing there: whatever stands at the path now stood there before.
    std::fprintf(stderr, "%s could not be saved (%s)%s\n", path.c_str(), failed.reason.c_str(),
                 left_as_it_was(path, result));
    UnsavedNotices& notices = unsaved_notices();
    std::lock_guard<std::mutex> guard(notices.lock);
    for (UnsavedBatch& batch : notices.unshown) {
        if (batch.folder != failed.folder || batch.reason != failed.reason) continue;
        if (std::find(batch.files.begin(), batch.files.end(), failed.files[0]) == batch.files.end())
            batch.files.push_back(failed.files[0]);
        return false;
    }
    notices.unshown.push_back(std::move(failed));
    return false;
}

SaveNotices take_unsaved_notices(std::vector<NoticeFolder>* folders) {
    UnsavedNotices& notices = unsaved_notices();
    std::lock_guard<std::mutex> guard(notices.lock);
    SaveNotices texts;
    for (const UnsavedBatch& batch : notices.unshown) {
        NoticeFolder named;
        texts.push_back(format_unsaved_notice(batch.files, batch.folder, batch.reason, named));
        if (folders) folders->push_back(named);
    }
    notices.unshown.clear();
    return texts;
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

LifetimeRecord load_lifetime_record(SaveNotices* notices) {
    auto text = read_save_file(LIFETIME_FILE, notices);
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

std::string load_party_name(SaveNotices* notices) {
    auto text = read_save_file(PARTY_NAME_FILE, notices);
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

std::set<std::string> load_muted_names(SaveNotices* notices) {
    auto text = read_save_file(MUTED_NAMES_FILE, notices);
    return text ? parse_muted_names(*text) : std::set<std::string>{};
}

bool save_muted_names(const std::set<std::string>& names) {
    return write_save_file(build_save_file_path("mp_muted.txt"), format_muted_names(names));
}
