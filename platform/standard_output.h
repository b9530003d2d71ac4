// Standard output for programs without a window (the relay's log lines),
// written straight to the system: no buffer of the C library holds part of a
// line that the output refused.
#pragma once
#include <string_view>

// Writes all of `text` to standard output, waiting while the output is slow.
// False when the output refuses it: a pipe whose reader has gone (EPIPE, once
// ignore_broken_pipes has run), a full disk or device (ENOSPC, /dev/full).
bool write_standard_output(std::string_view text);
