// A child process with pipes to its standard input and from its standard
// output, for helpers the game drives line by line. One backend file a
// system (child_process_posix.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ChildProcess {
    int64_t id = -1;     // the system's process id; -1 once waited for
    intptr_t input = -1;  // write end of the child's standard input; -1 when closed
    intptr_t output = -1; // read end of the child's standard output; -1 when closed
};

// Starts `program` (a path, not looked up in PATH) with `arguments`, its
// standard error going where the game's goes. Empty when it cannot start.
std::optional<ChildProcess> start_child_process(const std::string& program,
                                                const std::vector<std::string>& arguments);

// Writes all of `bytes` to the child's input; false when the child closed it.
bool write_child_input(ChildProcess& child, std::string_view bytes);
void close_child_input(ChildProcess& child);

// Appends what the child wrote to `out`, waiting at most `timeout_ms`
// milliseconds for the first byte. Returns false once the output has ended
// (the child closed it or exited) and nothing more is left to read.
bool read_child_output(ChildProcess& child, std::string& out, int timeout_ms);

// Ends the child at once (no effect once it has been waited for).
void kill_child_process(ChildProcess& child);

// Closes both pipes and waits for the child to exit. Returns its exit status,
// or -1 when it was ended by a signal or was already waited for.
int wait_child_process(ChildProcess& child);
