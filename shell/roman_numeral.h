#pragma once
#include <cstdint>
#include <string>

// Depths are shown as Roman numerals: 14 -> "XIV". 0 gives an empty text.
std::string format_roman_numeral(uint32_t n);
