#pragma once
#include <cstdint>
#include <string>

// Depths are shown as Roman numerals: 14 -> "XIV". 0 gives an empty text.
std::string format_roman_numeral(uint32_t n);

// The largest depth drawn as a Roman numeral ("MMMCMXCIX"); numerals grow by
// one letter a thousand past it.
inline constexpr uint32_t MAX_ROMAN_DEPTH = 3999;

// A depth as the title draws it, whatever the save file says: the Roman
// numeral up to MAX_ROMAN_DEPTH, plain decimal digits above (at most 10).
std::string format_depth_numeral(uint32_t n);
