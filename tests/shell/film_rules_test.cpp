// The film's frame counts, file names and camera paths; the summit court scene.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "shell/film.h"
#include "tests/shell/loop_fixture.h"

// Checks the film's arithmetic on plain values, then sets up harness scenes by name and reads the
// loop they leave behind. A scene's length becomes a whole number of frames, a frame number
// becomes a file name, and a position within the scene becomes a camera point. The scene tests
// share one loop, so world, film and switches are renewed between the table's cases, while the
// checks after the table build on the switches of its last case.
TEST(FilmRules, FramesAreTruncatedInSinglePrecision) {
    struct Case { float seconds; uint32_t frames; };
    // Part of a frame is dropped: 1 s gives 29 frames and 2 s give 59. Negative and NaN lengths
    // give no frames, and infinite or huge ones stop at the cap.
    const Case cases[] = {
        {1.0f, 29}, {2.0f, 59}, {0.0f, 0}, {0.02f, 0}, {0.034f, 1}, {-3.0f, 0},
        // Exactly one and two frames' time: kept whole, not dropped or cut.
        {FILM_STEP, 1}, {2.0f * FILM_STEP, 2}, {std::nextafter(FILM_STEP, 0.0f), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), FILM_MAX_SCENE_FRAMES},
        {1e30f, FILM_MAX_SCENE_FRAMES},
    };
    for (const Case& c : cases) EXPECT_EQ(film_scene_frames(c.seconds), c.frames) << c.seconds;
    EXPECT_EQ(film_frame_path("out", 0), "out/f00000.png");
    EXPECT_EQ(film_frame_path("/tmp/a b", 87), "/tmp/a b/f00087.png");
    // Five digits are a minimum width: 87 is padded to 00087, but 123456 keeps all six.
    EXPECT_EQ(film_frame_path("o", 123456), "o/f123456.png");
}

TEST(FilmRules, ScenesAndTheirPaths) {
    EXPECT_EQ(film_scene(0).depth, 3u);
    EXPECT_EQ(film_scene(7).depth, 11u);
    EXPECT_STREQ(film_scene(1).village_view, "plaza");
    EXPECT_STREQ(film_scene(8).village_view, "tavern");
    // An index as high as 40 still yields a scene, with the same view as scene 8.
    EXPECT_STREQ(film_scene(40).village_view, "tavern");
    EXPECT_TRUE(film_scene(5).hud);
    EXPECT_FALSE(film_scene(4).hud);
    // Goblins: forwards -1 -> 0.5, sideways 0.8 -> -0.8, eased.
    const FilmScene& goblins = film_scene(4);
    // Forward is +y and sideways is -x, so each offset shows up in one coordinate alone: sideways
    // 0.8 puts x at 9.2, forward -1 puts y at 19.
    const Vec2 base{10, 20}, f{0, 1}, r{-1, 0};
    Vec2 p0 = film_camera_point(goblins, base, f, r, 0, 10);
    EXPECT_NEAR(p0.x, 10 - 0.8f, 1e-5f);
    EXPECT_NEAR(p0.y, 20 - 1.0f, 1e-5f);
    Vec2 mid = film_camera_point(goblins, base, f, r, 5, 10);  // t = 0.5, eased 0.5
    EXPECT_NEAR(mid.x, 10, 1e-5f);
    EXPECT_NEAR(mid.y, 20 - 0.25f, 1e-5f);
    // Smoothstep of 0.2 is 0.04 * (3 - 0.4) = 0.104, which puts y at 19.156 and x at 9.3664.
    Vec2 q = film_camera_point(goblins, base, f, r, 2, 10);  // t = 0.2, eased 0.104
    EXPECT_NEAR(q.y, 20 - 1.0f + 1.5f * 0.104f, 1e-5f);
    EXPECT_NEAR(q.x, 10 - (0.8f - 1.6f * 0.104f), 1e-5f);
    // A scene of no length yields its starting point instead of a division by zero.
    Vec2 z = film_camera_point(goblins, base, f, r, 0, 0);
    EXPECT_NEAR(z.y, 19, 1e-5f);
}

TEST_F(LoopFixture, HarnessScenesOfThisScreenSetTheirWorlds) {
    struct Case { const char* name; Screen screen; uint32_t depth; bool book; bool film; };
    // Names match by case: "Shop" is no scene and leaves an ordinary game at depth 1, still with
    // exit code 0.
    const Case cases[] = {
        {"summit-court", Screen::Playing, 6, false, false}, {"preview", Screen::Bestiary, 3, false, false},
        {"book", Screen::Bestiary, 3, true, false},         {"shield", Screen::Bestiary, 3, false, false},
        {"shop", Screen::GnomeShop, 1, false, false},       {"film", Screen::Playing, 1, false, true},
        {"Shop", Screen::Playing, 1, false, false},
    };
    for (const Case& c : cases) {
        loop.world = std::make_unique<WorldState>(new_game_state(5));
        loop.film.reset();
        loop.book_test = false;
        loop.harness = HarnessSwitches{};
        loop.harness.active = true;
        loop.harness.test_name = c.name;
        loop.harness.durations = "1,0,2";
        setup_harness_scene(loop);
        EXPECT_EQ(loop.screen.id, c.screen) << c.name;
        EXPECT_EQ(loop.world->depth, c.depth) << c.name;
        EXPECT_EQ(loop.book_test, c.book) << c.name;
        EXPECT_EQ(loop.film.has_value(), c.film) << c.name;
        EXPECT_EQ(loop.world->player.souls, 240u) << c.name;
        EXPECT_EQ(loop.exit_code, 0) << c.name;
    }
    // The summit court: placed and facing north.
    loop.world = std::make_unique<WorldState>(new_game_state(5));
    // Only the name changes here: the harness stays active and keeps the durations "1,0,2", which
    // the film check below relies on.
    loop.harness.test_name = "summit-court";
    setup_harness_scene(loop);
    EXPECT_EQ(loop.world->player.player_pos.x, 36.0f);
    EXPECT_EQ(loop.world->player.player_pos.y, 28.5f);
    EXPECT_NEAR(loop.world->player.yaw, -1.5707964f, 1e-6f);
    // The film's durations as ORVEK_DURS gave them.
    loop.harness.test_name = "film";
    setup_harness_scene(loop);
    ASSERT_TRUE(loop.film.has_value());
    // The zero stays in the list, so later durations keep their places.
    EXPECT_EQ(loop.film->durations, (std::vector<float>{1.0f, 0.0f, 2.0f}));
    // The bestiary's entry from ORVEK_PREVIEW_MOB, its creature in the hall.
    loop.film.reset();
    loop.harness.test_name = "preview";
    loop.harness.preview_mob = 7;
    setup_harness_scene(loop);
    // Entry numbers and creature kinds are separate numberings: entry 7 shows kind 9.
    EXPECT_EQ(loop.bestiary_index, 7u);
    ASSERT_EQ(loop.world->creatures.size(), 1u);
    EXPECT_EQ(loop.world->creatures[0].kind, 9);  // Bone Spider
}
