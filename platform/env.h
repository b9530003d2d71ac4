// Environment variables. A variable counts as set only when it exists and its
// value is valid UTF-8 text.
#pragma once
#include <optional>
#include <string>

std::optional<std::string> env_text(const char* name);
bool env_is_set(const char* name);
// The variable exists, whatever its bytes.
bool env_exists(const char* name);
