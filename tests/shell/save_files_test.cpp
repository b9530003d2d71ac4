#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "platform/files.h"
#include "shell/save_files.h"
#include "shell/settings.h"
#include "tests/shell/save_root.h"

namespace fs = std::filesystem;

namespace {
struct SaveFolder {
    fs::path root;
    SaveFolder() : root(fresh_test_save_root()) {}
    ~SaveFolder() { fs::remove_all(root); }
};
}  // namespace

TEST(LifetimeRecord, FileFormat) {
    LifetimeRecord r{7, 2, 1234, 0.7f};
    EXPECT_EQ(format_lifetime_record(r), "best_depth=7\nvictories=2\nkills=1234\nvolume=0.70\n");
    EXPECT_EQ(parse_lifetime_record(format_lifetime_record(r)), r);
}

TEST(LifetimeRecord, BadValuesCostOnlyThemselves) {
    struct Case { const char* text; LifetimeRecord want; };
    const Case cases[] = {
        {"best_depth=abc\nbest_depth=7\n", {7, 0, 0, 0.7f}},
        {"best_depth=abc\n", {0, 0, 0, 0.7f}},
        {"volume=1.7\n", {0, 0, 0, 1.0f}},
        {"volume=-2\n", {0, 0, 0, 0.0f}},
        {"volume=loud\n", {0, 0, 0, 0.7f}},
        {"volume=nan\nkills=+5\n", {0, 0, 5, 0.7f}},
        {"kills=4294967296\nvictories=-1\n", {0, 0, 0, 0.7f}},
        {"  kills = 9 \r\nvictories=3", {0, 3, 9, 0.7f}},
        {"\xFF\xFE garbage", {0, 0, 0, 0.7f}},
        {"", {0, 0, 0, 0.7f}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_lifetime_record(c.text), c.want) << c.text;
}

// "inf", "infinity" and "nan" are words, not decimal numbers: in settings.txt
// and in save.txt alike the key reads as its default (an out-of-range decimal
// is still a number and is clamped).
TEST(SaveFiles, FloatWordsReadAsTheDefault) {
    SaveFolder folder;
    struct Case { const char* value; float master, volume; };
    const Case cases[] = {
        {"inf", 0.8f, 0.7f},      {"-inf", 0.8f, 0.7f},     {"+INF", 0.8f, 0.7f},
        {"infinity", 0.8f, 0.7f}, {"Infinity", 0.8f, 0.7f}, {"nan", 0.8f, 0.7f},
        {"-NaN", 0.8f, 0.7f},     {"1e40", 1.0f, 1.0f},     {"-1e40", 0.0f, 0.0f},
        {"0.25", 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_save_file(build_settings_path(), std::string("master=") + c.value + "\nsfx=0.1\n"));
        ASSERT_TRUE(write_save_file(build_save_path(), std::string("volume=") + c.value + "\nkills=3\n"));
        Settings s = load_settings();
        LifetimeRecord r = load_lifetime_record();
        EXPECT_FLOAT_EQ(s.master, c.master) << c.value;
        EXPECT_FLOAT_EQ(s.sfx, 0.1f) << c.value;
        EXPECT_FLOAT_EQ(r.volume, c.volume) << c.value;
        EXPECT_EQ(r.kills, 3u) << c.value;
    }
}

// A settings.txt a player wrote by hand to turn Discord presence off, with
// that one line: it is the player's settings, not a file to keep aside.
TEST(SaveFiles, SettingsOfThePresenceLineAloneAreRead) {
    SaveFolder folder;
    ASSERT_TRUE(write_save_file(build_settings_path(), "discord_presence=0\n"));
    SaveNotices notices;
    EXPECT_FALSE(load_settings(&notices).discord_presence);
    EXPECT_TRUE(notices.empty()) << notices.front();
    EXPECT_EQ(read_file(build_settings_path()), "discord_presence=0\n");
}

TEST(LifetimeRecord, SavedVolumeIsClampedOnTheNextWrite) {
    SaveFolder folder;
    EXPECT_EQ(load_lifetime_record(), LifetimeRecord{});  // no folder, no file
    ASSERT_TRUE(write_save_file(build_save_path(), "best_depth=4\nvolume=1.7\n"));
    LifetimeRecord r = load_lifetime_record();
    EXPECT_EQ(r.best_depth, 4u);
    ASSERT_TRUE(save_lifetime_record(r));
    EXPECT_EQ(read_file(build_save_path()), "best_depth=4\nvictories=0\nkills=0\nvolume=1.00\n");
}

TEST(LifetimeRecord, FailedWriteKeepsThePreviousFile) {
    SaveFolder folder;
    ASSERT_TRUE(save_lifetime_record(LifetimeRecord{3, 1, 10, 0.5f}));
    fail_next_rename_for_test();  // as if the process died before the rename
    EXPECT_FALSE(save_lifetime_record(LifetimeRecord{9, 9, 99, 0.5f}));
    EXPECT_EQ(load_lifetime_record(), (LifetimeRecord{3, 1, 10, 0.5f}));
}

// A failed write's line on standard error, whole, for each thing that can
// stand where save.txt goes. It says what was left as it was only where the
// old file was a regular file: the file itself, or the one a link straight to
// it leads to (a write goes through such a link). Nothing there, a folder, a
// link that leads nowhere, to a folder or to another link (all refused), and
// a file where the folder should be hold no old file to speak of. Before,
// every entry standing there, a folder included, got "; the file there was
// left as it was".
TEST(SaveFiles, AFailedWriteSaysAFileWasLeftOnlyWhereARegularFileWas) {
    const std::string FILE_LEFT = "; the file there was left as it was";
    const std::string LINKED_FILE_LEFT = "; the file the link leads to was left as it was";
    const std::string REFUSED = "not a regular file, nor a link straight to one";
    const struct {
        const char* name;
        void (*set_up)(const fs::path& folder, const fs::path& elsewhere);  // in an existing save folder
        int error;                                                          // injected; 0 for none
        std::string reason;
        std::string left;
    } CASES[] = {
        {"an empty read-only folder", [](const fs::path&, const fs::path&) {}, EROFS, "it is read-only", ""},
        {"a read-only folder holding save.txt",
         [](const fs::path&, const fs::path&) { ASSERT_TRUE(save_lifetime_record(LifetimeRecord{})); }, EROFS,
         "it is read-only", FILE_LEFT},
        {"a link straight to a save.txt kept elsewhere",
         [](const fs::path& folder, const fs::path& elsewhere) {
             std::ofstream(elsewhere / "save.txt") << "best_depth=3\n";
             fs::create_symlink(elsewhere / "save.txt", folder / "save.txt");
         },
         ENOSPC, "the disc is full", LINKED_FILE_LEFT},
        {"a folder named save.txt",
         [](const fs::path& folder, const fs::path&) { fs::create_directory(folder / "save.txt"); }, 0, REFUSED,
         ""},
        {"a link that leads nowhere",
         [](const fs::path& folder, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "gone.txt", folder / "save.txt");
         },
         0, REFUSED, ""},
        {"a link to a folder",
         [](const fs::path& folder, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere, folder / "save.txt");
         },
         0, REFUSED, ""},
        {"a link to a link to a regular file",
         [](const fs::path& folder, const fs::path& elsewhere) {
             std::ofstream(elsewhere / "save.txt") << "best_depth=3\n";
             fs::create_symlink(elsewhere / "save.txt", elsewhere / "link.txt");
             fs::create_symlink(elsewhere / "link.txt", folder / "save.txt");
         },
         0, REFUSED, ""},
        {"a file where the folder should be", nullptr, 0, "not a directory", ""},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        SaveFolder folder;
        take_unsaved_notices();
        const fs::path elsewhere = folder.root / "elsewhere";
        fs::create_directories(elsewhere);
        if (c.set_up) {
            ASSERT_TRUE(create_folders(save_folder()));
            c.set_up(save_folder(), elsewhere);
        } else {
            ASSERT_TRUE(write_file_replacing(save_folder(), "in the way"));
        }
        const std::optional<std::string> kept = read_file(build_save_path());
        if (c.error) fail_next_write_for_test(c.error);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save_lifetime_record(LifetimeRecord{5, 0, 0, 0.7f}));
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string line = build_save_path() + " could not be saved (" + c.reason + ")" + c.left + "\n";
        EXPECT_NE(said.find(line), std::string::npos) << "wanted: " << line << "said:   " << said;
        EXPECT_EQ(read_file(build_save_path()), kept);
        take_unsaved_notices();
    }
}

TEST(PartyName, CleanedToSixteenNameCharacters) {
    EXPECT_EQ(clean_party_name("  Grim-Wood_17  "), "GrimWood_17");
    EXPECT_EQ(clean_party_name("abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnop");
    EXPECT_EQ(clean_party_name("a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r"), "abcdefghijklmnop");
    EXPECT_EQ(clean_party_name("\xC3\xA9t\xC3\xA9\n"), "t");
    EXPECT_EQ(clean_party_name(""), "");
}

TEST(PartyName, FirstWriteCreatesTheFolder) {
    SaveFolder folder;
    EXPECT_EQ(load_party_name(), "");
    ASSERT_TRUE(save_party_name("Grim_Wood"));
    EXPECT_EQ(read_file(build_save_file_path("mp_name.txt")), "Grim_Wood");
    EXPECT_EQ(load_party_name(), "Grim_Wood");
}

TEST(MutedNames, ReadAndWrite) {
    std::string text;
    for (int i = 0; i < 250; ++i) text += "name" + std::to_string(i) + "\n";
    auto names = parse_muted_names(text);
    EXPECT_EQ(names.size(), 200u);
    EXPECT_TRUE(names.count("name199"));
    EXPECT_FALSE(names.count("name200"));

    auto small = parse_muted_names("  alice \r\n\n\nbob\r\n");
    EXPECT_EQ(small, (std::set<std::string>{"alice", "bob"}));
    EXPECT_EQ(format_muted_names(small), "alice\nbob");
    EXPECT_EQ(format_muted_names({}), "");
    EXPECT_EQ(parse_muted_names(""), std::set<std::string>{});

    SaveFolder folder;
    ASSERT_TRUE(save_muted_names(small));
    EXPECT_EQ(load_muted_names(), small);
}

// A bad file moves to the first backup name never used: earlier backups are
// never overwritten, and the notice names the new one in full.
TEST(SaveFiles, BackupsAreNeverReused) {
    SaveFolder folder;
    const std::string path = build_save_path();
    ASSERT_TRUE(create_folders(save_folder()));
    std::ofstream(path + ".unreadable") << "backup 0";
    for (int n = 1; n <= 999; ++n) std::ofstream(path + ".unreadable." + std::to_string(n)) << "backup " << n;
    ASSERT_TRUE(write_save_file(path, std::string("\0\0\0", 3)));
    SaveNotices notices;
    EXPECT_EQ(load_lifetime_record(&notices), LifetimeRecord{});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Unreadable file kept aside as save.txt.unreadable.1000");
    EXPECT_EQ(read_file(path + ".unreadable.1000"), std::string("\0\0\0", 3));
    EXPECT_EQ(read_file(path + ".unreadable.999"), "backup 999");
    EXPECT_EQ(read_file(path + ".unreadable"), "backup 0");
    EXPECT_FALSE(file_exists(path));

    // Without a notice list nothing is moved (the read before the window exists).
    ASSERT_TRUE(write_save_file(path, "\xFF"));
    EXPECT_EQ(load_lifetime_record(), LifetimeRecord{});
    EXPECT_EQ(read_file(path), "\xFF");
}

// Which texts each save file accepts; the rest is kept aside.
TEST(SaveFiles, UsableTextsByFile) {
    struct Case { const SaveFileRule* rule; std::string_view text; bool usable; };
    const Case cases[] = {
        {&SETTINGS_FILE, "", true},                       // no settings: the defaults
        {&SETTINGS_FILE, "master=0.5\r\nsfx=1\r\n", true},
        {&SETTINGS_FILE, "master=0.5\rsfx=1\r", false},   // CR-only line ends
        {&SETTINGS_FILE, "just words\n", false},
        {&SETTINGS_FILE, "jump=Space\n", true},           // a binding is a key too
        {&LIFETIME_FILE, "kills=x\n", true},              // a bad value costs only itself
        {&LIFETIME_FILE, std::string_view("kills=1\0\n", 9), false},
        {&PROFILE_FILE, "", false},                       // less than a first profile
        {&PROFILE_FILE, "\n\n", false},
        {&PROFILE_FILE, "cells=\n", true},
        {&PROFILE_FILE, "v=1\rsouls=5\r", false},
        {&PARTY_NAME_FILE, "", true},
        {&PARTY_NAME_FILE, "any name at all", true},
        {&PARTY_NAME_FILE, "na\xC3me", false},             // not UTF-8
        {&MUTED_NAMES_FILE, "a\nb", true},
        {&MUTED_NAMES_FILE, "a\rb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_usable_save_text(c.text, *c.rule), c.usable) << c.rule->file_name << ": " << c.text;
}

// Start-up's clean-up follows only the links that stand for the game's own
// files: a link of another name in the save folder (a shortcut the player
// keeps there) leads to another program's files, whose names may look like
// the game's temporary files; they stay. A link named as one of the game's
// files leads to where the game writes that file, and what its killed
// writers left there goes.
TEST(SaveFiles, StartUpCleanUpFollowsOnlyTheLinksOfTheGamesOwnFiles) {
    SaveFolder folder;
    ASSERT_TRUE(create_folders(save_folder()));
    const fs::path docs = folder.root / "docs", synced = folder.root / "synced";
    fs::create_directories(docs);
    fs::create_directories(synced);
    ASSERT_TRUE(write_file_replacing((docs / "thesis.odt").string(), "chapter one"));
    ASSERT_TRUE(write_file_replacing((docs / "thesis.odt.tmp4_2").string(), "the word processor's own"));
    fs::create_symlink(docs / "thesis.odt", fs::path(save_folder()) / "shortcut");
    ASSERT_TRUE(write_file_replacing((synced / "profile.txt").string(), "souls=1\n"));
    // A killed write's leftover has the game's own form; a short name of the
    // same look is another program's.
    const std::string leftover = "profile.txt.tmp00000000000000000007_00000000000000000001";
    ASSERT_TRUE(write_file_replacing((synced / leftover).string(), "a killed write's"));
    ASSERT_TRUE(write_file_replacing((synced / "profile.txt.tmp4_2").string(), "the sync tool's own"));
    fs::create_symlink(synced / "profile.txt", build_profile_path());

    EXPECT_EQ(remove_leftover_save_temp_files(), 1u);
    EXPECT_EQ(read_file((docs / "thesis.odt.tmp4_2").string()), "the word processor's own");
    EXPECT_FALSE(path_entry_exists((synced / leftover).string()));
    EXPECT_EQ(read_file((synced / "profile.txt.tmp4_2").string()), "the sync tool's own");
    EXPECT_EQ(read_file((docs / "thesis.odt").string()), "chapter one");
    EXPECT_EQ(read_file((synced / "profile.txt").string()), "souls=1\n");
}
