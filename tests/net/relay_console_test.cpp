// The relay's lobby log writer with its output in the test's hands: an
// output that refuses lines (a pipe whose reader has gone, a full disk) or
// takes nothing for a while (a pipe nobody reads). Lines are dropped and
// counted, and the count is told once for each run of dropped lines, before
// the next line the output takes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "net/relay_console.h"

namespace {

// Refuses everything while `refusing`; holds the writer while `holding`.
struct TestOutput {
    std::mutex lock;
    std::condition_variable changed;
    bool refusing = false;
    bool holding = false;
    bool held = false;  // the writer waits in the output
    std::string taken;

    bool take(std::string_view text) {
        std::unique_lock<std::mutex> hold(lock);
        held = true;
        changed.notify_all();
        changed.wait(hold, [&] { return !holding; });
        held = false;
        if (!refusing) taken.append(text);
        changed.notify_all();
        return !refusing;
    }
    void set(bool TestOutput::*flag, bool value) {
        std::lock_guard<std::mutex> hold(lock);
        this->*flag = value;
        changed.notify_all();
    }
};

std::shared_ptr<RelayConsole> console_to(const std::shared_ptr<TestOutput>& out) {
    return start_relay_console([out](std::string_view text) { return out->take(text); });
}

std::string lines(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) text += "lobby " + std::to_string(n) + " opened\n";
    return text;
}

void write_lines(RelayConsole& console, int first, int last) {
    for (int n = first; n <= last; ++n) write_relay_console(console, lines(n, n));
}

// The output held, lines `first` to `last` written: whether the writer came
// to its output with the first of them (within 5 s) and is held there.
bool hold_output_at(TestOutput& out, RelayConsole& console, int first, int last) {
    out.set(&TestOutput::holding, true);
    write_lines(console, first, last);
    std::unique_lock<std::mutex> hold(out.lock);
    return out.changed.wait_for(hold, std::chrono::seconds(5), [&] { return out.held; });
}

std::string notice(int dropped) {
    const std::string count = dropped == 1 ? "1 log line" : std::to_string(dropped) + " log lines";
    return "(" + count + " dropped: the output was full or closed)\n";
}

}  // namespace

TEST(RelayConsole, RefusedLinesAreCountedAndToldOncePerRun) {
    auto out = std::make_shared<TestOutput>();
    auto console = console_to(out);
    out->set(&TestOutput::refusing, true);
    write_lines(*console, 1, 3);
    ASSERT_TRUE(drain_relay_console(*console, 5.0));
    out->set(&TestOutput::refusing, false);
    write_lines(*console, 4, 6);
    ASSERT_TRUE(drain_relay_console(*console, 5.0));
    out->set(&TestOutput::refusing, true);
    write_lines(*console, 7, 8);
    ASSERT_TRUE(drain_relay_console(*console, 5.0));
    out->set(&TestOutput::refusing, false);
    write_lines(*console, 9, 10);
    ASSERT_TRUE(drain_relay_console(*console, 5.0));
    out->set(&TestOutput::refusing, true);
    write_lines(*console, 11, 11);
    ASSERT_TRUE(drain_relay_console(*console, 5.0));
    out->set(&TestOutput::refusing, false);
    write_lines(*console, 12, 12);
    ASSERT_TRUE(drain_relay_console(*console, 5.0));

    std::lock_guard<std::mutex> hold(out->lock);
    EXPECT_EQ(out->taken, notice(3) + lines(4, 6) + notice(2) + lines(9, 10) + notice(1) + lines(12, 12));
    EXPECT_NE(out->taken.find("(1 log line dropped: "), std::string::npos) << "one line, in the singular";
    EXPECT_EQ(relay_console_dropped(*console), 6u);
}

// The writer held in its output by construction while the relay queues 1,000
// lines: what the queue holds is written once the output takes lines again,
// after one count of the rest.
TEST(RelayConsole, LinesBeyondAFullQueueAreCountedAndToldOnce) {
    auto out = std::make_shared<TestOutput>();
    auto console = console_to(out);
    ASSERT_TRUE(hold_output_at(*out, *console, 1, 1));
    write_lines(*console, 2, 1000);
    // "lobby N opened\n" is 14 bytes and the digits: lines 2..9 take 120
    // bytes, 10..99 1,440, and 872 lines of 17 bytes (100..971) the 14,824
    // left of 16,384. Lines 972..1000 find the queue full: 29 dropped.
    const uint64_t dropped = relay_console_dropped(*console);
    EXPECT_EQ(dropped, 29u);
    out->set(&TestOutput::holding, false);
    ASSERT_TRUE(drain_relay_console(*console, 5.0));

    const int queued = int(999 - dropped);
    std::lock_guard<std::mutex> hold(out->lock);
    EXPECT_EQ(out->taken, lines(1, 1) + notice(int(dropped)) + lines(2, 1 + queued));
}

// The program's stop: a drain lasts until the line in the output has gone
// out too, not only until the queue is empty (a program that ended then
// would cut that line's write). What a drain that gives up leaves is
// counted, the line in the output with the queue's, and once the console is
// closed the writer takes no further line.
TEST(RelayConsole, AtTheStopTheLineInTheOutputIsWaitedForThenCounted) {
    auto out = std::make_shared<TestOutput>();
    auto console = console_to(out);
    ASSERT_TRUE(hold_output_at(*out, *console, 1, 1));
    EXPECT_FALSE(drain_relay_console(*console, 0.05)) << "line 1 is still in the output";
    out->set(&TestOutput::holding, false);
    EXPECT_TRUE(drain_relay_console(*console, 5.0));

    ASSERT_TRUE(hold_output_at(*out, *console, 2, 2));
    write_lines(*console, 3, 9);
    EXPECT_FALSE(drain_relay_console(*console, 0.05));
    const RelayConsoleLosses lost = close_relay_console(*console);
    EXPECT_EQ(lost.unwritten, 8u) << "lines 3 to 9 queued and line 2 in the output";
    EXPECT_EQ(lost.dropped, 0u);
    out->set(&TestOutput::holding, false);
    {
        std::unique_lock<std::mutex> hold(out->lock);
        ASSERT_TRUE(out->changed.wait_for(hold, std::chrono::seconds(5),
                                          [&] { return out->taken.size() >= lines(1, 2).size(); }));
    }
    // Line 2 has gone out; a writer that took line 3 now would write it and
    // the rest at once.
    EXPECT_FALSE(drain_relay_console(*console, 0.1)) << "the writer took a line after the close";
    EXPECT_EQ(close_relay_console(*console).unwritten, 7u);
    std::lock_guard<std::mutex> hold(out->lock);
    EXPECT_EQ(out->taken, lines(1, 2));
}
