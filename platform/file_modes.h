// File permissions: programs and private files.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// The permission bits (read, write and execute of owner, group and others;
// never set-user-ID, set-group-ID or sticky) of the file at `path`; none when
// it can't be looked at.
std::optional<unsigned> permission_bits_of(const std::string& path);

// Creates a new file at `path` and writes `data` to it, flushed to disk. The
// file is created exclusively, so never over anything already there and never
// through a link planted at `path`; its permission bits are `mode`'s (read,
// write and execute bits only), set on the open file before a byte is
// written. False on any failure, and then nothing it made is left behind.
bool write_new_file(const std::string& path, std::string_view data, unsigned mode);
