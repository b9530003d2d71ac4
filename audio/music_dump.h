// The music dump of the test harness: every synthesised track written as
// {name}.wav, with its render time in {name}.time.txt and its peak level in
// {name}.peak.txt.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Renders tracks 0..20 and writes their three files each into `folder`,
// which must exist. Returns the paths that could not be written (the dump
// goes on past them).
std::vector<std::string> dump_all_music(const std::string& folder);

// A duration as a decimal number followed directly by its unit, the largest
// of s, ms, µs and ns that keeps the number at least 1: "2.5s", "830.2ms".
std::string format_duration(uint64_t nanoseconds);

// The shortest decimal that reads back as the same 32-bit float.
std::string format_peak(float x);
