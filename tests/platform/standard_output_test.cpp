// Standard output written straight to the system under the stop handlers of
// a program without a window. Those handlers let a system call they
// interrupt fail (no SA_RESTART), so a write into a full pipe that a stop
// signal interrupts returns EINTR, or the bytes it had written so far; the
// text must still go out whole. The interruption is made, not hoped for: the
// pipe is filled first, the writing thread is seen asleep in its write by
// the system's own account of it (/proc: the thread's state and the call it
// is in), and only then is the signal sent to that thread. Each case runs in
// a child process of its own: the handlers and standard output are the
// child's to change.
#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "bounded_call.h"
#include "platform/standard_output.h"
#include "platform/stop_signals.h"
#include "tests/support/thread_in_write.h"

namespace {

using OutputClock = std::chrono::steady_clock;

template <class Done>
bool within_five_seconds(Done done) {
    for (const auto start = OutputClock::now(); OutputClock::now() - start < std::chrono::seconds(5);) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// What the child found; the test prints the name.
enum InterruptedWriteOutcome : int {
    WRITE_WHOLE = 0,          // the text went out whole and the write said so
    WRITE_EINTR = 1,          // a bare write(2) failed with EINTR
    WRITE_NO_PIPE = 10,
    WRITE_NEVER_SLEPT = 11,   // the writer never slept in its write
    WRITE_NOTHING_IN = 12,    // none of the long text got into the pipe
    WRITE_NO_STOP = 13,       // the stop handler never ran
    WRITE_SAID_FAILED = 14,   // write_standard_output returned false
    WRITE_BYTES_WRONG = 15,   // the pipe did not carry the filler and the text
    WRITE_BARE_OTHER = 16,    // a bare write(2) did something else than fail with EINTR
};

const char* outcome_name(int outcome) {
    switch (outcome) {
        case WRITE_WHOLE: return "written whole";
        case WRITE_EINTR: return "a bare write failed with EINTR";
        case WRITE_NO_PIPE: return "no pipe";
        case WRITE_NEVER_SLEPT: return "the writer never slept in its write";
        case WRITE_NOTHING_IN: return "none of the long text got into the pipe";
        case WRITE_NO_STOP: return "the stop handler never ran";
        case WRITE_SAID_FAILED: return "write_standard_output said the output refused the text";
        case WRITE_BYTES_WRONG: return "the pipe did not carry the filler and then the text, whole";
        case WRITE_BARE_OTHER: return "a bare write did not fail with EINTR";
        case BOUNDED_HUNG: return "hung";
        case BOUNDED_CRASHED: return "crashed";
    }
    return "?";
}

struct InterruptedWrite {
    const char* what;
    std::string text;
    bool bare = false;     // a bare write(2) in place of write_standard_output
    bool partly = false;   // part of the text is in the pipe before the signal
    int expected = WRITE_WHOLE;
};

// In the child: standard output a pipe of a page, filled; the stop handlers
// installed; a thread writes `c.text` and is interrupted by SIGTERM while it
// sleeps in the write.
int run_interrupted_write(const InterruptedWrite& c) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return WRITE_NO_PIPE;
    ::fcntl(ends[0], F_SETPIPE_SZ, 4096);
    if (::dup2(ends[1], STDOUT_FILENO) < 0) return WRITE_NO_PIPE;
    ::close(ends[1]);
    static std::atomic<bool> stop{false};
    watch_stop_signals(stop);
    ignore_broken_pipes();

    // Fill the pipe without blocking: big pieces, then single bytes, until it takes no more.
    ::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
    const std::string piece(512, 'f');
    while (::write(STDOUT_FILENO, piece.data(), piece.size()) > 0) {
    }
    while (::write(STDOUT_FILENO, "f", 1) > 0) {
    }
    ::fcntl(STDOUT_FILENO, F_SETFL, 0);
    int filled = 0;
    ::ioctl(ends[0], FIONREAD, &filled);

    std::atomic<pid_t> tid{0};
    std::atomic<bool> returned{false};
    bool said_written = false;
    ssize_t bare_result = 0;
    int bare_error = 0;
    std::thread writer([&] {
        tid.store(pid_t(::syscall(SYS_gettid)));
        if (c.bare) {
            bare_result = ::write(STDOUT_FILENO, c.text.data(), c.text.size());
            bare_error = errno;
        } else {
            said_written = write_standard_output(c.text);
        }
        returned.store(true);
    });
    const auto give_up = [&](int outcome) {
        writer.detach();  // asleep in its write: the child's exit ends it
        return outcome;
    };
    if (!within_five_seconds([&] { return tid.load() != 0 && thread_sleeps_in_stdout_write(0, tid.load()); }))
        return give_up(WRITE_NEVER_SLEPT);

    // Reads until `size` bytes have come, or the writer has returned and the
    // pipe is empty; whether they came.
    std::string got;
    const auto read_up_to = [&](size_t size) {
        within_five_seconds([&] {
            char buffer[4096];
            const bool writer_returned = returned.load();  // before looking at the pipe
            int waiting = 0;
            ::ioctl(ends[0], FIONREAD, &waiting);
            if (waiting > 0 && got.size() < size) {
                const ssize_t n = ::read(ends[0], buffer, std::min(sizeof buffer, size - got.size()));
                if (n > 0) got.append(buffer, size_t(n));
            }
            return got.size() >= size || (writer_returned && waiting == 0);
        });
        return got.size() >= size;
    };
    if (c.partly) {
        // The filler read out: the writer wakes, fills the pipe with the
        // start of its text, and sleeps again on the rest.
        if (!read_up_to(size_t(filled))) return give_up(WRITE_BYTES_WRONG);
        if (!within_five_seconds([&] {
                int waiting = 0;
                ::ioctl(ends[0], FIONREAD, &waiting);
                return waiting > 0 && thread_sleeps_in_stdout_write(0, tid.load());
            }))
            return give_up(WRITE_NOTHING_IN);
    }
    ::pthread_kill(writer.native_handle(), SIGTERM);
    if (!within_five_seconds([&] { return stop.load(); })) return give_up(WRITE_NO_STOP);

    if (c.bare) {
        writer.join();
        return bare_result == -1 && bare_error == EINTR ? WRITE_EINTR : WRITE_BARE_OTHER;
    }
    const std::string expected = std::string(size_t(filled), 'f') + c.text;
    if (!read_up_to(expected.size())) return give_up(said_written ? WRITE_BYTES_WRONG : WRITE_SAID_FAILED);
    writer.join();
    if (!said_written) return WRITE_SAID_FAILED;
    return got == expected ? WRITE_WHOLE : WRITE_BYTES_WRONG;
}

}  // namespace

TEST(StandardOutput, AWriteInterruptedByAStopSignalStillGoesOutWhole) {
    std::string long_text(3 * 4096, ' ');  // three times what the pipe holds
    for (size_t i = 0; i < long_text.size(); ++i) long_text[i] = char('a' + i % 23);
    const InterruptedWrite cases[] = {
        // What the handlers do to a write: the case below is real.
        {"a bare write, interrupted before any byte", "lobby ABCDEF opened (1 lobbies)\n", true, false, WRITE_EINTR},
        {"a line, interrupted before any byte", "lobby ABCDEF opened (1 lobbies)\n"},
        {"a long text, interrupted with part of it written", long_text, false, true},
    };
    for (const InterruptedWrite& c : cases) {
        const int outcome = run_bounded([&] { return run_interrupted_write(c); }, 15);
        EXPECT_EQ(outcome, c.expected) << c.what << ": " << outcome_name(outcome);
    }
}

#endif
