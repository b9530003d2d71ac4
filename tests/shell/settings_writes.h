// The writes of settings.txt a stretch of frames made, counted while an
// object of this type lives: the ones that got as far as their temporary
// file (through the write-step seam), and the failed ones by their line on
// standard error (a refused write never makes a temporary file); with the
// notices about settings.txt the frames put up.
#pragma once
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <vector>
#include "platform/files.h"
#include "shell/save_files.h"
#include "shell/screen.h"
#include "shell/settings.h"

class SettingsWrites {
public:
    struct Counts {
        int started = 0;  // writes that made their temporary file
        int failed = 0;   // "…/settings.txt could not be saved (…)" lines
        std::string said;  // all of standard error, for the failure message
    };

    SettingsWrites() {
        started_count() = 0;
        set_write_step_hook_for_test(&count_step);
        testing::internal::CaptureStderr();
    }
    ~SettingsWrites() {
        if (!stopped_) stop();
    }
    SettingsWrites(const SettingsWrites&) = delete;
    SettingsWrites& operator=(const SettingsWrites&) = delete;

    // Stops counting (once) and gives what was counted.
    Counts stop() {
        stopped_ = true;
        set_write_step_hook_for_test(nullptr);
        Counts counts;
        counts.said = testing::internal::GetCapturedStderr();
        counts.started = started_count();
        const std::string line = build_settings_path() + " could not be saved (";
        for (size_t at = counts.said.find(line); at != std::string::npos; at = counts.said.find(line, at + 1))
            ++counts.failed;
        return counts;
    }

private:
    static std::atomic<int>& started_count() {
        static std::atomic<int> count{0};
        return count;
    }
    static void count_step(WriteStep step, const std::string& temp_path) {
        if (step == WriteStep::Created && file_name_of(temp_path).rfind("settings.txt.tmp", 0) == 0) ++started_count();
    }
    bool stopped_ = false;
};

// The toasts that tell of settings.txt not being saved.
inline int settings_notices(const std::vector<Toast>& toasts) {
    int n = 0;
    for (const Toast& t : toasts) n += t.text.rfind("Could not save settings.txt in ", 0) == 0;
    return n;
}
