// A writer process stopped inside a replacing write by construction: the
// child stops itself at a chosen step of a chosen write (files.h's test
// seam), says so through a pipe with its temporary file's path, and waits
// there until the parent kills it or lets it go on. A kill test built on it
// kills inside a write every time, however slow or busy the machine; one
// that waited a random time after fork could land before the first write or
// between two, and then proved nothing.
//
// The child never outlives the test: a StoppedWriter that goes out of scope
// still holding its child (a failed assertion returned early) kills it, and
// a child whose parent is gone ends instead of going on with its writes (the
// loop bodies below would otherwise write at full speed with no one to stop
// them).
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include "platform/files.h"

// Where the child stops: inside its `write`-th replacing write (from 1), at `step`.
struct WriteStop {
    int write = 1;
    WriteStep step = WriteStep::Created;
};

// The three steps, in order, for tests that go through each.
inline constexpr WriteStep EVERY_WRITE_STEP[] = {WriteStep::Created, WriteStep::HalfWritten, WriteStep::Synced};

inline const char* write_step_name(WriteStep step) {
    switch (step) {
        case WriteStep::Created: return "created";
        case WriteStep::HalfWritten: return "half written";
        case WriteStep::Synced: return "synced";
    }
    return "?";
}

struct StoppedWriter {
    pid_t pid = -1;          // -1: the child never reached the stop
    std::string temp_path;   // the temporary file of the stopped write
    int resume_fd = -1;      // a byte written here lets the child go on

    StoppedWriter() = default;
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;
    StoppedWriter(StoppedWriter&& o) noexcept
        : pid(std::exchange(o.pid, -1)), temp_path(std::move(o.temp_path)), resume_fd(std::exchange(o.resume_fd, -1)) {}
    StoppedWriter& operator=(StoppedWriter&& o) noexcept {
        if (this != &o) {
            end_child();
            pid = std::exchange(o.pid, -1);
            temp_path = std::move(o.temp_path);
            resume_fd = std::exchange(o.resume_fd, -1);
        }
        return *this;
    }
    ~StoppedWriter() { end_child(); }

    // Kills a child still held and waits for it; closes the resume pipe.
    void end_child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (resume_fd >= 0) ::close(resume_fd);
        resume_fd = -1;
    }
};

namespace stopped_writer_detail {
inline WriteStop g_stop;
inline int g_writes = 0;
inline int g_said_fd = -1, g_resume_fd = -1;

inline void on_step(WriteStep step, const std::string& temp_path) {
    if (step == WriteStep::Created) ++g_writes;
    if (g_writes != g_stop.write || step != g_stop.step) return;
    const std::string line = temp_path + "\n";
    if (::write(g_said_fd, line.data(), line.size()) != ssize_t(line.size())) ::_exit(90);
    char go = 0;
    ssize_t n = 0;
    do n = ::read(g_resume_fd, &go, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1) ::_exit(92);  // the parent closed the pipe or is gone: never go on alone
}
}  // namespace stopped_writer_detail

// Forks a child that runs `body` (its replacing writes, in a loop or once)
// and returns `body`'s result as its exit status; the child stops inside the
// write and step of `stop`. Returns once the child is stopped there, or with
// pid -1 when the child ended without reaching it (it has been waited for).
inline StoppedWriter start_stopped_writer(const std::function<int()>& body, WriteStop stop) {
    int said[2], resume[2];
    if (::pipe(said) != 0) return {};
    if (::pipe(resume) != 0) {
        ::close(said[0]);
        ::close(said[1]);
        return {};
    }
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // killed with the test, wherever it stands
#endif
        if (::getppid() != parent) ::_exit(93);  // the test ended before that took hold
        ::close(said[0]);
        ::close(resume[1]);
        stopped_writer_detail::g_stop = stop;
        stopped_writer_detail::g_writes = 0;
        stopped_writer_detail::g_said_fd = said[1];
        stopped_writer_detail::g_resume_fd = resume[0];
        set_write_step_hook_for_test(stopped_writer_detail::on_step);
        ::_exit(body() & 0xFF);
    }
    ::close(said[1]);
    ::close(resume[0]);
    StoppedWriter w;
    if (pid < 0) {
        ::close(said[0]);
        ::close(resume[1]);
        return w;
    }
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(said[0], &c, 1);
        if (n < 0) continue;  // EINTR
        if (n == 0 || c == '\n') break;
        line += c;
    }
    ::close(said[0]);
    if (c != '\n') {  // the child ended without stopping
        ::close(resume[1]);
        ::waitpid(pid, nullptr, 0);
        return w;
    }
    w.pid = pid;
    w.temp_path = line;
    w.resume_fd = resume[1];
    return w;
}

// Kills the stopped child where it stands (SIGKILL) and waits for it. True
// when the kill ended it.
inline bool kill_stopped_writer(StoppedWriter& w) {
    if (w.pid < 0) return false;
    ::kill(w.pid, SIGKILL);
    int status = 0;
    ::waitpid(w.pid, &status, 0);
    ::close(w.resume_fd);
    w.resume_fd = -1;
    w.pid = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Lets the stopped child go on and waits for it: its exit status, or -1 when
// it did not exit by itself.
inline int resume_stopped_writer(StoppedWriter& w) {
    if (w.pid < 0) return -1;
    const char go = 'g';
    const bool told = ::write(w.resume_fd, &go, 1) == 1;
    ::close(w.resume_fd);
    w.resume_fd = -1;
    int status = 0;
    ::waitpid(w.pid, &status, 0);
    w.pid = -1;
    return told && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
