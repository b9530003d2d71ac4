// Screen read-back and PNG export.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads the frame being drawn, as the screen will show it (call before
// present_frame): width*height*4 RGBA bytes, rows from the top, alpha forced
// to 255.
std::vector<uint8_t> read_screen_rgba(int& width, int& height);

// Writes RGBA rows (from the top) as a PNG file, through a temporary file
// renamed over `path` as saves are. False on any failure.
bool write_png_file(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
