// Child processes through posix_spawn and two pipes.
#include "platform/child_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>

extern char** environ;

namespace {

// Setting the handle to -1 makes a second close harmless; otherwise it could hit an unrelated file
// that was given the same number.
void close_fd(intptr_t& fd) {
    if (fd >= 0) ::close(int(fd));
    fd = -1;
}

// The pointers borrow the strings' own memory, so `program` and `arguments` must outlive the spawn
// call. argv[0] is the program's path, and the null at the end marks where the list stops.
std::vector<char*> argument_vector(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

std::optional<ChildProcess> start_child_process(const std::string& program,
                                                const std::vector<std::string>& arguments, ChildOptions options) {
    int in_pipe[2], out_pipe[2];
    // O_CLOEXEC keeps these descriptors out of started programs; the dup2 actions below make
    // copies without the flag. A child that inherited another's write end would hold that pipe
    // open and hide its end of output.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) return std::nullopt;
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        ::close(in_pipe[0]), ::close(in_pipe[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    if (options.discard_errors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = argument_vector(program, arguments);

    pid_t pid = -1;
    int err = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The child's ends are closed here whether or not it started: while this process held
    // out_pipe[1], reading would never reach the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    if (err != 0) {
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        return std::nullopt;
    }
    // A child that stopped reading must not end the game with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    return ChildProcess{pid, in_pipe[1], out_pipe[0]};
}

bool write_child_input(ChildProcess& child, std::string_view bytes) {
    while (!bytes.empty()) {
        if (child.input < 0) return false;
        ssize_t n = ::write(int(child.input), bytes.data(), bytes.size());
        // A signal arrived before anything was written; the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

void close_child_input(ChildProcess& child) { close_fd(child.input); }

bool read_child_output(ChildProcess& child, std::string& out, int timeout_ms) {
    if (child.output < 0) return false;
    pollfd p{int(child.output), POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    // An interrupted wait counts as "nothing yet", so the caller simply asks again.
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;  // nothing yet
    char buffer[4096];
    ssize_t n = ::read(int(child.output), buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    // Zero bytes after a successful poll means that no write end is open any more.
    if (n == 0) {
        close_fd(child.output);
        return false;
    }
    out.append(buffer, size_t(n));
    return true;
}

void close_child_output(ChildProcess& child) { close_fd(child.output); }

ChildProcess take_child_output(ChildProcess& child) {
    ChildProcess reader;
    reader.output = child.output;
    // Cleared so that wait_child_process on `child` does not close the pipe while the reader still
    // uses it.
    child.output = -1;
    return reader;
}

void kill_child_process(ChildProcess& child) {
    // The check matters because kill() takes 0 and -1 as groups of processes. The id stays set:
    // wait_child_process must still collect the child.
    if (child.id > 0) ::kill(pid_t(child.id), SIGKILL);
}

int wait_child_process(ChildProcess& child) {
    // Closed before waiting: a child reading its input sees the end of it, and one blocked on a
    // full output pipe is released.
    close_fd(child.input);
    close_fd(child.output);
    if (child.id <= 0) return -1;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_t(child.id), &status, 0);
    } while (r < 0 && errno == EINTR);
    // Forgotten even when the wait failed, since the system may give the number to another
    // process.
    child.id = -1;
    if (r < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool start_detached_process(const std::string& program, const std::vector<std::string>& arguments) {
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    // A session of its own: closing this game's terminal does not end it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<char*> argv = argument_vector(program, arguments);
    pid_t child = 0;
    int rc = ::posix_spawn(&child, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, not -1 with errno.
    return rc == 0;
}
