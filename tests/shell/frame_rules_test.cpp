#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "platform/text.h"
#include "shell/frame_rules.h"
#include "shell/menu_motes.h"

TEST(FrameRules, TimeStep) {
    EXPECT_FLOAT_EQ(frame_step(0.2f, std::nullopt), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(frame_step(0.01f, std::nullopt), 0.01f);
    EXPECT_FLOAT_EQ(frame_step(-1.0f, std::nullopt), 0.0f);
    EXPECT_FLOAT_EQ(frame_step(NAN, std::nullopt), 0.0f);
    // A fixed step, whatever the frame took (the benchmark's, the zoo's).
    for (float raw : {0.2f, 0.001f, 0.0f, -1.0f, NAN}) {
        EXPECT_FLOAT_EQ(frame_step(raw, 1.0f / 60.0f), 1.0f / 60.0f) << raw;
        EXPECT_FLOAT_EQ(frame_step(raw, 1.0f / 30.0f), 1.0f / 30.0f) << raw;
    }
    // The clock's step is not capped; a fixed step stands for it too.
    EXPECT_FLOAT_EQ(clock_step(2.5f, std::nullopt), 2.5f);
    EXPECT_FLOAT_EQ(clock_step(0.01f, std::nullopt), 0.01f);
    EXPECT_FLOAT_EQ(clock_step(-1.0f, std::nullopt), 0.0f);
    EXPECT_FLOAT_EQ(clock_step(NAN, std::nullopt), 0.0f);
    EXPECT_FLOAT_EQ(clock_step(2.5f, 1.0f / 60.0f), 1.0f / 60.0f);
}

TEST(FrameRules, DepthMusic) {
    struct Case { uint32_t depth; bool caves; uint64_t want; };
    const Case cases[] = {
        {1, true, 9}, {2, false, 13}, {12, false, 1}, {13, true, 6}, {0, false, 13},
        {4, true, 10}, {7, false, 15}, {10, false, 13}, {24, true, 12},
    };
    for (const Case& c : cases) EXPECT_EQ(depth_music_track(c.depth, c.caves), c.want) << c.depth;
}

TEST(FrameRules, ScreenSwitch) {
    ScreenState now{Screen::VillageMenu, 1, {}};
    EXPECT_TRUE(switch_screen(now, ScreenState{Screen::VillageMenu, 7, {}}));
    EXPECT_EQ(now.sub, 7);

    ScreenState title{Screen::Title, 0, {}};
    EXPECT_FALSE(switch_screen(title, ScreenState{Screen::Title, 3, {}}));  // sub-page ignored
    EXPECT_EQ(title.sub, 0);

    for (Screen s : {Screen::Stash, Screen::MultiplayerMenu}) {
        ScreenState a{s, 0, {}};
        EXPECT_TRUE(switch_screen(a, ScreenState{s, 1, {}}));
    }
    ScreenState relic{Screen::RelicChoice, 0, {1, 2, 3}};
    EXPECT_FALSE(switch_screen(relic, ScreenState{Screen::RelicChoice, 0, {1, 2, 3}}));
    EXPECT_TRUE(switch_screen(relic, ScreenState{Screen::RelicChoice, 0, {1, 2, 4}}));
    EXPECT_TRUE(switch_screen(relic, ScreenState{Screen::Playing, 0, {}}));
    EXPECT_EQ(relic.id, Screen::Playing);
}

// The table is indexed by the screen's number: a row out of place would run
// one screen's code for another.
TEST(FrameRules, ScreenTableHasOneRowPerScreenInOrder) {
    for (size_t i = 0; i < SCREEN_COUNT; ++i) {
        EXPECT_EQ(size_t(SCREEN_TABLE[i].id), i);
        EXPECT_NE(SCREEN_TABLE[i].run, nullptr) << i;
        EXPECT_EQ(&screen_row(Screen(i)), &SCREEN_TABLE[i]);
    }
    EXPECT_EQ(&screen_row(Screen(200)), &screen_row(Screen::Title));  // an unknown number shows the title
}

// ORVEK_TEST names one scene: a name listed twice would open whichever row
// comes first, and a sub-page on a screen that ignores it opens nothing else.
TEST(FrameRules, HarnessScenesHaveOneNameEachAndOpenTheirRow) {
    std::set<std::string> names;
    size_t count = 0;
    for (const ScreenRow& row : SCREEN_TABLE) {
        for (const HarnessScene& scene : row.scenes) {
            ++count;
            EXPECT_TRUE(names.insert(scene.name).second) << scene.name;
            EXPECT_LT(size_t(scene.setup), SCENE_SETUP_COUNT) << scene.name;
            if (row.sub_pages != SubPageRule::SubPage) {
                EXPECT_EQ(scene.sub, 0) << scene.name;
            }
            FoundScene found = find_harness_scene(scene.name);
            EXPECT_EQ(found.scene, &scene);
            EXPECT_EQ(found.screen, row.id);
        }
    }
    EXPECT_GE(count, 50u);

    FoundScene crypt = find_harness_scene("crypt");
    ASSERT_NE(crypt.scene, nullptr);
    EXPECT_EQ(crypt.screen, Screen::Playing);
    EXPECT_EQ(crypt.scene->setup, SceneSetup::Depth);
    EXPECT_EQ(crypt.scene->value, 4u);
    FoundScene stash = find_harness_scene("stash");
    ASSERT_NE(stash.scene, nullptr);
    EXPECT_EQ(stash.screen, Screen::Stash);
    EXPECT_EQ(stash.scene->sub, 1);
    EXPECT_EQ(find_harness_scene("cryp").scene, nullptr);
    EXPECT_EQ(find_harness_scene("").scene, nullptr);
}

TEST(FrameRules, SixToastsKeepTheOldestFive) {
    std::vector<Toast> toasts;
    for (int i = 0; i < 6; ++i) push_toast(toasts, "t" + std::to_string(i), 3.5f, TOAST_INFO);
    expire_toasts(toasts);
    ASSERT_EQ(toasts.size(), 5u);
    EXPECT_EQ(toasts.front().text, "t0");
    EXPECT_EQ(toasts.back().text, "t4");
    EXPECT_FLOAT_EQ(toasts[0].duration, 3.5f);

    toasts[1].time_left = 0;
    toasts[3].time_left = -0.2f;
    expire_toasts(toasts);
    ASSERT_EQ(toasts.size(), 3u);
    EXPECT_EQ(toasts[1].text, "t2");
}

// A notice pushed while the same one (its words and kind) is in the list is
// not stacked again: the one there stays where it is, its time started again
// from the new push (never shortened), how far it has slid in kept (no second
// slide-in), and told by the party only when both pushes were. Other words or
// another kind make a notice of their own, and the five kept are the oldest
// five distinct ones.
TEST(FrameRules, TheSameNoticeAgainRefreshesTheOneInTheList) {
    std::vector<Toast> toasts;
    push_toast(toasts, "Could not save settings.txt in /s: it is read-only", 5.0f, TOAST_WARNING);
    toasts[0].time_left = 3.0f;  // shown for 2 s
    toasts[0].drawn = true;
    Toast& again = push_toast(toasts, "Could not save settings.txt in /s: it is read-only", 5.0f, TOAST_WARNING);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(&again, &toasts[0]);
    EXPECT_FLOAT_EQ(toasts[0].time_left, 5.0f);
    EXPECT_FLOAT_EQ(toasts[0].duration - toasts[0].time_left, 2.0f);  // 2 s in: fully slid in, as it was
    EXPECT_TRUE(toasts[0].drawn);

    push_toast(toasts, "Could not save settings.txt in /s: it is read-only", 3.5f, TOAST_WARNING);
    EXPECT_FLOAT_EQ(toasts[0].time_left, 5.0f);  // a shorter time leaves the longer one

    push_toast(toasts, "Could not save settings.txt in /s: it is read-only", 5.0f, TOAST_ERROR);
    push_toast(toasts, "Could not save run.txt in /s: it is read-only", 5.0f, TOAST_WARNING);
    push_toast(toasts, "Mirela left the party", 3.5f, TOAST_INFO, true);
    push_toast(toasts, "Mirela left the party", 3.5f, TOAST_INFO, true);
    push_toast(toasts, "Report sent to the moderators. Thank you.", 3.5f, TOAST_GOOD, true);
    push_toast(toasts, "Report sent to the moderators. Thank you.", 3.5f, TOAST_GOOD);
    ASSERT_EQ(toasts.size(), 5u);
    EXPECT_EQ(toasts[1].kind, TOAST_ERROR);
    EXPECT_EQ(toasts[2].text, "Could not save run.txt in /s: it is read-only");
    EXPECT_TRUE(toasts[3].party);
    EXPECT_FALSE(toasts[4].party);  // also told outside the party: it stays when the party goes

    push_toast(toasts, "Friend left the party", 3.5f, TOAST_INFO);  // a sixth
    for (int i = 0; i < 3; ++i) push_toast(toasts, "Mirela left the party", 3.5f, TOAST_INFO, true);
    expire_toasts(toasts);
    ASSERT_EQ(toasts.size(), 5u);
    EXPECT_EQ(toasts[3].text, "Mirela left the party");
    EXPECT_EQ(toasts[4].text, "Report sent to the moderators. Thank you.");

    drop_party_toasts(toasts);
    ASSERT_EQ(toasts.size(), 4u);
    EXPECT_EQ(toasts[3].text, "Report sent to the moderators. Thank you.");
}

// A toast's lines, measured here one unit a character (so "…" is one): a
// save notice's words wrap; its folder loses its middle (its start and its
// last part kept) only past two lines, and only as much as two lines need;
// the reason is never cut. Other toasts keep one line, cut as before. Each
// expected layout worked out by hand, with the line lengths in the
// comments.
TEST(FrameRules, ToastTextWrapsAndShortensOnlyItsFolder) {
    const MeasureText characters = [](std::string_view text) {
        float n = 0;
        for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    };
    const std::string LONG = "/home/a-player-with-a-long-name/.config/OrvekVorne";  // 50 characters
    struct Case {
        const char* name;
        std::string before, folder, after;  // the text, and the part of it that is the folder (may be empty)
        float width;
        std::vector<std::string> want;
        bool cut = false;  // the text was cut ("…" at the end of its last line)
    };
    const Case cases[] = {
        {"one line", "Friend left the party", "", "", 40, {"Friend left the party"}},
        {"two lines, the folder whole",  // 60, 15
         "Could not save settings.txt in ", "/home/ada/.config/OrvekVorne", ": it is read-only", 60,
         {"Could not save settings.txt in /home/ada/.config/OrvekVorne:", "it is read-only"}},
        {"four lines whole: the folder keeps 8 characters of its start",  // 38, 40
         "Could not save profile.txt and run.txt in ", LONG, ": it is read-only", 40,
         {"Could not save profile.txt and run.txt", "in /home/a-\u2026/OrvekVorne: it is read-only"}},
        {"three lines whole: as wide as two lines need, .config goes",  // 41, 60
         "Could not save profile.txt and run.txt in ", LONG, ": it is read-only", 60,
         {"Could not save profile.txt and run.txt in",
          "/home/a-player-with-a-long-name\u2026/OrvekVorne: it is read-only"}},
        {"a folder of two-byte letters is cut between letters",  // 26, 40
         "Could not save save.txt in ", "/home/J\u00f6rg-M\u00fcller-L\u00fcdenscheid/.config/OrvekVorne",
         ": the disc is full", 40, {"Could not save save.txt in", "/home/J\u00f6rg\u2026/OrvekVorne: the disc is full"}},
        {"three lines that no shortening makes two keep the folder whole",  // 39, 34, 40
         "Could not save run.txt, profile.txt and save.txt in ", "/srv/OrvekVorne",
         ": not a regular file, nor a link straight to one", 40,
         {"Could not save run.txt, profile.txt and", "save.txt in /srv/OrvekVorne: not a",
          "regular file, nor a link straight to one"}},
        {"past three lines the shortest folder, the third line cut",  // 7, 15, 16
         "Save in ", "/aaaa/OrvekVorne", ": x y z w v u t s r q p o n m", 16,
         {"Save in", "\u2026/OrvekVorne: x", "y z w v u t s r\u2026"}, true},
        {"a folder wider than a line keeps as much as one line holds",  // 2, 20
         "In ", "/home/someone/.config/OrvekVorne", "", 20, {"In", "/home/so\u2026/OrvekVorne"}},
        {"a text without a folder takes one line, cut", "one two three four five six seven eight", "", "", 10,
         {"one two t\u2026"}, true},
        {"a text without a folder shorter than 9 bytes stands", "a b c d", "", "", 4, {"a b c d"}},
    };
    for (const Case& c : cases) {
        const std::string text = c.before + c.folder + c.after;
        bool cut = !c.cut;
        const std::vector<std::string> lines =
            lay_out_toast_text(text, c.before.size(), c.folder.size(), c.width, characters, &cut);
        EXPECT_EQ(lines, c.want) << c.name;
        EXPECT_EQ(cut, c.cut) << c.name;
        for (const std::string& line : lines) {
            if (line.size() >= 9) {
                EXPECT_LE(characters(line), c.width) << c.name << ": " << line;
            }
            EXPECT_TRUE(is_valid_utf8(line)) << c.name << ": " << line;
        }
    }
}

// Where a toast stands: in a room 400 wide (toasts 10 from each side, from
// 10 down to 200), a gap of 5 kept from every box, the panel's shadow 3
// right and 4 down. Each place worked out by hand.
TEST(FrameRules, AToastStandsInTheHighestRoomThatCoversNothing) {
    ToastRoom both;
    both.top = 10;
    both.bottom = 200;
    both.left = 10;
    both.right = 390;
    both.both_sides = true;
    both.widest = 180;
    both.gap = 5;
    both.shadow_x = 3;
    both.shadow_y = 4;
    ToastRoom left_only = both;
    left_only.both_sides = false;
    left_only.bottom = 100;
    const UiBox title{150, 0, 100, 40};  // x 150..250, y 0..40
    struct Case {
        const char* name;
        const ToastRoom* room;
        std::vector<UiBox> taken, toasts;
        float w, h;
        float whole_from;  // the narrowest width that keeps the text whole; 0: it does not wrap
        std::optional<ToastSpot> want;
    };
    const Case cases[] = {
        {"an empty room: the top left", &both, {}, {}, 100, 30, 0, ToastSpot{10, 10, 100, false}},
        {"beside a title: 150 - 5 - 3 - 10 = 132 wide is room", &both, {title}, {}, 100, 30, 0,
         ToastSpot{10, 10, 100, false}},
        {"too wide beside it, either side (132, 390 - 250 - 5 = 135): under it, 40 + 5", &both, {title}, {}, 150,
         30, 0, ToastSpot{10, 45, 150, false}},
        {"a text that wraps takes the 132 beside it", &both, {title}, {}, 150, 30, 120,
         ToastSpot{10, 10, 132, false}},
        {"unless that cuts it: 135 on the right cuts it too", &both, {title}, {}, 150, 30, 140,
         ToastSpot{10, 45, 150, false}},
        {"at the same height, the right side before the left one lower", &both, {}, {{10, 10, 100, 30}}, 100, 30, 0,
         ToastSpot{290, 10, 100, true}},
        {"one side: under the toast before it, 10 + 30 + 5", &left_only, {}, {{10, 10, 100, 30}}, 100, 30, 0,
         ToastSpot{10, 45, 100, false}},
        {"one side, full: 80 + 30 reaches past 100", &left_only, {}, {{10, 10, 100, 30}, {10, 45, 100, 30}}, 100, 30,
         0, std::nullopt},
        {"a box 118 from the left leaves the panel, its shadow and the gap", &both, {{118, 0, 10, 300}}, {}, 100,
         30, 0, ToastSpot{10, 10, 100, false}},
        {"at 117 its shadow would meet it: the right side", &both, {{117, 0, 10, 300}}, {}, 100, 30, 0,
         ToastSpot{290, 10, 100, true}},
        {"a box 49 down leaves the panel, its shadow and the gap above it", &left_only, {{0, 49, 400, 10}}, {}, 100,
         30, 0, ToastSpot{10, 10, 100, false}},
        {"at 48: under it, 58 + 5", &left_only, {{0, 48, 400, 10}}, {}, 100, 30, 0, ToastSpot{10, 63, 100, false}},
        {"a box over the left side's edge leaves the right side", &both, {{0, 0, 50, 300}}, {}, 100, 30, 0,
         ToastSpot{290, 10, 100, true}},
        {"no room anywhere", &both, {{0, 0, 400, 300}}, {}, 100, 30, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        ToastSize size;
        size.w = c.w;
        size.h = c.h;
        size.least_w = 50;
        size.tallest_h = c.h;
        if (c.whole_from > 0) size.shows_whole = [&c](float w) { return w >= c.whole_from; };
        const std::optional<ToastSpot> spot = find_toast_spot(*c.room, c.taken, c.toasts, size);
        EXPECT_EQ(spot.has_value(), c.want.has_value()) << c.name;
        if (!spot || !c.want) continue;
        EXPECT_FLOAT_EQ(spot->x, c.want->x) << c.name;
        EXPECT_FLOAT_EQ(spot->y, c.want->y) << c.name;
        EXPECT_FLOAT_EQ(spot->w, c.want->w) << c.name;
        EXPECT_EQ(spot->from_right, c.want->from_right) << c.name;
    }
}

TEST(FrameRules, SoundEventsPlayOncePerIdAtTheLoudestVolume) {
    std::vector<std::pair<uint8_t, float>> scratch;
    std::vector<SoundEvent> queue{{2, 0.3f}, {2, 0.9f}};
    collect_sound_events(queue, scratch);
    ASSERT_EQ(scratch.size(), 1u);
    EXPECT_FLOAT_EQ(scratch[0].second, 0.9f);
    EXPECT_TRUE(queue.empty());

    queue = {{8, 0.5f}, {2, 0.6f}, {8, 0.2f}, {5, NAN}, {5, 0.4f}, {8, NAN}};
    collect_sound_events(queue, scratch);
    ASSERT_EQ(scratch.size(), 3u);
    EXPECT_EQ(scratch[0].first, 8);
    EXPECT_FLOAT_EQ(scratch[0].second, 0.5f);
    EXPECT_EQ(scratch[1].first, 2);
    EXPECT_EQ(scratch[2].first, 5);
    EXPECT_FLOAT_EQ(scratch[2].second, 0.4f);  // a NaN first request gives way to a number
}

TEST(MenuMotes, DeterministicAndRising) {
    auto a = make_menu_motes();
    auto b = make_menu_motes();
    ASSERT_EQ(a.size(), 90u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_LT(a[i].drift_y, 0.0f);
        EXPECT_GE(a[i].x, 0.0f);
        EXPECT_LT(a[i].x, 1.0f);
        EXPECT_GE(a[i].size, 1.0f);
        EXPECT_LE(a[i].size, 3.2f);
    }
    // First output by hand: one xorshift step of the creation seed.
    uint64_t s = MOTE_CREATION_SEED;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    float u1 = float((s * 0x2545F4914F6CDD1Dull) >> 40) / 16777216.0f;
    EXPECT_EQ(a[0].x, u1);
}
