// Where frames are presented from a thread of their own: only on a software
// rasteriser other than llvmpipe (whose contexts cannot draw on two threads
// at once), known by its GL renderer string, unless ORVEK_PRESENT_THREAD
// forces either way; never in a multisampled window.
#include <gtest/gtest.h>

#include "platform/present_choice.h"

TEST(PresentChoice, OnlyOnASoftwareRasteriserUnlessForced) {
    const char* const llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    const struct Case {
        const char* forced;
        const char* renderer;
        int samples;
        bool threaded;
    } cases[] = {
        {nullptr, llvmpipe, 1, false},
        {nullptr, "llvmpipe (LLVM 12.0.0, 128 bits)", 1, false},
        {nullptr, "softpipe", 1, true},
        {nullptr, "SWR (LLVM 12.0.0, 256 bits)", 1, true},
        {nullptr, "Google SwiftShader", 1, true},
        {nullptr, "Software Rasterizer", 1, true},
        {nullptr, "D3D12 (Microsoft Basic Render Driver)", 1, true},
        {nullptr, "LLVMPIPE", 1, false},
        {nullptr, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", 1, false},
        {nullptr, "NVIDIA GeForce RTX 3060/PCIe/SSE2", 1, false},
        {nullptr, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 1, false},
        {nullptr, "Apple M1", 1, false},
        {nullptr, "Intel(R) HD Graphics 4000 (SWROOT)", 1, false},  // "swr" only inside a word
        {nullptr, nullptr, 1, false},
        {"", llvmpipe, 1, false},
        {"", "Google SwiftShader", 1, true},
        {"yes", "NVIDIA GeForce RTX 3060/PCIe/SSE2", 1, false},
        {"0", llvmpipe, 1, false},
        {"1", "NVIDIA GeForce RTX 3060/PCIe/SSE2", 1, true},
        {"1", nullptr, 1, true},
        {"1", llvmpipe, 1, true},
        {"1", llvmpipe, 4, false},
        {nullptr, llvmpipe, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.forced ? c.forced : "(unset)") << " | "
                                        << (c.renderer ? c.renderer : "(none)") << " | " << c.samples);
        const PresentChoice choice = choose_present_way(c.forced, c.renderer, c.samples);
        EXPECT_EQ(choice.threaded, c.threaded) << choice.reason;
        EXPECT_FALSE(choice.reason.empty());
        if (c.renderer && !c.forced && c.samples == 1) {
            EXPECT_NE(choice.reason.find(c.renderer), std::string::npos) << choice.reason;  // the log names it
        }
    }
}

// The window's sample count: 0 and 1 both ask for no multisample buffers (the
// window shell asks for them only from 2 on), so the renderer decides; from 2
// samples on the window is multisampled and frames present on the drawing
// thread, where the software rasteriser or ORVEK_PRESENT_THREAD=1 would take
// the presenter.
TEST(PresentChoice, NeverWithAMultisampledWindowWhateverItsSampleCount) {
    const char* const softpipe = "softpipe";
    const char* const gpu = "NVIDIA GeForce RTX 3060/PCIe/SSE2";
    const char* const llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    const struct Case {
        const char* forced;
        const char* renderer;
        bool threaded_unsampled;  // with 0 or 1 samples
    } cases[] = {
        {nullptr, softpipe, true},
        {"1", softpipe, true},
        {"1", gpu, true},
        {"1", llvmpipe, true},
        {nullptr, gpu, false},
        {nullptr, llvmpipe, false},
        {"0", softpipe, false},
    };
    for (const Case& c : cases) {
        for (const int samples : {0, 1, 2, 3, 4, 8, 16}) {
            SCOPED_TRACE(testing::Message() << (c.forced ? c.forced : "(unset)") << " | " << c.renderer << " | "
                                            << samples << " samples");
            const PresentChoice choice = choose_present_way(c.forced, c.renderer, samples);
            const bool multisampled = samples >= 2;
            EXPECT_EQ(choice.threaded, c.threaded_unsampled && !multisampled) << choice.reason;
            EXPECT_EQ(choice.reason.find("multisampled") != std::string::npos, multisampled) << choice.reason;
        }
    }
}
