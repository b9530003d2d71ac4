// Release versions: the running game's own, reading the server's version
// file, and comparing versions.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* GAME_VERSION = "1.2.4";

// Longest version text shown on the title screen, in characters.
inline constexpr size_t VERSION_TEXT_MAX = 24;

using VersionNumbers = std::array<uint32_t, 3>;  // major, minor, patch

// Splits at "."; the first three pieces, trimmed, are unsigned 32-bit decimal
// numbers; a missing or unreadable piece counts as 0; later pieces are ignored.
VersionNumbers parse_version(std::string_view text);

// True when `server` names a later release than `running` (major, then minor,
// then patch, as numbers).
bool is_newer_version(std::string_view server, std::string_view running);


// The version text of a version file: its first line (without a carriage
// return ending it), trimmed. This exact text is what a release signs.
std::string version_file_line(std::string_view body);

// A text from the server made fit to show: control characters removed, at
// most `max_chars` characters kept.
std::string clean_server_text(std::string_view text, size_t max_chars);
