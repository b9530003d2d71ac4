/*
 * Builds Roman numerals greedily from a value table, with decimal digits for greater depths.
 */
#include "shell/roman_numeral.h"

std::string format_roman_numeral(uint32_t n) {
    // Largest first, subtractive pairs as rows of their own: 14 takes X, then IV.
    static const struct { uint32_t value; const char* digits; } TABLE[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"},
        {50, "L"},   {40, "XL"},  {10, "X"},  {9, "IX"},   {5, "V"},   {4, "IV"}, {1, "I"},
    };
    std::string out;
    for (const auto& row : TABLE)
        while (n >= row.value) out += row.digits, n -= row.value;
    return out;
}

std::string format_depth_numeral(uint32_t n) {
    return n <= MAX_ROMAN_DEPTH ? format_roman_numeral(n) : std::to_string(n);
}
