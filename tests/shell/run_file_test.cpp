#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include "game/boons.h"
#include "game/descent.h"
#include "platform/files.h"
#include "shell/frame.h"
#include "shell/run_file.h"
#include "tests/shell/continue_run.h"
#include "tests/shell/save_root.h"
#include "village/village_save.h"

namespace fs = std::filesystem;

namespace {

struct RunFolder : ::testing::Test {
    fs::path root;
    void SetUp() override {
        root = fresh_test_save_root();
    }
    void TearDown() override { fs::remove_all(root); }
};

const char* const FULL_RUN =
    "depth=4\nsouls=120\nbulbs=3\nhp=80\nflasks=2\nweapon=1\nbombs=2\nelixirs=1\nkills=17\ntime=300\nwon=0\n"
    "boons=0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0\nstats=1,0,2,0,1\nowned=1,1,0,0,0\n";

}  // namespace

TEST(RunFile, RoundTripKeepsTheRunValues) {
    WorldState w = new_game_state(3);
    w.depth = 2;
    enter_next_depth(w);  // depth 3, a boss arena
    PlayerState& p = w.player;
    p.souls = 4321;
    p.bulbs = 9;
    p.bombs = 5;
    p.elixirs = 2;
    p.boons[BOON_IRON_VOW] = 2;
    p.boons[BOON_GLASS_BLADE] = 1;
    p.vigor = 3;
    p.vessel = 2;
    p.owned = {1, 0, 1, 0, 1};
    p.weapon = 4;
    recompute_player_stats(p);
    p.health = 61.9f;
    w.kills = 44;
    w.run_time = 125.7f;
    w.won = 1;

    std::string text = format_run_save(w);
    EXPECT_EQ(text,
              "depth=3\nsouls=4321\nbulbs=9\nhp=61\nflasks=5\nweapon=4\nbombs=5\nelixirs=2\nkills=44\ntime=125\n"
              "won=1\nboons=0,0,0,0,0,2,0,0,0,0,0,0,0,0,1,0\nstats=3,0,0,0,2\nowned=1,0,1,0,1\n");
    std::unique_ptr<WorldState> back = parse_run_save(text, 99);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->depth, 3u);
    EXPECT_EQ(back->player.souls, 4321u);
    EXPECT_EQ(back->player.bulbs, 9u);
    EXPECT_EQ(back->player.bombs, 5u);
    EXPECT_EQ(back->player.elixirs, 2u);
    EXPECT_EQ(back->kills, 44u);
    EXPECT_EQ(back->won, 1);
    EXPECT_EQ(back->player.boons, p.boons);
    EXPECT_EQ(back->player.vigor, 3);
    EXPECT_EQ(back->player.vessel, 2);
    EXPECT_EQ(back->player.owned, p.owned);
    EXPECT_EQ(back->player.weapon, 4);
    EXPECT_EQ(back->player.health, 61.0f);
    EXPECT_EQ(back->player.health_shown, 61.0f);
    EXPECT_EQ(back->player.max_health, p.max_health);  // 100 + 54 − 15
    EXPECT_EQ(back->player.max_flasks, 5u);
    EXPECT_EQ(back->player.flasks, 5u);
    EXPECT_EQ(back->run_time, 125.0f);
}

TEST(RunFile, NegativeHealthAndTimeWriteZero) {
    WorldState w = new_game_state(3);
    w.player.health = -12.0f;
    w.run_time = -1.0f;
    std::string text = format_run_save(w);
    EXPECT_NE(text.find("\nhp=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntime=0\n"), std::string::npos) << text;
}

TEST(RunFile, DepthIsCappedAndRequired) {
    struct Case { const char* text; int depth; };  // -1: no run
    const Case cases[] = {
        {"depth=0\n", 1},
        {"depth=1\n", 1},
        {"depth=5000\n", 999},
        {"depth=+7\n", 7},
        {"depth=-3\n", -1},
        {"depth=\n", -1},
        {"depth=4294967296\n", -1},
        {"souls=5\n", -1},
        {"", -1},
        {"\xFF\xFE\x00garbage\x01\x02", -1},
        {"de", -1},            // a file cut off inside the first line
        {"depth=12", 12},      // cut off before its line end
        {"depth=6\r\nsouls=8\r\n", 6},
    };
    for (const Case& c : cases) {
        std::unique_ptr<WorldState> w = parse_run_save(c.text, 1);
        if (c.depth < 0) {
            EXPECT_FALSE(w) << c.text;
        } else {
            ASSERT_TRUE(w) << c.text;
            EXPECT_EQ(w->depth, uint32_t(c.depth)) << c.text;
        }
    }
}

TEST(RunFile, TruncatedFileKeepsWhatItHas) {
    // Cut off in the middle of the boons line: the boons that were read
    // count, the later keys take their defaults.
    std::string text(FULL_RUN);
    text.resize(text.find("boons=") + std::string("boons=0,0,0,0,0,1").size());
    std::unique_ptr<WorldState> w = parse_run_save(text, 1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->depth, 4u);
    EXPECT_EQ(w->player.boons[BOON_IRON_VOW], 1);
    EXPECT_EQ(w->player.vigor, 0);
    EXPECT_EQ(w->player.weapon, 0);  // weapon 1 is not owned without the owned line
    EXPECT_EQ(w->kills, 17u);
}

TEST(RunFile, CrLfReadsLikeLf) {
    std::string crlf;
    for (char c : std::string(FULL_RUN)) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::unique_ptr<WorldState> a = parse_run_save(FULL_RUN, 4);
    std::unique_ptr<WorldState> b = parse_run_save(crlf, 4);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(format_run_save(*a), format_run_save(*b));
    EXPECT_EQ(b->player.owned[1], 1);
    EXPECT_EQ(b->player.weapon, 1);
    EXPECT_EQ(b->player.endurance, 2);
}

TEST(RunFile, ListsSkipBadItemsAndCap) {
    std::unique_ptr<WorldState> w = parse_run_save("depth=1\nboons=12,x,,3\nstats=13,2,+4,-1,300,1\n", 1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->player.boons[0], 9);
    EXPECT_EQ(w->player.boons[1], 3);
    EXPECT_EQ(w->player.boons[2], 0);
    EXPECT_EQ(w->player.vigor, 12);
    EXPECT_EQ(w->player.strength, 2);
    EXPECT_EQ(w->player.endurance, 4);
    EXPECT_EQ(w->player.attunement, 1);  // "-1" and "300" are skipped
    EXPECT_EQ(w->player.vessel, 0);
    EXPECT_EQ(w->player.max_health, 100.0f + 18 * 12 - 15 * 0);

    EXPECT_EQ(read_run_kv_u8_list("a= 1 , 2 ,256, +3\n", "a"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(read_run_kv_u8_list("b=1\n", "a").empty());
    EXPECT_EQ(join_u8_list(std::vector<uint8_t>{0, 255, 7}), "0,255,7");
    EXPECT_EQ(join_u8_list(std::vector<uint8_t>{}), "");
    EXPECT_EQ(parse_f32_list("0.5, x,,2,1e3,nan"), (std::vector<float>{0.5f, 2.0f, 1000.0f}));
}

TEST(RunFile, OwnedAndWeaponRules) {
    struct Case { const char* text; std::array<uint8_t, 5> owned; uint8_t weapon; };
    const Case cases[] = {
        {"depth=1\nowned=0,1\nweapon=1\n", {1, 1, 0, 0, 0}, 1},
        {"depth=1\nowned=\nweapon=1\n", {1, 0, 0, 0, 0}, 0},     // fresh ownership kept
        {"depth=1\nowned=1,0,0,0,0\nweapon=3\n", {1, 0, 0, 0, 0}, 0},
        {"depth=1\nowned=1,1,1,1,1\nweapon=77\n", {1, 1, 1, 1, 1}, 4},
    };
    for (const Case& c : cases) {
        std::unique_ptr<WorldState> w = parse_run_save(c.text, 1);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->player.owned, c.owned) << c.text;
        EXPECT_EQ(w->player.weapon, c.weapon) << c.text;
    }
}

TEST(RunFile, HealthFlasksAndKeys) {
    auto hp = [](const char* text) { return parse_run_save(text, 1)->player.health; };
    EXPECT_EQ(hp("depth=1\nhp=0\n"), 1.0f);
    EXPECT_EQ(hp("depth=1\nhp=100000\n"), 100.0f);
    EXPECT_EQ(hp("depth=1\n"), 100.0f);
    EXPECT_EQ(hp("depth=1\nstats=0,0,0,0,0\nboons=0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0\n"), 70.0f);
    EXPECT_EQ(parse_run_save("depth=1\nflasks=50\n", 1)->player.flasks, 3u);
    EXPECT_EQ(parse_run_save("depth=1\n", 1)->player.flasks, 3u);
    EXPECT_EQ(parse_run_save("depth=1\n  kills  =  12  \nkills=3\n", 1)->kills, 12u);
    EXPECT_EQ(parse_run_save("depth=1\nkills=1 2\n", 1)->kills, 0u);
    EXPECT_EQ(parse_run_save("depth=1\nwon=2\n", 1)->won, 1);
    EXPECT_EQ(read_run_kv_value("x\nk=v=w\n", "k").value_or("?"), "v=w");
    EXPECT_FALSE(read_run_kv_u32("k=-1\n", "k"));
}

TEST_F(RunFolder, SaveRunIsReadBackAndDeleted) {
    WorldState w = new_game_state(2);
    w.player.souls = 77;
    ASSERT_TRUE(save_run(w));
    EXPECT_EQ(read_file(build_run_path()).value_or(""), format_run_save(w));
    std::unique_ptr<WorldState> back = continue_run(8);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->player.souls, 77u);
    delete_run_file();
    EXPECT_FALSE(file_exists(build_run_path()));
    delete_run_file();  // a missing file is no error
    EXPECT_FALSE(continue_run(8));
}

// A failed write leaves the old run whole: the file is replaced, never rewritten in place.
TEST_F(RunFolder, FailedWriteKeepsTheOldRun) {
    WorldState w = new_game_state(2);
    w.player.souls = 1;
    ASSERT_TRUE(save_run(w));
    const std::string before = format_run_save(w);
    w.player.souls = 2;
    fail_next_rename_for_test();
    EXPECT_FALSE(save_run(w));
    EXPECT_EQ(read_file(build_run_path()).value_or(""), before);
    EXPECT_EQ(remove_leftover_save_temp_files(), 0u);  // the failed write cleaned up after itself
}

// "Continue descent" brings back the brews drunk before setting out (and
// Troll-Blood's 40 health with them); the village comes from the profile,
// the run values from run.txt.
TEST_F(RunFolder, ContinuedRunKeepsTheBrews) {
    WorldState home = new_game_state(2);
    home.player.brew = BREW_TROLL_BLOOD_BIT | 1;
    home.village.letters = 5;
    home.player.souls = 999;  // the profile's purse is not the run's
    ASSERT_TRUE(save_profile(home));

    WorldState run = new_game_state(2);
    run.player.brew = home.player.brew;
    recompute_player_stats(run.player);
    run.player.souls = 12;
    run.player.health = run.player.max_health;
    ASSERT_TRUE(save_run(run));

    std::unique_ptr<WorldState> back = continue_run(3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->player.brew, home.player.brew);
    EXPECT_EQ(back->player.max_health, 140.0f);
    EXPECT_EQ(back->player.health, 140.0f);
    EXPECT_EQ(back->village.letters, 5u);
    EXPECT_EQ(back->player.souls, 12u);
}

// The save buttons of the pause menu in a depth: run.txt, profile.txt and
// save.txt are all written, and the kills are banked once.
TEST_F(RunFolder, PauseSaveBanksKillsOnce) {
    WorldState w = new_game_state(2);
    w.depth = 4;
    enter_next_depth(w);  // depth 5
    w.kills = 30;
    w.village.letters = 3;
    LifetimeRecord life{2, 0, 100, 0.7f};
    save_from_pause(w, life, true);
    EXPECT_EQ(life.kills, 130u);
    EXPECT_EQ(life.best_depth, 4u);
    EXPECT_EQ(w.kills, 0u);
    EXPECT_EQ(read_run_kv_u32(read_file(build_run_path()).value_or(""), "kills"), 0u);
    EXPECT_EQ(load_lifetime_record(), life);
    EXPECT_EQ(read_file(build_profile_path()).value_or(""), format_village(w));

    // Continued and then ended by a death with 5 more kills: only those 5 are added.
    std::unique_ptr<WorldState> back = continue_run(1);
    ASSERT_TRUE(back);
    back->kills += 5;
    life.kills += back->kills;
    EXPECT_EQ(life.kills, 135u);

    // "Save & quit game" leaves the best depth alone; depth 1 never lowers it.
    LifetimeRecord quit{7, 0, 0, 0.7f};
    save_from_pause(w, quit, false);
    EXPECT_EQ(quit.best_depth, 7u);
    WorldState first = new_game_state(2);
    LifetimeRecord none{0, 0, 0, 0.7f};
    save_from_pause(first, none, true);
    EXPECT_EQ(none.best_depth, 0u);
}

// Pausing in Dadaziriv has no run to keep: the profile is written and a
// stale run.txt removed, so the title no longer offers a depth-1 "continue".
TEST_F(RunFolder, PauseSaveInTheVillageRemovesTheRun) {
    WorldState stale = new_game_state(2);
    ASSERT_TRUE(save_run(stale));
    WorldState w = new_game_state(2);
    w.depth = 0;
    w.in_village = 1;
    w.village.letters = 9;
    w.kills = 4;
    LifetimeRecord life{};
    save_from_pause(w, life, true);
    EXPECT_FALSE(path_entry_exists(build_run_path()));
    EXPECT_FALSE(continue_run(1));
    EXPECT_EQ(read_file(build_profile_path()).value_or(""), format_village(w));
    EXPECT_EQ(life.kills, 4u);
    EXPECT_EQ(life.best_depth, 0u);
}

// With Troll-Blood drunk before setting out, the saved health is measured
// against the brewed maximum of 140: continuing gives back that health, not
// the health plus the brew's 40, and not the health capped at the brewless 100.
TEST_F(RunFolder, ContinuedRunKeepsTheSavedHealthUnderTheBrew) {
    WorldState home = new_game_state(2);
    home.player.brew = BREW_TROLL_BLOOD_BIT;
    ASSERT_TRUE(save_profile(home));
    struct Case { float saved; float back; };
    const Case cases[] = {{77.0f, 77.0f}, {130.0f, 130.0f}, {140.0f, 140.0f}, {0.4f, 1.0f}};
    for (const Case& c : cases) {
        WorldState run = new_game_state(2);
        run.player.brew = BREW_TROLL_BLOOD_BIT;
        recompute_player_stats(run.player);
        ASSERT_EQ(run.player.max_health, 140.0f);
        run.player.health = c.saved;
        ASSERT_TRUE(save_run(run));
        std::unique_ptr<WorldState> back = continue_run(3);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->player.max_health, 140.0f) << c.saved;
        EXPECT_EQ(back->player.health, c.back) << c.saved;
        EXPECT_EQ(back->player.health_shown, c.back) << c.saved;
    }
}

// A profile.txt that is a link to a file kept elsewhere (a synced folder) is
// read through the link and stays that link through a save: the file it
// leads to holds the new profile, and nothing is left beside either.
TEST_F(RunFolder, ASaveGoesThroughALinkedProfile) {
    const fs::path synced = root / "synced", target = synced / "profile.txt";
    fs::create_directories(synced);
    ASSERT_TRUE(create_folders(save_folder()));
    WorldState home = new_game_state(2);
    home.in_village = 1;
    home.village.letters = 1;
    ASSERT_TRUE(write_file_replacing(target.string(), format_village(home)));
    ASSERT_EQ(::symlink(target.c_str(), build_profile_path().c_str()), 0);

    WorldState run = new_game_state(2);
    run.depth = 2;
    enter_next_depth(run);
    ASSERT_TRUE(save_run(run));
    std::unique_ptr<WorldState> back = continue_run(4);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->village.letters, 1u);
    back->village.letters = 7;
    LifetimeRecord life{};
    save_from_pause(*back, life, true);

    EXPECT_TRUE(fs::is_symlink(build_profile_path()));
    EXPECT_EQ(fs::read_symlink(build_profile_path()), target);
    EXPECT_EQ(read_file(target.string()).value_or(""), format_village(*back));
    EXPECT_EQ(list_folder(synced.string()), std::vector<std::string>{"profile.txt"});
    for (const std::string& name : list_folder(save_folder())) EXPECT_FALSE(is_replacing_temp_name(name)) << name;
}
