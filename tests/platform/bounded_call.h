// Runs a piece of a test in a child process with a time limit, so that a read
// that would block (a FIFO, a device) or crash fails the test instead of
// hanging or ending the test program.
// The child dies with the test process, should that end first.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <chrono>
#include <functional>
#include <thread>

// What became of the child.
enum BoundedOutcome : int {
    BOUNDED_HUNG = -1,     // still running at the limit: killed
    BOUNDED_CRASHED = -2,  // ended by a signal
};

// The child's result (0..255, what `fn` returned), or a BoundedOutcome.
inline int run_bounded(const std::function<int()>& fn, double seconds) {
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) return BOUNDED_CRASHED;
    if (pid == 0) {
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        if (::getppid() != parent) ::_exit(93);  // the test ended before that took hold
        ::_exit(fn() & 0xFF);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return BOUNDED_HUNG;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : BOUNDED_CRASHED;
}
