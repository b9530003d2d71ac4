// Every save file replaced by every kind of bad entry a careful player or a
// broken disk can leave: start-up reaches the title, nothing crashes or hangs,
// and the original bytes survive as the file itself or as its backup. Each
// start-up runs in a child process with a time limit (tests/platform/bounded_call.h).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/input.h"
#include "shell/frame.h"
#include "shell/game_loop.h"
#include "shell/loop_state.h"
#include "shell/run_file.h"
#include "shell/save_files.h"
#include "shell/settings.h"
#include "tests/platform/bounded_call.h"
#include "tests/platform/stopped_writer.h"
#include "village/village_save.h"
#include "village/village_tables.h"

namespace fs = std::filesystem;

namespace {

// Seconds. Start-up takes well under one alone; under the sanitizers on two
// busy cores, three tests at a time (each game starting its workers), one
// took over 25 s. A bound for a hang, never a measure: a start-up that ends
// sooner costs nothing more.
constexpr double START_UP_LIMIT = 120.0;

// The child's answers.
enum ChildResult : int {
    CHILD_OK = 0,
    CHILD_NO_TITLE = 1,    // start-up ended or stalled before the title
    CHILD_NO_NOTICE = 2,   // a file was kept aside but no toast names its backup
    CHILD_WRONG_CONTINUE = 3,  // "Continue descent" offered for a run that is gone, or not for one that is there
};

WorldState stocked_profile_world() {
    WorldState w = new_game_state(11);
    w.in_village = 1;
    w.player.souls = 1234;
    w.player.owned = {1, 1, 0, 1, 0};
    w.village.inv = {8, 6, 4, 2, 1, 0, 3};
    w.village.guards = 3;
    return w;
}

WorldState deep_run_world() {
    WorldState w = new_game_state(12);
    w.depth = 4;
    w.player.souls = 321;
    w.kills = 17;
    w.player.boons[3] = 2;
    return w;
}

Settings odd_settings() {
    Settings s;
    s.master = 0.25f;
    s.fullscreen = false;
    s.song = 7;
    return s;
}

struct SaveFileCase {
    const char* name;
    std::string valid;      // a file the game wrote itself
    std::string nan_huge;   // numbers a reader must survive
};

std::vector<SaveFileCase> save_file_cases() {
    return {
        {"settings.txt", format_settings(odd_settings()),
         "master=nan\nmusic=1e999999\nsens=-inf\nsong=18446744073709551616\nvoice_chat=99999999999\n"},
        {"save.txt", format_lifetime_record({14, 2, 321, 0.5f}),
         "best_depth=4294967295\nvictories=4294967296\nkills=99999999999999999999\nvolume=NaN\n"},
        {"mp_name.txt", "Grim_Wood", std::string(100000, '9')},
        {"mp_muted.txt", "alice\nbob\ncarol", "nan\ninf\n" + std::string(300000, '7')},
        {"run.txt", format_run_save(deep_run_world()),
         "depth=4294967296\nsouls=nan\nhp=1e999999\nboons=99999999999,-1\nkills=18446744073709551616\n"},
        {"profile.txt", format_village(stocked_profile_world()),
         "souls=4294967296\nowned=99999999999,1\ninv=4294967295,nan,1e9\nquest=4294967295\nfelled=2147483648:1\n"
         "cells=6080:5:4294967295:99999999999\nguards=4294967295\nbrew=nan\n"},
    };
}

std::string to_utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += c, out += '\0';
    return out;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool put(const std::string& path, const std::string& bytes) { return write_file_replacing(path, bytes); }

struct BadKind {
    const char* name;
    // Puts the bad entry at `path`; false when it can't be made here.
    std::function<bool(const std::string& path, const SaveFileCase& file)> make;
    bool usable_profile = false;  // as profile.txt it still reads as a profile
    bool as_nobody = false;       // run by root: the game runs as nobody
    bool usable_run = false;      // as run.txt it still reads as a run with a depth
};

constexpr uid_t NOBODY = 65534;

// Root reads every file: for the permission case the game runs as nobody.
bool drop_root(bool as_nobody) {
    if (!as_nobody || ::geteuid() != 0) return true;
    return ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0;
}

std::vector<BadKind> bad_kinds() {
    const bool root = ::geteuid() == 0;
    return {
        {"empty", [](auto& p, auto&) { return put(p, ""); }},
        {"random bytes",
         [](auto& p, auto&) {
             std::mt19937 gen(1515);
             std::string bytes;
             for (int i = 0; i < 3000; ++i) bytes += char(gen() & 0xFF);
             return put(p, bytes);
         }},
        {"10 MB", [](auto& p, auto& f) {
             std::string bytes;
             while (bytes.size() < 10u << 20) bytes += f.valid + "\n";
             return put(p, bytes);
         }},
        {"one 5 MB line", [](auto& p, auto&) { return put(p, "souls=" + std::string(5u << 20, '1')); }},
        {"NUL bytes", [](auto& p, auto&) { return put(p, std::string(4096, '\0')); }},
        {"CR only", [](auto& p, auto& f) { return put(p, replace_all(f.valid, "\n", "\r")); }},
        {"CR LF", [](auto& p, auto& f) { return put(p, replace_all(f.valid, "\n", "\r\n")); }, true, false, true},
        {"BOM", [](auto& p, auto& f) { return put(p, "\xEF\xBB\xBF" + f.valid); }, true, false, true},
        {"UTF-16", [](auto& p, auto& f) { return put(p, to_utf16le(f.valid)); }},
        {"NaN and huge numbers", [](auto& p, auto& f) { return put(p, f.nan_huge); }, true},
        {"first half", [](auto& p, auto& f) { return put(p, f.valid.substr(0, f.valid.size() / 2)); }, true, false, true},
        {"second half", [](auto& p, auto& f) { return put(p, f.valid.substr(f.valid.size() / 2)); }, true},
        {"folder", [](auto& p, auto&) { return fs::create_directory(p); }},
        {"FIFO", [](auto& p, auto&) { return ::mkfifo(p.c_str(), 0644) == 0; }},
        {"link to /dev/zero", [](auto& p, auto&) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
        {"dangling link", [](auto& p, auto&) { return ::symlink("gone.txt", p.c_str()) == 0; }},
        // As root, which reads every file, the game runs as nobody over a save
        // folder given to nobody.
        {"no read permission",
         [root](auto& p, auto& f) {
             if (!put(p, f.valid) || ::chmod(p.c_str(), 0) != 0) return false;
             if (!root) return true;
             const fs::path folder = fs::path(p).parent_path();
             return ::chown(folder.parent_path().c_str(), NOBODY, NOBODY) == 0 &&
                    ::chown(folder.c_str(), NOBODY, NOBODY) == 0 && ::chown(p.c_str(), NOBODY, NOBODY) == 0;
         },
         false, true},
    };
}

// What an entry is, to tell that the original survived: its kind and bytes.
std::string fingerprint(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    if (ec || st.type() == fs::file_type::not_found) return "none";
    if (st.type() == fs::file_type::symlink) return "link to " + fs::read_symlink(path, ec).string();
    if (st.type() == fs::file_type::directory) return "folder";
    if (st.type() == fs::file_type::fifo) return "fifo";
    // A file without read permission is let read for the comparison only.
    const fs::perms was = fs::status(path, ec).permissions();
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add, ec);
    std::optional<std::string> bytes = read_file(path);
    fs::permissions(path, was, fs::perm_options::replace, ec);
    return bytes ? "file " + *bytes : "unreadable";
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A toast names the backup, and drawn in a 1280x720 window its text shows the
// name in full (a long toast text is cut short with an ellipsis).
bool toast_shows(LoopState& loop, const std::string& backup) {
    bool named = false;
    for (const Toast& t : loop.toasts) named = named || ends_with(t.text, backup);
    if (!named) return false;
    ScriptedInput input;
    input.resize(1280, 720);
    input.next_frame(1.0f / 60);
    std::vector<DrawTraceEntry> trace;
    set_draw_trace(&trace);
    run_frame(loop);
    set_draw_trace(nullptr);
    for (const DrawTraceEntry& e : trace)
        if (e.kind == TRACE_TEXT && ends_with(e.text, backup)) return true;
    return false;
}

// Start-up as the game runs it, under the harness so that no presence or
// version check starts, with no window: true once a frame of the title ran.
bool start_up_to_title(GameLoop& game) {
    setenv("ORVEK_TEST", "title", 1);
    setenv("ORVEK_WAIT", "3600", 1);  // no timed exit, no screenshot
    // The sound loader renders music on worker threads while start-up polls, so
    // start-up is bounded by time, not by a count of polls.
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(START_UP_LIMIT - 10.0);  // before the kill
    while (std::chrono::steady_clock::now() < give_up) {
        if (!run_game_loop(game)) return false;
        if (game.phase == LoopPhase::Running && game.state->screen.id == Screen::Title && game.state->frame_count >= 2)
            return true;
        if (game.phase != LoopPhase::Running) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A save folder of the test's own (APPDATA) under the temporary folder,
// empty, with the switches that would start a party, a benchmark, toasts or
// an update check unset; leave_own_save_folder removes it again.
fs::path enter_own_save_folder(const char* prefix) {
    fs::path root = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::remove_all(root);
    setenv("APPDATA", root.c_str(), 1);
    for (const char* name : {"ORVEK_NET", "ORVEK_BENCH", "ORVEK_TOASTS", "ORVEK_UPDATETEST"}) unsetenv(name);
    return root;
}

void leave_own_save_folder(const fs::path& root) {
    unsetenv("APPDATA");
    unsetenv("ORVEK_TEST");
    unsetenv("ORVEK_WAIT");
    std::error_code ec;
    fs::remove_all(root, ec);
}

struct BadSaveFiles : ::testing::TestWithParam<size_t> {
    fs::path root;
    void SetUp() override { root = enter_own_save_folder("orvek_bad_saves_"); }
    void TearDown() override { leave_own_save_folder(root); }
};

}  // namespace

TEST_P(BadSaveFiles, StartUpReachesTheTitleAndKeepsTheOriginal) {
    const SaveFileCase file = save_file_cases()[GetParam()];
    const bool is_profile = std::string(file.name) == "profile.txt";
    const bool is_run = std::string(file.name) == "run.txt";
    for (const BadKind& kind : bad_kinds()) {
        SCOPED_TRACE(std::string(file.name) + " as " + kind.name);
        std::error_code ec;
        fs::remove_all(root, ec);
        ASSERT_TRUE(create_folders(save_folder()));
        const std::string path = build_save_file_path(file.name);
        const std::string backup = path + ".unreadable";
        if (!kind.make(path, file)) {
            std::printf("case \"%s as %s\" not run: it can't be made here\n", file.name, kind.name);
            continue;
        }
        const std::string original = fingerprint(path);

        const int started = run_bounded(
            [&] {
                if (!drop_root(kind.as_nobody)) return int(CHILD_NO_TITLE);
                GameLoop game;
                if (!start_up_to_title(game)) return int(CHILD_NO_TITLE);
                if (!is_profile && path_entry_exists(backup) && !toast_shows(*game.state, file_name_of(backup)))
                    return int(CHILD_NO_NOTICE);
                if (is_run && game.state->run_exists != path_entry_exists(path)) return int(CHILD_WRONG_CONTINUE);
                return int(CHILD_OK);
            },
            START_UP_LIMIT);
        EXPECT_EQ(started, CHILD_OK) << (started == BOUNDED_HUNG ? "start-up hung" : started == BOUNDED_CRASHED ? "start-up crashed" : "");
        const std::string now = fingerprint(path), kept = fingerprint(backup);
        EXPECT_TRUE(now == original || kept == original)
            << "the original is lost: the file is now " << now.substr(0, 60) << ", the backup " << kept.substr(0, 60);
        EXPECT_FALSE(path_entry_exists(backup + ".1")) << "one backup per bad file";
        if (is_run) {
            EXPECT_EQ(kept == original, !kind.usable_run) << "a run with a depth is kept, anything else moved aside";
        }

        if (!is_profile) continue;
        // Entering the village reads profile.txt and writes it back.
        EXPECT_FALSE(path_entry_exists(backup)) << "the title never reads the profile";
        const int entered = run_bounded(
            [&] {
                if (!drop_root(kind.as_nobody)) return int(CHILD_NO_TITLE);
                GameLoop game;
                if (!start_up_to_title(game)) return int(CHILD_NO_TITLE);
                LoopState& loop = *game.state;
                replace_world(loop, load_profile(loop, 77));
                write_entry_saves(loop);  // as the frame that enters the village does
                if (path_entry_exists(backup) && !toast_shows(loop, file_name_of(backup)))
                    return int(CHILD_NO_NOTICE);
                return int(CHILD_OK);
            },
            START_UP_LIMIT);
        EXPECT_EQ(entered, CHILD_OK);
        const bool kept_on_entry = fingerprint(backup) == original;
        EXPECT_EQ(kept_on_entry, !kind.usable_profile) << "a profile is read, anything else kept aside";
        std::optional<std::string> saved = read_file(path);
        ASSERT_TRUE(saved.has_value()) << "entering the village writes a profile";
        if (std::string(kind.name) == "CR LF" || std::string(kind.name) == "BOM") {
            EXPECT_EQ(*saved, file.valid) << "a profile in another dress reads as the same profile";
        }
        if (kept_on_entry) {
            // Started afresh: a first profile, with the starting weapon and bread.
            WorldState back = new_game_state(3);
            load_village(back, *saved, true);
            EXPECT_EQ(back.player.owned[1], 1);
            EXPECT_EQ(back.village.inv[ITEM_BREAD], 2u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, BadSaveFiles, ::testing::Range<size_t>(0, 6),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string n = save_file_cases()[info.param].name;
                             return n.substr(0, n.find('.'));
                         });

namespace {

struct SaveFolderOfItsOwn : ::testing::Test {
    fs::path root;
    void SetUp() override { root = enter_own_save_folder("orvek_killed_saves_"); }
    void TearDown() override { leave_own_save_folder(root); }
};

}  // namespace

// The game's own writers killed inside their writes, many times: every file
// is one whole version, and once the game has started again no temporary
// file is left in the save folder. Each writer stops itself at one step of
// one of its first six writes (two of each file) and is killed there, so
// every kill lands inside a write however busy the machine is.
TEST_F(SaveFolderOfItsOwn, NoTemporaryFileOutlivesTheNextStartUp) {
    Settings quiet = odd_settings(), loud = odd_settings();
    loud.master = 1.0f;
    const LifetimeRecord early{3, 0, 10, 0.5f}, late{9, 1, 99, 0.5f};
    ASSERT_TRUE(save_settings(quiet));
    ASSERT_TRUE(save_lifetime_record(early));
    ASSERT_TRUE(save_muted_names({"name1"}));
    auto temporary_files = [] {
        size_t n = 0;
        for (const std::string& name : list_folder(save_folder())) n += is_replacing_temp_name(name);
        return n;
    };
    constexpr int KILLS = 36;  // each of the 18 stops twice
    for (int kill = 0; kill < KILLS; ++kill) {
        StoppedWriter w = start_stopped_writer(
            [&] {
                for (int i = 0;; ++i) {
                    save_settings(i % 2 ? quiet : loud);
                    save_lifetime_record(i % 2 ? early : late);
                    save_muted_names({"name" + std::to_string(i % 2)});
                }
                return 0;
            },
            {1 + kill / 3 % 6, EVERY_WRITE_STEP[kill % 3]});
        ASSERT_GT(w.pid, 0) << "the writer never reached its stop";
        ASSERT_TRUE(kill_stopped_writer(w));
    }
    const size_t leftovers = temporary_files();
    std::printf("%d writers killed inside a write; %zu temporary files left before the start-up\n", KILLS, leftovers);
    EXPECT_EQ(leftovers, size_t(KILLS)) << "each kill inside a write leaves its temporary file";

    const int started = run_bounded(
        [] {
            GameLoop game;
            if (!start_up_to_title(game)) return int(CHILD_NO_TITLE);
            return game.state->toasts.empty() ? int(CHILD_OK) : int(CHILD_NO_NOTICE);  // nothing was bad
        },
        START_UP_LIMIT);
    EXPECT_EQ(started, CHILD_OK);
    for (const std::string& name : list_folder(save_folder()))
        EXPECT_FALSE(is_replacing_temp_name(name)) << name << " outlived the start-up";
    const Settings s = load_settings();
    EXPECT_TRUE(s == quiet || s == loud);
    const LifetimeRecord r = load_lifetime_record();
    EXPECT_TRUE(r == early || r == late);
    EXPECT_EQ(load_muted_names().size(), 1u);
}

namespace {

// One kind of save file and the game's writer for it, with the two versions
// the killed writer alternates between.
struct SaveKind {
    const char* file_name;
    std::function<bool(bool newer)> write;
    std::string older, newer;  // the whole texts the writer puts down
};

std::vector<SaveKind> save_kinds() {
    Settings quiet = odd_settings(), loud = odd_settings();
    loud.master = 1.0f;
    loud.bindings[0] = loud.bindings[1];
    const LifetimeRecord early{3, 0, 10, 0.5f}, late{9, 1, 99, 0.5f};
    WorldState first = new_game_state(5);
    first.in_village = 1;
    first.player.owned[1] = 1;
    const WorldState stocked = stocked_profile_world();
    const std::set<std::string> few{"alice"}, many{"alice", "bob", "carol", "dave"};
    WorldState shallow = new_game_state(6), deep = new_game_state(6);
    deep.depth = 7;
    deep.player.souls = 12345;
    deep.player.boons = {1, 2, 3, 1, 0, 2, 0, 1, 0, 0, 1, 1, 0, 0, 1, 3};
    deep.kills = 88;
    deep.run_time = 3600.5f;
    return {
        {"run.txt", [=](bool n) { return save_run(n ? deep : shallow); }, format_run_save(shallow),
         format_run_save(deep)},
        {"settings.txt", [=](bool n) { return save_settings(n ? loud : quiet); }, format_settings(quiet),
         format_settings(loud)},
        {"save.txt", [=](bool n) { return save_lifetime_record(n ? late : early); }, format_lifetime_record(early),
         format_lifetime_record(late)},
        {"profile.txt", [=](bool n) { return save_profile(n ? stocked : first); }, format_village(first),
         format_village(stocked)},
        {"mp_name.txt", [](bool n) { return save_party_name(n ? "Grim_Wood" : "Ash"); }, "Ash", "Grim_Wood"},
        {"mp_muted.txt", [=](bool n) { return save_muted_names(n ? many : few); }, format_muted_names(few),
         format_muted_names(many)},
    };
}

size_t temp_files_of(const std::string& file_name) {
    size_t count = 0;
    for (const std::string& name : list_folder(save_folder()))
        count += is_replacing_temp_name(name) && name.rfind(file_name + ".tmp", 0) == 0;
    return count;
}

}  // namespace

// Each kind of save file written by the game's own writer, which is killed
// inside a write over and over: stopped at each step (created, half written,
// flushed before the rename) of each of its first three writes, twice, so
// that the file before the kill is sometimes the older text and sometimes
// the newer. After every kill the file is the old or the new whole text and
// the kill's temporary file is there; the next start-up leaves none behind.
TEST_F(SaveFolderOfItsOwn, EveryKindOfSaveIsWholeAfterEveryKill) {
    constexpr int TRIALS = 18;  // per kind: 3 writes x 3 steps, twice
    const std::vector<SaveKind> kinds = save_kinds();
    for (const SaveKind& kind : kinds) {
        SCOPED_TRACE(kind.file_name);
        ASSERT_NE(kind.older, kind.newer);
        ASSERT_TRUE(kind.write(false));
        const std::string path = build_save_file_path(kind.file_name);
        ASSERT_EQ(read_file(path), kind.older);
        size_t torn = 0;
        for (int trial = 0; trial < TRIALS; ++trial) {
            const WriteStop stop{1 + trial / 3 % 3, EVERY_WRITE_STEP[trial % 3]};
            SCOPED_TRACE("write " + std::to_string(stop.write) + ", " + write_step_name(stop.step));
            const size_t temps_before = temp_files_of(kind.file_name);
            StoppedWriter w = start_stopped_writer(
                [&] {
                    for (int i = 1;; ++i) kind.write(i % 2);
                    return 0;
                },
                stop);
            ASSERT_GT(w.pid, 0) << "the writer never reached its stop";
            ASSERT_TRUE(kill_stopped_writer(w));
            torn += temp_files_of(kind.file_name) > temps_before;
            const std::optional<std::string> now = read_file(path);
            ASSERT_TRUE(now.has_value()) << "the file is gone after trial " << trial;
            ASSERT_TRUE(*now == kind.older || *now == kind.newer)
                << "trial " << trial << " left a torn file of " << now->size() << " bytes";
        }
        std::printf("%-13s %d writers killed inside a write, %zu temporary files left\n", kind.file_name, TRIALS, torn);
        EXPECT_EQ(torn, size_t(TRIALS)) << "a kill inside a write left no temporary file";
    }

    // The next start-up clears what the kills left and finds every file usable.
    const int started = run_bounded(
        [] {
            GameLoop game;
            if (!start_up_to_title(game)) return int(CHILD_NO_TITLE);
            return game.state->toasts.empty() ? int(CHILD_OK) : int(CHILD_NO_NOTICE);
        },
        START_UP_LIMIT);
    EXPECT_EQ(started, CHILD_OK);
    for (const std::string& name : list_folder(save_folder()))
        EXPECT_FALSE(is_replacing_temp_name(name)) << name << " outlived the start-up";
    for (const SaveKind& kind : kinds) {
        const std::optional<std::string> text = read_file(build_save_file_path(kind.file_name));
        ASSERT_TRUE(text.has_value()) << kind.file_name;
        EXPECT_TRUE(*text == kind.older || *text == kind.newer) << kind.file_name;
    }
}

// The pause menu's save writes run.txt and profile.txt one after the other;
// a kill inside either write leaves each of them one whole version (the two
// may come from different saves, never a torn text).
TEST_F(SaveFolderOfItsOwn, PauseSaveIsWholeAfterEveryKill) {
    WorldState a = new_game_state(6), b = new_game_state(6);
    a.depth = 2;
    b.depth = 9;
    b.player.souls = 777;
    b.village.letters = 4;
    b.village.inv_at_departure[0] = 12;
    WorldState a_saved = a, b_saved = b;  // the kill count goes to 0 when saved
    a_saved.kills = b_saved.kills = 0;
    const std::string runs[2] = {format_run_save(a_saved), format_run_save(b_saved)};
    const std::string profiles[2] = {format_village(a_saved), format_village(b_saved)};
    ASSERT_NE(runs[0], runs[1]);
    ASSERT_NE(profiles[0], profiles[1]);
    LifetimeRecord life{};
    save_from_pause(a, life, true);

    // Stopped at each step of each of the first four writes (run.txt and
    // profile.txt of two saves) and killed there.
    constexpr int TRIALS = 24;
    size_t torn = 0;
    for (int trial = 0; trial < TRIALS; ++trial) {
        const WriteStop stop{1 + trial / 3 % 4, EVERY_WRITE_STEP[trial % 3]};
        SCOPED_TRACE("write " + std::to_string(stop.write) + ", " + write_step_name(stop.step));
        StoppedWriter w = start_stopped_writer(
            [&] {
                LifetimeRecord child_life{};
                for (int i = 1;; ++i) save_from_pause(i % 2 ? b : a, child_life, true);
                return 0;
            },
            stop);
        ASSERT_GT(w.pid, 0) << "the writer never reached its stop";
        ASSERT_TRUE(kill_stopped_writer(w));
        for (const std::string& name : list_folder(save_folder())) torn += is_replacing_temp_name(name);
        remove_leftover_save_temp_files();
        const std::string run = read_file(build_run_path()).value_or("<missing>");
        const std::string profile = read_file(build_profile_path()).value_or("<missing>");
        ASSERT_TRUE(run == runs[0] || run == runs[1]) << "trial " << trial << ": run.txt torn:\n" << run;
        ASSERT_TRUE(profile == profiles[0] || profile == profiles[1]) << "trial " << trial << ": profile.txt torn";
    }
    std::printf("pause saves: %d writers killed inside a write, %zu temporary files left\n", TRIALS, torn);
    EXPECT_EQ(torn, size_t(TRIALS)) << "a kill inside a write left no temporary file";
}

// A save kept in another folder through a link (save.txt -> a synced
// folder): its writer, killed inside a write over and over, leaves its temporary
// files beside the link's target; the next start-up removes them there, and
// nothing else of that folder.
TEST_F(SaveFolderOfItsOwn, NoTemporaryFileBesideALinkedSaveOutlivesTheNextStartUp) {
    const fs::path synced = root / "synced";
    fs::create_directories(synced);
    ASSERT_TRUE(create_folders(save_folder()));
    const LifetimeRecord early{3, 0, 10, 0.5f}, late{9, 1, 99, 0.5f};
    const std::string target = (synced / "save.txt").string();
    ASSERT_TRUE(write_file_replacing(target, format_lifetime_record(early)));
    ASSERT_EQ(::symlink(target.c_str(), build_save_path().c_str()), 0);
    ASSERT_TRUE(write_file_replacing((synced / "notes.txt.tmp1_2").string(), "not the game's"));
    auto temporary_files = [&] {
        size_t n = 0;
        for (const std::string& name : list_folder(synced.string())) n += name.rfind("save.txt.tmp", 0) == 0;
        return n;
    };
    constexpr int KILLS = 12;  // each step of the first two writes, twice
    for (int kill = 0; kill < KILLS; ++kill) {
        StoppedWriter w = start_stopped_writer(
            [&] {
                for (int i = 0;; ++i) save_lifetime_record(i % 2 ? early : late);
                return 0;
            },
            {1 + kill / 3 % 2, EVERY_WRITE_STEP[kill % 3]});
        ASSERT_GT(w.pid, 0) << "the writer never reached its stop";
        ASSERT_TRUE(kill_stopped_writer(w));
    }
    const size_t leftovers = temporary_files();
    std::printf("%d writers killed inside a write; %zu temporary files beside the linked save before the start-up\n",
                KILLS, leftovers);
    ASSERT_EQ(leftovers, size_t(KILLS)) << "each kill inside a write leaves its temporary file";

    const int started = run_bounded(
        [] {
            GameLoop game;
            return start_up_to_title(game) ? int(CHILD_OK) : int(CHILD_NO_TITLE);
        },
        START_UP_LIMIT);
    EXPECT_EQ(started, CHILD_OK);
    EXPECT_EQ(temporary_files(), 0u);
    EXPECT_TRUE(fs::exists(synced / "notes.txt.tmp1_2"));
    EXPECT_TRUE(fs::is_symlink(build_save_path()));
    const LifetimeRecord r = load_lifetime_record();
    EXPECT_TRUE(r == early || r == late);
}

// Two games on one save folder: the second one starts while the first is
// inside a write of settings.txt (stopped at each step in turn, as a slow
// disk would hold it). The second game's start-up leaves that write's
// temporary file alone, and the first game's write ends with its settings in
// place; nothing is left over once it has.
TEST_F(SaveFolderOfItsOwn, SecondGamesStartUpLeavesTheFirstGamesWriteAlone) {
    Settings quiet = odd_settings(), loud = odd_settings();
    loud.master = 1.0f;
    for (const WriteStep step : EVERY_WRITE_STEP) {
        SCOPED_TRACE(write_step_name(step));
        ASSERT_TRUE(save_settings(quiet));
        StoppedWriter first = start_stopped_writer([&] { return save_settings(loud) ? 0 : 1; }, {1, step});
        ASSERT_GT(first.pid, 0) << "the first game's write never reached its stop";
        const int second = run_bounded(
            [] {
                GameLoop game;
                return start_up_to_title(game) ? int(CHILD_OK) : int(CHILD_NO_TITLE);
            },
            START_UP_LIMIT);
        EXPECT_EQ(second, CHILD_OK);
        EXPECT_TRUE(path_entry_exists(first.temp_path)) << "the second game's start-up removed a write in progress";
        EXPECT_EQ(resume_stopped_writer(first), 0) << "the first game's write failed";
        EXPECT_TRUE(load_settings() == loud);
        for (const std::string& name : list_folder(save_folder()))
            EXPECT_FALSE(is_replacing_temp_name(name)) << name << " left over";
    }
}
