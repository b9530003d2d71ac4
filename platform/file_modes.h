// File permissions: programs and private files.
#pragma once
#include <string>
#include <string_view>

// Gives `path` the permission bits (read, write and execute of owner, group
// and others; never set-user-ID, set-group-ID or sticky) that `model` has: a
// new program takes the place of the old one with the old one's bits. True
// with nothing to do where the system has no such bits (Windows). False on
// failure.
bool copy_permission_bits(const std::string& model, const std::string& path);

// Creates a new file only its owner may read and writes `data` to it. Never
// replaces an existing file: false when one is there or on any failure.
bool write_new_private_file(const std::string& path, std::string_view data);
