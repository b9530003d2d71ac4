// The score table: twelve rows, one for each of tracks 9..20, that the
// generic arranger turns into a track.
#pragma once
#include <array>
#include <cstdint>

struct ScoreRow {
    uint64_t beats_per_chord;           // B: beats each of the six chords lasts
    std::array<int8_t, 8> arpeggio;     // semitones over the base (+12, or +17 on chord 3)
    float seconds_per_beat;             // m
    std::array<int8_t, 6> chord_roots;  // semitones of the six roots from the base
    uint8_t base_note;                  // MIDI note
    uint8_t style;                      // arpeggio instrument 0..4 (see the arranger)
};

inline constexpr int SCORE_ROWS = 12;
inline constexpr int FIRST_SCORE_TRACK = 9;

// Row i is track 9 + i.
inline constexpr std::array<ScoreRow, SCORE_ROWS> SCORE = {{
    {6, {0, 7, 12, 10, 3, 5, 2, -5}, 0.79f, {0, -4, -2, -5, 0, -2}, 50, 0},
    {4, {0, 1, 7, 6, 3, 1, -2, -5}, 1.02f, {0, 1, -3, -5, 1, 0}, 46, 2},
    {5, {12, 7, 10, 3, 8, 5, 2, 0}, 0.87f, {0, -3, -5, -2, -5, 0}, 55, 1},
    {4, {0, 0, 7, 6, 3, 8, 7, 1}, 0.61f, {0, -2, 1, -4, 0, 3}, 43, 4},
    {3, {0, 7, 1, 8, 3, 13, 2, -5}, 0.92f, {0, 3, -1, -5, 1, 0}, 48, 1},
    {5, {3, 7, 5, 1, 12, 8, 7, 3}, 0.82f, {0, -2, -5, -4, 3, -2}, 52, 2},
    {7, {0, 7, 10, 13, 8, 6, 3, 1}, 0.66f, {0, 1, 3, -2, -5, 1}, 44, 3},
    {5, {0, 12, 7, 8, 6, 3, 1, -1}, 0.52f, {0, -1, -3, 1, -5, 0}, 45, 4},
    {6, {12, 11, 7, 6, 3, 10, 8, 1}, 0.59f, {0, -4, 1, -6, -2, 0}, 47, 3},
    {3, {0, 4, 7, 9, 12, 7, 5, 2}, 0.74f, {0, 3, 5, -2, 3, -5}, 57, 0},
    {4, {7, 10, 12, 7, 3, 5, 2, 0}, 1.13f, {0, 3, -2, -5, -2, 0}, 51, 3},
    {6, {0, 7, 8, 12, 10, 6, 3, 1}, 0.89f, {0, 1, -3, -5, -1, 0}, 49, 2},
}};
