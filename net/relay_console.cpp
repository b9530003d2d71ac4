#include "net/relay_console.h"

#include <chrono>

#include "platform/text.h"

namespace {

void run_console(RelayConsole& c) {
    std::string text;  // the count of lines dropped before, if any, and the line
    for (;;) {
        uint64_t dropped = 0;
        {
            std::unique_lock<std::mutex> hold(c.lock);
            c.wake.wait(hold, [&] { return !c.lines.empty() && !c.closed; });
            const std::string& line = c.lines.front();
            dropped = c.dropped;
            c.dropped = 0;
            text.clear();
            if (dropped > 0) text = "(" + format_count(dropped, "log line") + " dropped: the output was full or closed)\n";
            text += line;
            c.bytes -= line.size();
            c.lines.pop_front();
            c.writing = true;
        }
        const bool written = c.output(text);  // may block: only this thread waits
        {
            std::lock_guard<std::mutex> hold(c.lock);
            c.writing = false;
            if (!written) {
                // The line is lost and the count not told: both wait for
                // an output that takes lines again.
                c.dropped += dropped + 1;
                ++c.dropped_total;
            }
        }
        c.wake.notify_all();
    }
}

}  // namespace

std::shared_ptr<RelayConsole> start_relay_console(RelayConsoleOutput output) {
    auto console = std::make_shared<RelayConsole>();
    console->output = std::move(output);
    WorkerThread worker = start_worker_thread("relay-console", [console] { run_console(*console); });
    if (!worker_thread_started(worker)) {
        console->bytes = RELAY_CONSOLE_QUEUE_BYTES;  // always full: every line is dropped and counted
        return console;
    }
    release_worker_thread(worker);
    return console;
}

void write_relay_console(RelayConsole& c, std::string_view line) {
    {
        std::lock_guard<std::mutex> hold(c.lock);
        if (c.bytes + line.size() > RELAY_CONSOLE_QUEUE_BYTES) {
            ++c.dropped;
            ++c.dropped_total;
            return;
        }
        c.lines.emplace_back(line);
        c.bytes += line.size();
    }
    c.wake.notify_all();  // the writer, and a drain that waits
}

bool drain_relay_console(RelayConsole& c, double seconds) {
    std::unique_lock<std::mutex> hold(c.lock);
    return c.wake.wait_for(hold, std::chrono::duration<double>(seconds), [&] { return c.lines.empty() && !c.writing; });
}

uint64_t relay_console_dropped(RelayConsole& c) {
    std::lock_guard<std::mutex> hold(c.lock);
    return c.dropped_total;
}

RelayConsoleLosses close_relay_console(RelayConsole& c) {
    std::lock_guard<std::mutex> hold(c.lock);
    c.closed = true;
    return RelayConsoleLosses{c.dropped_total, uint64_t(c.lines.size()) + (c.writing ? 1u : 0u)};
}
