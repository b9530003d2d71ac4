// The 21 synthesised music tracks (0..20): each renders to a stereo buffer
// whose length is its loop, normalised to the track's loudness. Tracks 21
// and 22 are the two embedded songs and are never rendered.
#pragma once
#include <cstdint>
#include <string_view>
#include "audio/synthesis.h"

inline constexpr int MUSIC_TRACK_COUNT = 23;     // tracks 0..22
inline constexpr int RENDERED_TRACK_COUNT = 21;  // tracks 0..20
inline constexpr int SONG_HIDE = 21;             // first embedded song, the title music
inline constexpr int SONG_SPACE = 22;            // second embedded song

// Two channels of equal length at 44,100 Hz; the length is the loop.
struct StereoBuffer {
    MonoBuffer left, right;
};

// One entry of the track table.
struct MusicTrackInfo {
    std::string_view file_name;     // music dump name; empty for the songs
    std::string_view display_name;  // shown by the settings screen's song option
    float target_rms;               // loudness the normalisation aims at; 0 for the songs
};
const MusicTrackInfo& music_track_info(int track);  // track 0..22

// The normalised loop of track 0..20; an empty buffer for any other number.
StereoBuffer render_music_track(int track);

// The loop length in samples of track 0..20, without rendering it.
int64_t music_loop_samples(int track);

// Scales both channels so that the RMS reaches `target` unless that would
// push the peak above 0.92 (rms and peak floored at 1e-6).
void normalise_track(StereoBuffer& track, float target);

// The peak of both channels (NaN ignored).
float stereo_peak(const StereoBuffer& track);
