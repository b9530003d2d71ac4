// The title screen's update area: what each update state shows, and the
// buttons that start the install. No update server: the install's connection
// goes to a loopback port where nothing listens and fails at once.
#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include "platform/draw.h"
#include "platform/files.h"
#include "tests/shell/loop_fixture.h"
#include "update/update.h"

namespace {

constexpr uint16_t CLOSED_PORT = 9;  // nothing listens on 127.0.0.1 here

struct UpdateAreaFixture : LoopFixture {
    // Filled through a raw pointer while a frame is traced, and kept as a member so its storage
    // outlasts the frame.
    std::vector<DrawTraceEntry> entries;
    void SetUp() override {
        LoopFixture::SetUp();
        UpdateSettings settings;
        settings.host = "127.0.0.1";
        settings.port = CLOSED_PORT;
        // The path lies under the test's own root, where the install test later looks for a
        // leftover download beside it.
        settings.executable = (root / "OrvekVorne").string();
        loop.update_check = make_update_handle(settings);
        loop.update_recheck = 1e9f;  // no re-check during the test
    }
    // Puts the update area into a given state without any server. The lock is needed because the
    // handle's state is shared with the install, which changes it while the test thread sleeps.
    void set_state(uint8_t phase, const std::string& text) {
        std::lock_guard<std::mutex> guard(loop.update_check->lock);
        loop.update_check->state = UpdateState{phase, text};
    }
    // Draws one frame and returns the coloured (non-shadow) texts drawn.
    std::vector<DrawTraceEntry> texts_of_frame() {
        // The trace appends, so without this the texts of an earlier frame would still be found.
        entries.clear();
        set_draw_trace(&entries);
        frame();
        // Tracing stops here, so frames drawn outside this helper add nothing to the list.
        set_draw_trace(nullptr);
        std::vector<DrawTraceEntry> texts;
        // Shadows are told apart by being pure black: the OR of the channels is 0 only when all
        // three are, so (0, 0, 1) would still count as coloured.
        for (const auto& e : entries)
            if (e.kind == TRACE_TEXT && (e.color.r | e.color.g | e.color.b) != 0) texts.push_back(e);
        return texts;
    }
    // Matches the whole text, not a part of it. The result points into `texts`, so the caller must
    // keep that vector alive while using it; null means not drawn.
    static const DrawTraceEntry* find(const std::vector<DrawTraceEntry>& texts, const std::string& t) {
        for (const auto& e : texts)
            if (e.text == t) return &e;
        return nullptr;
    }
};

}  // namespace

TEST_F(UpdateAreaFixture, EachStateShowsItsTexts) {
    const std::string restart = UPDATE_RESTART_TEXT;
    struct Case {
        uint8_t phase;
        std::string text;
        std::vector<std::string> shown, hidden;
    } cases[] = {
        {UPDATE_UNKNOWN, "", {}, {"A new version is out!", "Retry update", "Downloading update\u2026"}},
        {UPDATE_CURRENT, "", {}, {"A new version is out!", "Retry update", "Downloading update\u2026"}},
        {UPDATE_AVAILABLE, "1.2.10", {"Update to v1.2.10", "A new version is out!"}, {"Retry update"}},
        {UPDATE_DOWNLOADING, "", {"Downloading update\u2026"}, {"A new version is out!", "Retry update"}},
        {UPDATE_FAILED, "Bad signature file.", {"Retry update", "Bad signature file."}, {"A new version is out!"}},
        {UPDATE_INSTALLED, restart, {restart}, {"Retry update", "A new version is out!"}},
    };
    for (const auto& c : cases) {
        // The cases run on one loop in turn, so a text left over from the case before shows up as
        // a failure under `hidden`.
        set_state(c.phase, c.text);
        auto texts = texts_of_frame();
        for (const auto& t : c.shown) EXPECT_NE(find(texts, t), nullptr) << int(c.phase) << " " << t;
        for (const auto& t : c.hidden) EXPECT_EQ(find(texts, t), nullptr) << int(c.phase) << " " << t;
        EXPECT_FALSE(loop.quit) << int(c.phase);
    }
    // The update button sits top right, its note under it.
    set_state(UPDATE_AVAILABLE, "1.2.10");
    auto texts = texts_of_frame();
    const DrawTraceEntry* note = find(texts, "A new version is out!");
    ASSERT_NE(note, nullptr);
    EXPECT_GT(note->x, LOOP_WINDOW_W / 2);
    EXPECT_LT(note->y, 100);
}

TEST_F(UpdateAreaFixture, UpdateButtonStartsTheInstallAndAFailureOffersRetry) {
    set_state(UPDATE_AVAILABLE, "1.2.10");
    frame();
    input.next_frame(1.0f / 60);
    // The point must lie on the update button, 190 left of the window's right edge and 48 down; it
    // has to follow if the button moves.
    input.move_mouse(LOOP_WINDOW_W - 190, 48);
    input.click(MOUSE_LEFT);
    run_frame(loop);
    input.next_frame(1.0f / 60);
    input.unclick(MOUSE_LEFT);
    UpdateState s = poll_update_check(loop.update_check);
    // Either phase is right: the refused connection may already have ended the install before this
    // poll.
    EXPECT_TRUE(s.phase == UPDATE_DOWNLOADING || s.phase == UPDATE_FAILED) << int(s.phase);
    // The deadline bounds the wait: an install that never ends leaves the phase at downloading and
    // fails the check below instead of hanging the test.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s.phase == UPDATE_DOWNLOADING && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s = poll_update_check(loop.update_check);
    }
    EXPECT_EQ(s.phase, UPDATE_FAILED);
    EXPECT_EQ(s.text, "Can't reach the update server.");
    auto texts = texts_of_frame();
    EXPECT_NE(find(texts, "Retry update"), nullptr);
    EXPECT_NE(find(texts, "Can't reach the update server."), nullptr);
    // A connection that failed must leave no download file behind.
    EXPECT_FALSE(file_exists((root / "OrvekVorne.update").string()));
}
