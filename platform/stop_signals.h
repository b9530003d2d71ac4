// A clean stop for programs without a window: Ctrl+C and the system's stop
// request (SIGINT and SIGTERM here) set a flag that the program's loop polls.
#pragma once
#include <atomic>

// Installs the handlers; `stop` must live as long as the program.
void watch_stop_signals(std::atomic<bool>& stop);

// A write to a pipe whose reader has gone (`orvek-relay | head -n 1`) then
// fails with an error the writer handles, instead of ending the process
// (SIGPIPE ignored).
void ignore_broken_pipes();
