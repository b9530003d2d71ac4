// The child process and its pipes, with small system programs as children.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"

namespace {

// Reads the child's output until it ends or `limit_ms` passes in 50 ms steps.
std::string read_all(ChildProcess& child, int limit_ms = 5000) {
    // Each call counts as a full 50 ms even when data arrives at once, so the default limit means
    // at most 100 reads. A child that writes in very many small pieces could use them up early.
    std::string out;
    for (int waited = 0; waited < limit_ms; waited += 50)
        if (!read_child_output(child, out, 50)) break;
    return out;
}

TEST(ChildProcess, InputComesBackThroughCat) {
    std::optional<ChildProcess> child = start_child_process("/bin/cat", {});
    ASSERT_TRUE(child);
    EXPECT_GT(child->id, 0);
    ASSERT_TRUE(write_child_input(*child, "first line\n"));
    ASSERT_TRUE(write_child_input(*child, "second\n"));
    // cat ends only when its input does. Without this, read_all() would run to its limit and the
    // wait below would not return.
    close_child_input(*child);
    EXPECT_EQ(read_all(*child), "first line\nsecond\n");
    EXPECT_EQ(wait_child_process(*child), 0);
    EXPECT_EQ(child->id, -1);
    // The id was cleared by the first wait, so a second one cannot reach some other process that
    // has since been given the same number.
    EXPECT_EQ(wait_child_process(*child), -1);  // waited for once only
}

TEST(ChildProcess, ArgumentsAndExitStatus) {
    struct Case {
        std::vector<std::string> args;
        std::string output;
        int status;
    };
    // With -c, sh takes the argument after the script as $0 and the next as $1. Status 255 has to
    // stay apart from -1, which stands for an ending by signal.
    const Case cases[] = {
        {{"-c", "echo \"$0|$1\"", "a b", "c;d"}, "a b|c;d\n", 0},  // arguments reach it unsplit
        {{"-c", "exit 3"}, "", 3},
        {{"-c", "printf x; exit 255"}, "x", 255},
    };
    for (const Case& c : cases) {
        std::optional<ChildProcess> child = start_child_process("/bin/sh", c.args);
        ASSERT_TRUE(child);
        EXPECT_EQ(read_all(*child), c.output) << c.args[1];
        EXPECT_EQ(wait_child_process(*child), c.status) << c.args[1];
    }
}

TEST(ChildProcess, MissingProgramDoesNotStart) {
    EXPECT_FALSE(start_child_process("/nonexistent/orvek-helper", {}));
    EXPECT_FALSE(start_child_process("sh", {"-c", "true"}));  // no PATH search
}

TEST(ChildProcess, WaitingReadTimesOutAndKillEndsTheChild) {
    std::optional<ChildProcess> child = start_child_process("/bin/sleep", {"30"});
    ASSERT_TRUE(child);
    std::string out;
    // True means only that the pipe is still open, not that anything was read; false is kept for
    // the end of the output.
    EXPECT_TRUE(read_child_output(*child, out, 20));  // nothing yet, still open
    EXPECT_TRUE(out.empty());
    kill_child_process(*child);
    EXPECT_EQ(wait_child_process(*child), -1);  // ended by a signal
}

TEST(ChildProcess, WritingToAChildThatExitedFailsInsteadOfEndingTheGame) {
    std::optional<ChildProcess> child = start_child_process("/bin/sh", {"-c", "exit 0"});
    ASSERT_TRUE(child);
    // Returns once the child's output has closed, which here happens as it exits, so the writes
    // below meet a pipe that nobody reads. The failed write must leave the exit status to be
    // collected afterwards.
    read_all(*child);
    bool ok = true;
    std::string big(1 << 20, 'x');  // more than a pipe holds
    for (int i = 0; i < 4 && ok; ++i) ok = write_child_input(*child, big);
    EXPECT_FALSE(ok);
    EXPECT_EQ(wait_child_process(*child), 0);
}

TEST(ChildProcess, ErrorsGoWhereAsked) {
    // The output pipe carries standard output only; with discard_errors the
    // child's standard error is the null device.
    for (bool discard : {false, true}) {
        ChildOptions options;
        options.discard_errors = discard;
        std::optional<ChildProcess> child =
            start_child_process("/bin/sh", {"-c", "echo err >&2; echo out; readlink /proc/self/fd/2"}, options);
        ASSERT_TRUE(child);
        std::string out = read_all(*child);
        // A starts-with test. "err" is printed first, so if it leaked into the pipe it would come
        // before "out". Without discard_errors the second line depends on where the test's own
        // standard error goes, so it is compared only in the other case.
        EXPECT_EQ(out.rfind("out\n", 0), 0u) << out;
        if (discard) {
            EXPECT_EQ(out, "out\n/dev/null\n");
        }
        EXPECT_EQ(wait_child_process(*child), 0) << discard;
    }
}

TEST(ChildProcess, AReaderThreadOwnsTheOutputEnd) {
    std::optional<ChildProcess> child = start_child_process("/bin/cat", {});
    ASSERT_TRUE(child);
    // Moves the pipe end rather than sharing it: the reader has no process id to wait for, and the
    // child has no output left to close, so each is released by one owner.
    ChildProcess reader = take_child_output(*child);
    EXPECT_EQ(child->output, -1);
    EXPECT_EQ(reader.id, -1);
    std::string got;
    std::thread thread([&] {
        while (read_child_output(reader, got, -1)) {
        }
        close_child_output(reader);
    });
    ASSERT_TRUE(write_child_input(*child, "7\n"));
    // Must come before the join, since cat would otherwise keep its output open and the reader
    // would wait on. The kill may also win against the echo, so an empty result is as valid as
    // "7\n". The string is read only after the join, when the thread no longer writes to it.
    kill_child_process(*child);  // ends the output: the blocked reader returns
    EXPECT_EQ(wait_child_process(*child), -1);
    thread.join();
    EXPECT_EQ(reader.output, -1);
    EXPECT_TRUE(got.empty() || got == "7\n") << got;
}

TEST(ChildProcess, DetachedProcessGetsItsArgumentsAndOutlivesNoWait) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("orvek-detached-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                 "-" + std::to_string(reinterpret_cast<uintptr_t>(&dir)));
    fs::create_directories(dir);
    fs::path marker = dir / "argument file";
    // "sh" becomes $0, the text $1 and the path $2. The spaces and the semicolon show that no
    // shell splits the arguments on the way.
    ASSERT_TRUE(start_detached_process("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", "a b;c", marker.string()}));
    std::string text;
    // There is no handle to wait on, so the file is polled for about two seconds. The shell
    // creates it before printf fills it, which is why the loop looks for text and not for the
    // file.
    for (int i = 0; i < 200 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(marker);
        std::getline(in, text);
    }
    EXPECT_EQ(text, "a b;c");
    EXPECT_FALSE(start_detached_process("/nonexistent/orvek"));
    EXPECT_FALSE(start_detached_process("sh", {"-c", "true"}));  // no PATH search
    fs::remove_all(dir);
}

}  // namespace
