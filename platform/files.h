// Whole-file reads and writes and the save folder. Writes never leave a
// half-written file behind: they go to a temporary file in the same folder,
// which is then renamed over the old one.
#pragma once
#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> read_file(const std::string& path);

// Writes `data` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. On any failure the old file is untouched, the
// temporary file is removed and false is returned.
bool write_file_replacing(const std::string& path, std::string_view data);

// Creates the folder and every missing parent. True when it exists afterwards.
bool create_folders(const std::string& path);

bool file_exists(const std::string& path);
bool is_regular_file(const std::string& path);
bool remove_file(const std::string& path);
bool rename_file(const std::string& from, const std::string& to);

// The path of the running executable; none when the system won't say.
std::optional<std::string> executable_path();

// The same path with its extension replaced (or added): "x/orvek.exe", "old" -> "x/orvek.old".
std::string replace_extension(const std::string& path, const std::string& extension);

// Joins with the platform's separator.
std::string join_path(const std::string& folder, const std::string& name);
std::string parent_folder(const std::string& path);

// The folder that holds settings and saves:
//   APPDATA set (Windows, or a test that sets it): $APPDATA/OrvekVorne
//   elsewhere: $XDG_CONFIG_HOME/OrvekVorne, else $HOME/.config/OrvekVorne
//   nothing usable: ./OrvekVorne
std::string save_folder();

// Test seam: when set, the next write_file_replacing fails just before the
// rename, as a crash or a full disk would. Cleared by that write.
void fail_next_rename_for_test();
