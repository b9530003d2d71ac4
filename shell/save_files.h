// The small files of the save folder: the lifetime record (save.txt), the last
// party name (mp_name.txt) and the muted player names (mp_muted.txt). Reading
// never fails (defaults instead); writing reports success and callers go on
// either way.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

struct LifetimeRecord {
    uint32_t best_depth = 0;  // deepest depth reached over all runs
    uint32_t victories = 0;
    uint32_t kills = 0;       // creatures killed over all runs
    float volume = 0.7f;      // 0..1, carried from the file back into it
};
bool operator==(const LifetimeRecord& a, const LifetimeRecord& b);

constexpr size_t MAX_MUTED_NAMES = 200;
constexpr size_t MAX_PARTY_NAME = 16;  // characters

// Paths of the save folder's files (the folder rule is save_folder()).
std::string build_save_file_path(const char* file_name);
std::string build_save_path();     // save.txt
std::string build_profile_path();  // profile.txt
// A regular file of that name is in the save folder.
bool save_file_exists(const char* file_name);

std::string format_lifetime_record(const LifetimeRecord& record);
LifetimeRecord parse_lifetime_record(std::string_view text);
LifetimeRecord load_lifetime_record();
bool save_lifetime_record(const LifetimeRecord& record);

// Keeps ASCII letters, digits and "_" of the trimmed text, at most 16 of them.
std::string clean_party_name(std::string_view text);
std::string load_party_name();
bool save_party_name(const std::string& name);

std::set<std::string> parse_muted_names(std::string_view text);
std::string format_muted_names(const std::set<std::string>& names);
std::set<std::string> load_muted_names();
bool save_muted_names(const std::set<std::string>& names);

// Writes a file of the save folder, creating the folder first.
bool write_save_file(const std::string& path, std::string_view text);
