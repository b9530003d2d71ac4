// The index of a cell of a full-size map grid, written out here (column +
// 192 × row) so the tests do not lean on the game's own helper.
#pragma once
#include <cstddef>
#include <cstdint>

inline size_t at(int32_t x, int32_t y) { return static_cast<size_t>(x) + 192u * static_cast<size_t>(y); }
