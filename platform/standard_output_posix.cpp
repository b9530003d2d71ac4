/*
 * Hands the text to write() until none is left, dropping what was taken and repeating calls a
 * signal interrupted.
 */
#include "platform/standard_output.h"

#include <unistd.h>

#include <cerrno>

bool write_standard_output(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(size_t(n));
    }
    return true;
}
