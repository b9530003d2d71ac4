// The child process and its pipes, with small system programs as children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/child_process.h"

namespace {

// Reads the child's output until it ends or `limit_ms` passes in 50 ms steps.
std::string read_all(ChildProcess& child, int limit_ms = 5000) {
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
    close_child_input(*child);
    EXPECT_EQ(read_all(*child), "first line\nsecond\n");
    EXPECT_EQ(wait_child_process(*child), 0);
    EXPECT_EQ(child->id, -1);
    EXPECT_EQ(wait_child_process(*child), -1);  // waited for once only
}

TEST(ChildProcess, ArgumentsAndExitStatus) {
    struct Case {
        std::vector<std::string> args;
        std::string output;
        int status;
    };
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
    EXPECT_TRUE(read_child_output(*child, out, 20));  // nothing yet, still open
    EXPECT_TRUE(out.empty());
    kill_child_process(*child);
    EXPECT_EQ(wait_child_process(*child), -1);  // ended by a signal
}

TEST(ChildProcess, WritingToAChildThatExitedFailsInsteadOfEndingTheGame) {
    std::optional<ChildProcess> child = start_child_process("/bin/sh", {"-c", "exit 0"});
    ASSERT_TRUE(child);
    read_all(*child);
    bool ok = true;
    std::string big(1 << 20, 'x');  // more than a pipe holds
    for (int i = 0; i < 4 && ok; ++i) ok = write_child_input(*child, big);
    EXPECT_FALSE(ok);
    EXPECT_EQ(wait_child_process(*child), 0);
}

}  // namespace
