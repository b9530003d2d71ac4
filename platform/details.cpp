/*
 * Formats detail lines into a fixed buffer and prints them to standard error if the variable was
 * set at the first check; text past 1,023 characters is cut.
 */
#include "platform/details.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "platform/env.h"

bool details_shown() {
    static const bool shown = env_exists("ORVEK_VERBOSE");
    return shown;
}

void print_detail(const char* format, ...) {
    if (!details_shown()) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    const size_t n = std::strlen(line);
    // The text goes in as an argument, so percent signs in it are not read as format directives.
    std::fprintf(stderr, (n > 0 && line[n - 1] == '\n') ? "%s" : "%s\n", line);
}
