/*
 * Copies environment values out of getenv's storage and checks their encoding before any caller
 * sees the text.
 */
#include "platform/env.h"
#include <cstdlib>
#include "platform/text.h"

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    std::string s(value);
    if (!is_valid_utf8(s)) return std::nullopt;
    return s;
}

bool env_is_set(const char* name) { return env_text(name).has_value(); }

// Skips the UTF-8 check, so this can be true where env_text returns none.
bool env_exists(const char* name) { return std::getenv(name) != nullptr; }
