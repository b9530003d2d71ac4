// File permissions: programs and private files.
#pragma once
#include <string>
#include <string_view>

// Adds execute permission for owner, group and others where the system has
// such a bit (nothing to do on Windows). False on failure.
bool make_executable(const std::string& path);

// Creates a new file only its owner may read and writes `data` to it. Never
// replaces an existing file: false when one is there or on any failure.
bool write_new_private_file(const std::string& path, std::string_view data);
