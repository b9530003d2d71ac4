// Whether a thread sleeps inside a write to its standard output (fd 1), as
// Linux's /proc shows it: in a pipe that has no room, it stays there until
// a read. Tests that need a write interrupted, or lines queued behind one,
// make it happen by construction with this.
#pragma once
#include <sys/syscall.h>
#include <sys/types.h>

#include <fstream>
#include <string>

// `process` 0 means this process.
inline bool thread_sleeps_in_stdout_write(pid_t process, pid_t thread) {
    const std::string task = (process == 0 ? std::string("/proc/self") : "/proc/" + std::to_string(process)) +
                             "/task/" + std::to_string(thread);
    std::string stat;
    std::getline(std::ifstream(task + "/stat"), stat);
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size() || stat[name_end + 2] != 'S') return false;
    std::string call, fd;
    std::ifstream(task + "/syscall") >> call >> fd;
    return call == std::to_string(SYS_write) && fd == "0x1";
}
