// A test suite's one window and the fonts its tests share: opened before the
// suite's first test, released after its last.
#pragma once
#include <gtest/gtest.h>

#include "platform/window.h"
#include "shell/ui.h"

template <int Width, int Height, bool Hidden>
class WindowSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowConfig config;
        config.hidden = Hidden;
        config.width = Width;
        config.height = Height;
        ASSERT_TRUE(open_window(config));
        ui_ = build_ui_fonts();
    }
    static void TearDownTestSuite() {
        release_ui_fonts(ui_);
        close_window();
    }
    static inline UiFonts ui_;
};
