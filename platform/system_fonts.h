// Where the operating system keeps its fonts.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Folders to look in, in order. Windows: %WINDIR%\Fonts (C:\Windows when
// WINDIR is unset). Elsewhere: the user's and the system's font folders.
std::vector<std::string> system_font_folders();

// File names (relative to a font folder) to try for a Windows font file
// name: the name itself first, then the nearest fonts other systems ship
// (serif faces of the same weight), in order of likeness.
std::vector<std::string> system_font_candidates(std::string_view windows_name);

// Test seam: replaces the folder list (nullopt restores the real one).
void set_system_font_folders_for_test(std::optional<std::vector<std::string>> folders);
