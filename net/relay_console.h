// The relay program's log lines on standard output ("lobby ... opened"),
// written so that they never hold up the relay: the relay loop only queues
// a line, and a thread of its own writes the queue out. An output that takes
// nothing (a pipe nobody reads, a stopped terminal) fills the queue; lines
// that find it full are dropped and counted, and so are lines the output
// refuses (a pipe whose reader has gone, a full disk). The count goes out as
// a line of its own before the next line the output takes, once for each run
// of dropped lines. At the program's stop the writer gets a moment to write
// what waits, and what it leaves is counted.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/standard_output.h"
#include "platform/worker_thread.h"

constexpr size_t RELAY_CONSOLE_QUEUE_BYTES = 16 * 1024;  // bytes waiting at most (about 500 lines)
// Seconds the program gives the output at its stop to take the lines still
// waiting (a slow reader catches up; one that takes nothing holds it no longer).
constexpr double RELAY_CONSOLE_STOP_SECONDS = 1.0;

// Writes a piece of text out whole; false when the output refused it.
using RelayConsoleOutput = std::function<bool(std::string_view)>;

struct RelayConsole {
    RelayConsoleOutput output;  // called by the writer thread only
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::string> lines;  // waiting, oldest first
    size_t bytes = 0;               // of the waiting lines
    uint64_t dropped = 0;           // lines dropped and not yet told of
    uint64_t dropped_total = 0;     // lines dropped since the start
    bool writing = false;           // the thread holds a line it is writing
    bool closed = false;            // the program is ending: the thread takes no further line
};

// What the log lost by the program's end.
struct RelayConsoleLosses {
    uint64_t dropped = 0;    // lines dropped since the start (queue full, output refused)
    uint64_t unwritten = 0;  // lines still waiting, and the one being written
};

// Starts the writer thread (let go: it ends with the process, even while an
// output blocks it) that writes to `output`. When the system gives no
// thread, lines are dropped and counted.
std::shared_ptr<RelayConsole> start_relay_console(RelayConsoleOutput output = write_standard_output);

// Queues a line (with its newline) for the output; never waits on the output.
void write_relay_console(RelayConsole& console, std::string_view line);

// Waits up to `seconds` for every queued line to be written; whether they were.
// The program then ends without the standard library's flush of standard
// output (std::_Exit), which would wait forever on an output that takes nothing.
bool drain_relay_console(RelayConsole& console, double seconds);

// Lines dropped since the start.
uint64_t relay_console_dropped(RelayConsole& console);

// At the program's end, after the drain: the writer takes no further line,
// and what was lost is counted. A line the writer holds counts as unwritten:
// the program ends without waiting for its write.
RelayConsoleLosses close_relay_console(RelayConsole& console);
