// The program's own entry: window icons, title, size and the fullscreen rule.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* RELEASE_NAME = "Quenlow Update";

// The window's size out of fullscreen (under the harness ORVEK_W and ORVEK_H).
inline constexpr int32_t WINDOWED_WIDTH = 1280;  // logical pixels
inline constexpr int32_t WINDOWED_HEIGHT = 720;  // logical pixels

// "Orvek Vorne | Quenlow Update"
std::string window_title();

// The badge icon, n by n RGBA8, rows from the top.
std::vector<uint8_t> make_window_icon(int n);

// Fullscreen comes from the settings except in a harness run (ORVEK_TEST set),
// which stays windowed unless ORVEK_FS is set too.
bool decide_fullscreen(bool settings_fullscreen, bool test_set, bool fs_set);

// ORVEK_W / ORVEK_H: a signed 32-bit decimal, else the default.
int32_t read_window_dimension(const std::optional<std::string>& value, int32_t fallback);

// Builds the icons and the window configuration, then runs the game loop in
// the window until it finishes. Returns the process's exit status.
int open_game_window();
