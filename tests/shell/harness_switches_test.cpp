/*
 * Checks that harness settings read from environment variables fall back, clamp or refuse as
 * agreed, that the clock derived from them is fixed where a run must repeat, and that the
 * benchmark's result line is computed and printed exactly. The reading tests put variables into
 * the process environment through a scoped helper, call the reader, and compare the returned
 * record. Because the environment is shared by the whole process, each variable has to be gone
 * before the next read. The clock tests skip the environment and fill the record by hand, and the
 * result line is built from a made-up sample array.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "shell/frame.h"
#include "shell/harness_switches.h"

namespace {
// Sets environment variables for one test and removes them afterwards.
struct Env {
    // Owned copies of the names, so the destructor does not depend on the pointers passed in.
    std::vector<std::string> names;
    // The last argument of setenv makes it replace a value that is already there, so the test's
    // value holds even if the shell had exported the same variable.
    Env(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (auto& [k, v] : vars) {
            setenv(k, v, 1);
            names.emplace_back(k);
        }
    }
    ~Env() {
        for (auto& n : names) unsetenv(n.c_str());
    }
};
}  // namespace

// Needs an environment with none of the harness variables in it: one exported by the shell running
// the tests would change these values.
TEST(HarnessSwitches, DefaultsWithNothingSet) {
    HarnessSwitches h = read_harness_switches();
    EXPECT_FALSE(h.active);
    EXPECT_EQ(h.shot_path, "shot.png");
    EXPECT_FALSE(h.bench);
    EXPECT_EQ(h.scale_override, 1.0f);
    EXPECT_FLOAT_EQ(h.wait_time, 2.2f);
    EXPECT_EQ(h.preview_mob, 11u);
    EXPECT_EQ(h.book_spread, 0u);
    EXPECT_FALSE(h.weapon.has_value());
    EXPECT_EQ(h.player_name, "Tester");
}

// Text switches get no parsing or lookup: the scene name keeps its capital and the path is used
// whole. Setting the scene name is also what makes the harness active here.
TEST(HarnessSwitches, NamesAreTakenAsTheyStand) {
    Env env{{"ORVEK_TEST", "Title"}, {"ORVEK_OUT", "/tmp/x.png"}};
    HarnessSwitches h = read_harness_switches();
    EXPECT_TRUE(h.active);
    EXPECT_EQ(h.test_name, "Title");
    EXPECT_EQ(h.shot_path, "/tmp/x.png");
}

// A bad value falls back in one of two ways. Switches with a default return to it, as the wait
// does to 2.2 for "oops", "nan" and "inf"; optional ones stay empty, as the pitch does for "nan".
// Finite values that are too large may be clamped instead, so 1e30 seconds becomes 3600.
TEST(HarnessSwitches, NumbersAndTheirFallbacks) {
    // The checks are generic lambdas stored behind one function type, so rows that look at
    // different fields can share a table. The book spread rows count from 1 outside and from 0
    // inside: "3" gives 2, and "9" is held at 2. The seed rows sit on both sides of the 64-bit
    // limit, where one more than the largest value is refused, not wrapped to 0.
    struct Case { const char* name; const char* value; std::function<bool(const HarnessSwitches&)> check; };
    const Case cases[] = {
        {"ORVEK_RENDER_QUALITY", "5", [](auto& h) { return h.scale_override == 1.0f; }},
        {"ORVEK_RENDER_QUALITY", "0", [](auto& h) { return h.scale_override == 0.65f; }},
        {"ORVEK_RENDER_QUALITY", "1", [](auto& h) { return h.scale_override == 0.8f; }},
        {"ORVEK_RENDER_QUALITY", "x", [](auto& h) { return h.scale_override == 1.0f; }},
        {"ORVEK_RENDER_QUALITY", "3", [](auto& h) { return !h.scale_override.has_value(); }},  // the settings' own
        {"ORVEK_RENDER_QUALITY", "4", [](auto& h) { return h.scale_override == 1.0f; }},
        {"ORVEK_WAIT", "oops", [](auto& h) { return h.wait_time == 2.2f; }},
        {"ORVEK_WAIT", "nan", [](auto& h) { return h.wait_time == 2.2f; }},
        {"ORVEK_WAIT", "0.5", [](auto& h) { return h.wait_time == 0.5f; }},
        {"ORVEK_WAIT", "1e30", [](auto& h) { return h.wait_time == 3600.0f; }},  // an hour at most
        {"ORVEK_WAIT", "3600.5", [](auto& h) { return h.wait_time == 3600.0f; }},
        {"ORVEK_WAIT", "3599", [](auto& h) { return h.wait_time == 3599.0f; }},
        {"ORVEK_WAIT", "inf", [](auto& h) { return h.wait_time == 2.2f; }},
        {"ORVEK_PREVIEW_MOB", "40", [](auto& h) { return h.preview_mob == 11; }},
        {"ORVEK_PREVIEW_MOB", "3", [](auto& h) { return h.preview_mob == 3; }},
        {"ORVEK_PREVIEW_MOB", "-3", [](auto& h) { return h.preview_mob == 11; }},
        {"ORVEK_BOOK_SPREAD", "1", [](auto& h) { return h.book_spread == 0; }},
        {"ORVEK_BOOK_SPREAD", "3", [](auto& h) { return h.book_spread == 2; }},
        {"ORVEK_BOOK_SPREAD", "9", [](auto& h) { return h.book_spread == 2; }},
        {"ORVEK_BOOK_SPREAD", "2", [](auto& h) { return h.book_spread == 1; }},
        {"ORVEK_WEAPON", "5", [](auto& h) { return !h.weapon.has_value(); }},
        {"ORVEK_WEAPON", "2", [](auto& h) { return h.weapon == 2; }},
        {"ORVEK_VOICEMODE", "7", [](auto& h) { return h.voice_mode == 3; }},
        {"ORVEK_VOICEMODE", "256", [](auto& h) { return !h.voice_mode.has_value(); }},
        {"ORVEK_PREVIEW_TIME", "-1", [](auto& h) { return !h.preview_time.has_value(); }},
        {"ORVEK_PREVIEW_TIME", "inf", [](auto& h) { return !h.preview_time.has_value(); }},
        {"ORVEK_PREVIEW_TIME", "1.5", [](auto& h) { return h.preview_time == 1.5f; }},
        {"ORVEK_PITCH", "nan", [](auto& h) { return !h.pitch.has_value(); }},
        {"ORVEK_YAW", "-0.25", [](auto& h) { return h.yaw == -0.25f; }},
        {"ORVEK_ZOO", "+4", [](auto& h) { return h.zoo == 4; }},
        {"ORVEK_ZOO", "-", [](auto& h) { return h.zoo == 0; }},
        {"ORVEK_ZOO", "4294967296", [](auto& h) { return h.zoo == 0; }},
        {"ORVEK_SEED", "18446744073709551615", [](auto& h) { return h.world_seed == 18446744073709551615ull; }},
        {"ORVEK_SEED", "18446744073709551616", [](auto& h) { return !h.world_seed.has_value(); }},
        {"ORVEK_SEED", "5x", [](auto& h) { return !h.world_seed.has_value(); }},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so a row's variable is unset before the next row sets
        // its own.
        Env env{{c.name, c.value}};
        EXPECT_TRUE(c.check(read_harness_switches())) << c.name << "=" << c.value;
    }
}

TEST(HarnessSwitches, BenchCountsEvenWhenNotText) {
    // Neither 0xFF nor 0xFE can occur in UTF-8, so these values are set but are not valid text.
    // The first two switches count by being present at all.
    Env env{{"ORVEK_BENCH", "\xFF"}, {"ORVEK_PARTY_CAST", "\xFE"}, {"ORVEK_GOD", "\xFF"}};
    HarnessSwitches h = read_harness_switches();
    EXPECT_TRUE(h.bench);
    EXPECT_TRUE(h.party_cast);
    EXPECT_FALSE(h.god);  // an ordinary switch must be text
}

// The runs whose picture must be the same on every run and machine have a
// fixed world and a fixed step; the rest a new world stepped by frame time,
// unless ORVEK_SEED names the world (the benchmark and the zoo keep theirs).
TEST(HarnessClock, FixedWorldAndStepForTheBenchAndTheZooOnly) {
    // The scene, the flags and the seed switch are the input; the last two fields are the expected
    // clock, where an empty optional means a new world or frame time. The benchmark flag outranks
    // the scene: "play" with it set gives seed 4106 and a step of 1/60, not the zoo's 1 and 1/30.
    // Scene names match by case, so "Play" is not the zoo.
    const struct {
        const char* what;
        bool active, bench;
        const char* scene;
        std::optional<uint64_t> seed_switch;
        std::optional<uint64_t> seed;
        std::optional<float> step;
    } cases[] = {
        {"the zoo", true, false, "play", std::nullopt, 1u, 1.0f / 30.0f},
        {"the benchmark", true, true, "village", std::nullopt, 4106u, 1.0f / 60.0f},
        {"the benchmark of the zoo", true, true, "play", std::nullopt, 4106u, 1.0f / 60.0f},
        {"another scene", true, false, "village", std::nullopt, std::nullopt, std::nullopt},
        {"the bot's run", true, false, "bot", std::nullopt, std::nullopt, std::nullopt},
        {"a name no row lists", true, false, "Play", std::nullopt, std::nullopt, std::nullopt},
        {"no harness", false, false, "play", std::nullopt, std::nullopt, std::nullopt},
        {"an arena with its seed", true, false, "boss", 5u, 5u, std::nullopt},
        {"the benchmark keeps its seed", true, true, "village", 5u, 4106u, 1.0f / 60.0f},
        {"the zoo keeps its seed", true, false, "play", 5u, 1u, 1.0f / 30.0f},
        {"a seed without the harness", false, false, "boss", 5u, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        HarnessSwitches h;
        h.active = c.active;
        h.bench = c.bench;
        h.test_name = c.scene;
        h.world_seed = c.seed_switch;
        const HarnessClock clock = harness_clock(h);
        EXPECT_EQ(clock.world_seed, c.seed) << c.what;
        EXPECT_EQ(clock.frame_step, c.step) << c.what;
    }
}

TEST(HarnessBench, ResultLine) {
    // The samples are seconds per frame. Sorted upwards, the 227 plain frames fill indexes 0 to
    // 226, the 0.020 comes at 227, the eleven of 0.040 at 228 to 238 and the 0.050 last. The
    // percentile must therefore read exactly 20.00 ms; an index one off would print 16.67 or
    // 40.00.
    std::vector<float> samples(240, 1.0f / 60.0f);
    samples[0] = 0.050f;  // the slowest twelve go above the 95th percentile
    for (int i = 1; i < 12; ++i) samples[i] = 0.040f;
    samples[12] = 0.020f;  // sorted index 227
    std::string line = format_bench_line(1280, 720, 1.0f, samples.data(), 240);
    // The mean is frames over total time, not the average of each frame's rate: the sum is about
    // 4.293 s, and 240 / 4.293 prints as 55.9.
    double sum = 0.050 + 11 * 0.040 + 0.020 + 227 * (1.0 / 60.0);
    char want[128];
    std::snprintf(want, sizeof want, "1280x720 scale=1.00 mean_fps=%.1f p95_ms=20.00\n", 240.0 / sum);
    EXPECT_EQ(line, want);
}
