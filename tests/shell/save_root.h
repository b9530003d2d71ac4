// The save folder of a test process. APPDATA points to one folder of the
// process's own, set once, before the first test runs a frame, and never
// changed again: the first frame that updates the audio opens the sound
// device, whose thread reads the environment for as long as the process
// lives, and setting or unsetting a variable beside a running getenv can
// crash it. Fixtures empty this folder instead of pointing APPDATA elsewhere.
#pragma once
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::filesystem::path& test_save_root() {
    static const std::filesystem::path root = [] {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("orvek_test_saves_" + std::to_string(::getpid()));
        setenv("APPDATA", p.c_str(), 1);
        return p;
    }();
    return root;
}

// An empty save folder for the next test (the process's one, emptied).
inline const std::filesystem::path& fresh_test_save_root() {
    const std::filesystem::path& root = test_save_root();
    std::filesystem::remove_all(root);
    return root;
}
