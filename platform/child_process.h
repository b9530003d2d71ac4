// Starting other programs: a child with pipes to its standard input and from
// its standard output, for helpers the game drives line by line, and a
// detached process that outlives the game (the relaunch after an update).
// Programs start from a path and an argument vector, never through a shell and
// never looked up in PATH. One backend file a system (child_process_posix.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One child and the game's ends of its pipes. A handle may also carry only the
// output end (id -1, input -1): a reader thread owns that end on its own.
struct ChildProcess {
    int64_t id = -1;      // the system's process id; -1 once waited for
    intptr_t input = -1;  // write end of the child's standard input; -1 when closed
    intptr_t output = -1; // read end of the child's standard output; -1 when closed
};

struct ChildOptions {
    bool discard_errors = false;  // standard error to the null device instead of the game's
    bool hidden_window = false;   // no console window for the child (Windows; nothing elsewhere)
};

// Starts `program` with `arguments` (argv[1] onwards). Empty when it cannot start.
std::optional<ChildProcess> start_child_process(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                ChildOptions options = {});

// Writes all of `bytes` to the child's input; false when the child closed it.
bool write_child_input(ChildProcess& child, std::string_view bytes);
void close_child_input(ChildProcess& child);

// Appends what the child wrote to `out`, waiting at most `timeout_ms`
// milliseconds for the first byte (a negative time waits until something
// comes). Returns false once the output has ended (the child closed it or
// exited, or a read failed) and nothing more is left to read.
bool read_child_output(ChildProcess& child, std::string& out, int timeout_ms);
void close_child_output(ChildProcess& child);

// Takes the output end out of `child` into a handle of its own, for a reader
// thread; `child` keeps the process and its input.
ChildProcess take_child_output(ChildProcess& child);

// Ends the child at once (no effect once it has been waited for).
void kill_child_process(ChildProcess& child);

// Closes the pipes still held and waits for the child to exit. Returns its exit
// status, or -1 when it was ended by a signal or was already waited for.
int wait_child_process(ChildProcess& child);

// Starts `program` with `arguments` as a process of its own: no pipes, nothing
// waits for it and it outlives this one. False when it could not be started
// (missing file, not a program, no permission).
bool start_detached_process(const std::string& program, const std::vector<std::string>& arguments = {});
