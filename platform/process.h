// Starting programs.
#pragma once
#include <string>

// Starts the program at `path` with no arguments as a process of its own:
// nothing waits for it and it outlives this one. False when it could not be
// started (missing file, not a program, no permission).
bool start_detached_process(const std::string& path);
