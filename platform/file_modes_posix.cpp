#include "platform/file_modes.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<unsigned> permission_bits_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return unsigned(st.st_mode & 0777);
}

bool write_new_file(const std::string& path, std::string_view data, unsigned mode) {
    // O_EXCL never opens an entry that is there, a link included; O_NOFOLLOW
    // says so once more. Only its owner may touch it until its bits are set.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return false;
    // On the open file: a chmod by name would follow whatever stands at the
    // name by then.
    bool ok = ::fchmod(fd, mode_t(mode & 0777)) == 0;
    size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok;
}
