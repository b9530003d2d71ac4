// Programs compiled and linked ahead, on the drawing layer's builder threads
// (each with a context that shares the window's objects), while the drawing
// thread goes on: a software rasteriser spends tens of milliseconds of CPU a
// program there. The drawing thread takes a program when it builds the
// material (create_material), which waits for it if it is not done yet.
// Not for game code.
#pragma once
#include <cstdint>
#include <string>

namespace program_builder {

// Starts compiling and linking the adapted texts on a builder thread (the
// threads and their contexts are made on first use, on the drawing thread).
// Nothing when the same key was started and not taken yet, when there are no
// builder threads, or when PROGRAMS_AHEAD are waiting already.
inline constexpr int PROGRAMS_AHEAD = 32;
void start(const std::string& key, std::string vertex_text, std::string fragment_text);

// The program started for `key`, waited for: true and the program (0 and
// the failure's text in `error` when it did not compile or link). False when
// none was started for the key; the caller builds it itself.
bool take(const std::string& key, uint32_t& program, std::string& error);

// Stops the threads (each finishes the program in hand), deletes the
// programs never taken and the contexts. On the drawing thread, before its
// own context goes.
void stop();

}  // namespace program_builder
