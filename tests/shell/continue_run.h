// "Continue descent" from the files as they are, which are all fine: no
// notice is raised and nothing is kept aside.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "shell/run_file.h"

inline std::unique_ptr<WorldState> continue_run(uint64_t seed) {
    SaveNotices notices;
    std::unique_ptr<WorldState> world = load_continued_run(seed, notices);
    EXPECT_TRUE(notices.empty()) << notices.front();
    return world;
}
