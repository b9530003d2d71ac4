// The small files of the save folder: the lifetime record (save.txt), the last
// party name (mp_name.txt) and the muted player names (mp_muted.txt), and the
// one rule for every save file that exists but can't be used. Reading never
// fails (defaults instead); writing reports success and callers go on either
// way, a failed write leaving a notice the game loop shows the player.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct LifetimeRecord {
    uint32_t best_depth = 0;  // deepest depth reached over all runs
    uint32_t victories = 0;
    uint32_t kills = 0;       // creatures killed over all runs
    float volume = 0.7f;      // 0..1, carried from the file back into it
};
bool operator==(const LifetimeRecord& a, const LifetimeRecord& b);

constexpr size_t MAX_MUTED_NAMES = 200;
constexpr size_t MAX_PARTY_NAME = 16;  // characters

// Notices for the player about save files that could not be used, shown as
// toasts once the game is up.
using SaveNotices = std::vector<std::string>;

// How a save-folder file is judged before it is used. Every file must be
// readable, UTF-8, free of NUL bytes and of carriage returns that end no line.
struct SaveFileRule {
    const char* file_name;             // in the save folder
    bool (*is_key)(std::string_view);  // the file's keys; null for files without keys
    bool empty_is_unusable;            // an empty file can't be used (profile.txt)
    bool (*accepts)(std::string_view text) = nullptr;  // a further check of the whole text; null for none
};
extern const SaveFileRule SETTINGS_FILE;
extern const SaveFileRule LIFETIME_FILE;
extern const SaveFileRule PARTY_NAME_FILE;
extern const SaveFileRule MUTED_NAMES_FILE;
extern const SaveFileRule PROFILE_FILE;

// A text that the file's rule accepts. A leading UTF-8 byte-order mark is
// not part of the text and must be removed first.
bool is_usable_save_text(std::string_view text, const SaveFileRule& rule);

// Moves a file that can't be used out of the way, to "<name>.unreadable", or
// the first free "<name>.unreadable.N": a name never used before, so no
// earlier backup is ever overwritten. The backup's file name, or none.
std::optional<std::string> keep_file_aside(const std::string& path);

// Reads a save-folder file by its rule. None when it is missing or can't be
// used; then, with `notices` given, a file that exists is kept aside and a
// notice naming the backup is added. Without `notices` nothing is moved.
std::optional<std::string> read_save_file(const SaveFileRule& rule, SaveNotices* notices);

// The files the game writes in the save folder, by name: the six save files
// and render's shader_error.txt. A link there by one of these names stands
// for the game's own file kept elsewhere.
const std::vector<std::string>& save_folder_file_names();

// Removes what writes killed before their rename left in the save folder, and
// beside the files that the links named in save_folder_file_names() lead to;
// a write in progress (another game's) is left alone.
size_t remove_leftover_save_temp_files();

// Paths of the save folder's files (the folder rule is save_folder()).
std::string build_save_file_path(const char* file_name);
std::string build_save_path();     // save.txt
std::string build_profile_path();  // profile.txt
// A regular file of that name is in the save folder.
bool save_file_exists(const char* file_name);

std::string format_lifetime_record(const LifetimeRecord& record);
LifetimeRecord parse_lifetime_record(std::string_view text);
LifetimeRecord load_lifetime_record(SaveNotices* notices = nullptr);
bool save_lifetime_record(const LifetimeRecord& record);

// Keeps ASCII letters, digits and "_" of the trimmed text, at most 16 of them.
std::string clean_party_name(std::string_view text);
std::string load_party_name(SaveNotices* notices = nullptr);
bool save_party_name(const std::string& name);

std::set<std::string> parse_muted_names(std::string_view text);
std::string format_muted_names(const std::set<std::string>& names);
std::set<std::string> load_muted_names(SaveNotices* notices = nullptr);
bool save_muted_names(const std::set<std::string>& names);

// Writes a file of the save folder, creating the folder first. A write that
// fails (a read-only or full disc, or an entry that is refused: see
// write_file_replacing) leaves the file as it was, says so on standard error
// (that the file there, or the one a link there leads to, was left as it
// was only where a regular file was: not for nothing, a folder or a link
// the write refused) and
// leaves a notice for the player that names the folder and the reason
// ("Could not save run.txt and save.txt in <folder>: it is read-only"; the
// disc is full, permission denied, or the system's own words).
bool write_save_file(const std::string& path, std::string_view text);

// Where a notice names its folder, in bytes of its text: a notice too long
// for its place may shorten the folder, in its middle, and nothing else.
struct NoticeFolder {
    size_t at = 0;
    size_t size = 0;
};

// The notices of failed writes since the last call, for the game loop to
// show: one for each folder and reason, naming every file that failed so.
// With `folders` given, where each notice names its folder is added to it,
// in the same order.
SaveNotices take_unsaved_notices(std::vector<NoticeFolder>* folders = nullptr);
