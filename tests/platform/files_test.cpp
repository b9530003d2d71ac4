#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include "platform/files.h"
#include "tests/platform/bounded_call.h"
#include "tests/platform/stopped_writer.h"

namespace fs = std::filesystem;

namespace {
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("orvek_files_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// The temporary name a write of `file` makes from the numbers a and b.
std::string temp_name_of(const std::string& file, uint64_t a, uint64_t b) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%020llu_%020llu", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return file + ".tmp" + numbers;
}
}  // namespace

TEST(Files, ReplacingWriteLeavesNoTemporaryFiles) {
    TempDir dir;
    std::string p = dir.file("a.txt");
    ASSERT_TRUE(write_file_replacing(p, "first\n"));
    ASSERT_TRUE(write_file_replacing(p, "second\n"));
    EXPECT_EQ(read_file(p), "second\n");
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir.path)) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Files, FailedRenameKeepsTheOldFileWhole) {
    TempDir dir;
    std::string p = dir.file("save.txt");
    ASSERT_TRUE(write_file_replacing(p, "old contents\n"));
    fail_next_rename_for_test();
    EXPECT_FALSE(write_file_replacing(p, "new contents that never land\n"));
    EXPECT_EQ(read_file(p), "old contents\n");
    EXPECT_TRUE(write_file_replacing(p, "later\n"));  // the seam is used up
    EXPECT_EQ(read_file(p), "later\n");
}

TEST(Files, WriteIntoMissingFolderFailsCleanly) {
    TempDir dir;
    std::string p = (dir.path / "nope" / "x.txt").string();
    EXPECT_FALSE(write_file_replacing(p, "x"));
    EXPECT_FALSE(read_file(p).has_value());
    EXPECT_TRUE(create_folders(parent_folder(p)));
    EXPECT_TRUE(write_file_replacing(p, "x"));
}

TEST(Files, SaveFolderFollowsTheEnvironment) {
    const char* old_appdata = std::getenv("APPDATA");
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    std::string keep_appdata = old_appdata ? old_appdata : "";
    std::string keep_xdg = old_xdg ? old_xdg : "";

    setenv("APPDATA", "/tmp/appdata", 1);
    EXPECT_EQ(save_folder(), "/tmp/appdata/OrvekVorne");
    unsetenv("APPDATA");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(save_folder(), "/tmp/xdg/OrvekVorne");
    setenv("XDG_CONFIG_HOME", "\xFF\xFE", 1);  // not text: ignored
    setenv("HOME", "/tmp/home", 1);
    EXPECT_EQ(save_folder(), "/tmp/home/.config/OrvekVorne");

    if (old_appdata) setenv("APPDATA", keep_appdata.c_str(), 1); else unsetenv("APPDATA");
    if (old_xdg) setenv("XDG_CONFIG_HOME", keep_xdg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

TEST(Files, ExecutablePathAndExtensions) {
    auto exe = executable_path();
    ASSERT_TRUE(exe.has_value());
    EXPECT_TRUE(file_exists(*exe));
    auto folder = executable_folder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(join_path(*folder, file_name_of(*exe)), *exe);
    EXPECT_NE(*folder, *exe);
    EXPECT_EQ(replace_extension("/a/orvek.exe", "old"), "/a/orvek.old");
    EXPECT_EQ(replace_extension("/a/orvek", "update"), "/a/orvek.update");
    EXPECT_EQ(replace_extension("/a.b/orvek", "old"), "/a.b/orvek.old");
}

// Every kind of entry a save file's name may hold, read with the bounded
// reader: only a regular file within the limit gives bytes, nothing blocks,
// nothing throws.
TEST(Files, BoundedReadTellsWhatItFound) {
    TempDir dir;
    const bool root = ::geteuid() == 0;
    const std::string text = "best_depth=3\n";
    const std::string big(5000, 'x');
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;  // false: the case can't be made here
        ReadStatus want;
        std::string bytes;
        bool as_nobody = false;
    };
    const Case cases[] = {
        {"regular", [&](const std::string& p) { return write_file_replacing(p, text); }, ReadStatus::Ok, text},
        {"empty", [&](const std::string& p) { return write_file_replacing(p, ""); }, ReadStatus::Ok, ""},
        {"at the limit", [&](const std::string& p) { return write_file_replacing(p, big.substr(0, 4096)); },
         ReadStatus::Ok, big.substr(0, 4096)},
        {"over the limit", [&](const std::string& p) { return write_file_replacing(p, big); },
         ReadStatus::Unreadable, ""},
        {"missing", [](const std::string&) { return true; }, ReadStatus::Missing, ""},
        {"folder", [](const std::string& p) { return fs::create_directory(p); }, ReadStatus::Unreadable, ""},
        {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, ReadStatus::Unreadable, ""},
        {"link to /dev/zero", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
         ReadStatus::Unreadable, ""},
        {"dangling link", [](const std::string& p) { return ::symlink("nowhere-at-all", p.c_str()) == 0; },
         ReadStatus::Unreadable, ""},
        {"link loop", [](const std::string& p) { return ::symlink(p.c_str(), p.c_str()) == 0; },
         ReadStatus::Unreadable, ""},
        // Root reads every file: then only the child, run as nobody, reads it.
        {"no read permission",
         [&](const std::string& p) { return write_file_replacing(p, text) && ::chmod(p.c_str(), 0) == 0; },
         ReadStatus::Unreadable, "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string p = (dir.path / ("entry" + std::to_string(n++))).string();
        if (!c.make(p)) {
            std::printf("case \"%s\" not run: it can't be made here\n", c.name);
            continue;
        }
        // In a child with a time limit: a read that blocks or aborts fails the case.
        const bool drop = c.as_nobody && root;
        const int outcome = run_bounded(
            [&] {
                if (drop && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
                FileRead r = read_file_checked(p, 4096);
                return (r.status == c.want && r.data == c.bytes) ? 0 : 1;
            },
            10.0);
        EXPECT_EQ(outcome, 0) << c.name << (outcome == BOUNDED_HUNG ? ": the read blocked" : "");
        if (drop) continue;
        FileRead r = read_file_checked(p, 4096);  // and in this process, now known to return
        EXPECT_EQ(r.status, c.want) << c.name;
        EXPECT_EQ(r.data, c.bytes) << c.name;
        EXPECT_EQ(read_file(p, 4096).has_value(), c.want == ReadStatus::Ok) << c.name;
    }
}

// Only the exact form the game makes is a temporary name: both numbers at
// their full 20 digits. Another program's "notes.tmp4_2" looks like one of
// the game's old, short names, and is not the game's to remove.
TEST(Files, TemporaryNamesOfReplacingWrites) {
    const std::string twenty(20, '0'), max = "18446744073709551615";
    struct Case { std::string name; bool temp; };
    const Case cases[] = {
        {temp_name_of("settings.txt", 123, 0), true},
        {temp_name_of("a", UINT64_MAX, UINT64_MAX), true},
        {"save.txt.tmp" + max + "_" + twenty, true},
        {"save.txt.tmp4_2", false},                                  // short: not the game's
        {"save.txt.tmp0000000000000000004_2", false},                // one short
        {"save.txt.tmp18446744073709551616_" + twenty, false},       // over 2^64 - 1
        {"save.txt.tmp0" + twenty + "_" + twenty, false},            // 21 digits
        {".tmp" + twenty + "_" + twenty, false},                     // no file name
        {"save.txt.tmp" + twenty + "-" + twenty, false},
        {"save.txt.tmp" + twenty + "_" + twenty + ".bak", false},
        {"save.txt.tmp+" + twenty.substr(1) + "_" + twenty, false},
        {"save.txt.tmp" + twenty.substr(1) + "x_" + twenty, false},
        {"settings.txt", false},
        {"profile.txt.unreadable", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_replacing_temp_name(c.name), c.temp) << c.name;

    // A real write's temporary name is of that form: a write stopped at its
    // start shows it.
    TempDir dir;
    StoppedWriter w = start_stopped_writer([&] { return write_file_replacing(dir.file("x.txt"), "x") ? 0 : 1; },
                                           {1, WriteStep::Created});
    ASSERT_GT(w.pid, 0);
    EXPECT_TRUE(is_replacing_temp_name(file_name_of(w.temp_path))) << w.temp_path;
    EXPECT_EQ(resume_stopped_writer(w), 0);
}

TEST(Files, LeftoverTemporaryFilesAreRemovedAndNothingElse) {
    TempDir dir;
    const std::string settings_temp = temp_name_of("settings.txt", 4, 1), save_temp = temp_name_of("save.txt", 77, 0);
    for (const std::string& name : {settings_temp, save_temp, std::string("keep.txt"), std::string("keep.txt.tmp"),
                                    std::string("notes.tmp1_x"), std::string("keep.txt.tmp4_1")})
        ASSERT_TRUE(write_file_replacing(dir.file(name), "bytes"));
    fs::create_directory(dir.path / temp_name_of("folder", 1, 1));  // a folder is not ours
    ASSERT_EQ(::symlink("keep.txt", dir.file(temp_name_of("link.txt", 2, 2)).c_str()), 0);  // nor is a link
    EXPECT_EQ(remove_leftover_temp_files(dir.path.string(), {}), 2u);
    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(dir.path)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"keep.txt", "keep.txt.tmp", "notes.tmp1_x", "keep.txt.tmp4_1",
                                           temp_name_of("folder", 1, 1), temp_name_of("link.txt", 2, 2)}));
    EXPECT_EQ(remove_leftover_temp_files(dir.file("missing"), {"save.txt"}), 0u);
}

TEST(Files, RenameWithoutReplacingNeverOverwrites) {
    TempDir dir;
    ASSERT_TRUE(write_file_replacing(dir.file("a"), "first"));
    ASSERT_TRUE(write_file_replacing(dir.file("b"), "second"));
    EXPECT_FALSE(rename_without_replacing(dir.file("a"), dir.file("b")));
    EXPECT_EQ(read_file(dir.file("a")), "first");
    EXPECT_EQ(read_file(dir.file("b")), "second");
    ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
    EXPECT_FALSE(rename_without_replacing(dir.file("a"), dir.file("dangling")));  // a link is an entry too
    EXPECT_TRUE(rename_without_replacing(dir.file("a"), dir.file("c")));
    EXPECT_FALSE(path_entry_exists(dir.file("a")));
    EXPECT_EQ(read_file(dir.file("c")), "first");
}

// What a replacing write does to each kind of entry at its path: nothing and
// a regular file are written; anything else (a harness pointed at a device
// or a FIFO, a folder, a link that leads nowhere or to no file) is refused and
// left exactly as it was, with no temporary file beside it.
TEST(Files, ReplacingWriteOnlyReplacesRegularFiles) {
    TempDir dir;
    // What an entry is: its kind, where a link leads, a file's bytes.
    auto entry = [](const std::string& p) -> std::string {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        switch (st.type()) {
            case fs::file_type::not_found: return "none";
            case fs::file_type::symlink: return "link to " + fs::read_symlink(p, ec).string();
            case fs::file_type::directory: return "folder of " + std::to_string(list_folder(p).size());
            case fs::file_type::fifo: return "fifo";
            case fs::file_type::character: return "device";
            case fs::file_type::regular: return "file " + read_file(p).value_or("?");
            default: return "other";
        }
    };
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;  // false: it can't be made here
        bool written;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) { return true; }, true},
        {"regular file", [](const std::string& p) { return write_file_replacing(p, "old"); }, true},
        {"folder", [](const std::string& p) { return fs::create_directory(p); }, false},
        {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, false},
        // A device of its own (the null device's numbers), so that a broken
        // writer replaces nothing of the system's; needs root.
        {"character device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         false},
        {"dangling link", [](const std::string& p) { return ::symlink("nowhere-at-all", p.c_str()) == 0; }, false},
        {"link to a FIFO",
         [](const std::string& p) { return ::mkfifo((p + ".fifo").c_str(), 0644) == 0 && ::symlink((p + ".fifo").c_str(), p.c_str()) == 0; },
         false},
        {"link to a folder", [](const std::string& p) { return fs::create_directory(p + ".dir") && ::symlink((p + ".dir").c_str(), p.c_str()) == 0; },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.path / ("case" + std::to_string(n++));
        fs::create_directory(folder);
        const std::string p = (folder / "out.png").string();
        if (!c.make(p)) {
            std::printf("case \"%s\" not run: it can't be made here\n", c.name);
            continue;
        }
        const std::string before = entry(p);
        const size_t entries_before = list_folder(folder.string()).size();
        EXPECT_EQ(is_replaceable_path(p), c.written);
        EXPECT_EQ(write_file_replacing(p, "new"), c.written);
        if (c.written) {
            EXPECT_EQ(entry(p), "file new");
            EXPECT_EQ(list_folder(folder.string()), std::vector<std::string>{"out.png"});
        } else {
            EXPECT_EQ(entry(p), before);
            EXPECT_EQ(list_folder(folder.string()).size(), entries_before) << "something was left beside it";
        }
    }
}

// A link to a regular file in another folder (a save kept in a synced folder)
// is written through: the link stays the same link, the file it leads to gets
// the new bytes, and nothing is left in either folder.
TEST(Files, ReplacingWriteGoesThroughALinkToAFile) {
    TempDir dir;
    fs::create_directory(dir.path / "saves");
    fs::create_directory(dir.path / "synced");
    const std::string target = (dir.path / "synced" / "profile.txt").string();
    const std::string link = (dir.path / "saves" / "profile.txt").string();
    ASSERT_TRUE(write_file_replacing(target, "old"));
    ASSERT_EQ(::symlink("../synced/profile.txt", link.c_str()), 0);  // relative, as people make them
    ASSERT_TRUE(write_file_replacing(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), "../synced/profile.txt");
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(list_folder((dir.path / "saves").string()), std::vector<std::string>{"profile.txt"});
    EXPECT_EQ(list_folder((dir.path / "synced").string()), std::vector<std::string>{"profile.txt"});
    // A link to a link to the file: refused, whatever the chain ends in.
    ASSERT_EQ(::symlink("profile.txt", (dir.path / "saves" / "again.txt").c_str()), 0);
    EXPECT_FALSE(is_replaceable_path((dir.path / "saves" / "again.txt").string()));
    EXPECT_FALSE(write_file_replacing((dir.path / "saves" / "again.txt").string(), "newer"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "saves" / "again.txt"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(list_folder((dir.path / "synced").string()), std::vector<std::string>{"profile.txt"});
}

// Writers killed inside their writes, many times over, each stopped first at
// one step of one write (created, half written, flushed before the rename;
// the first to fourth write of the loop): the file is always one whole
// version, every kill leaves its temporary file, and the clean-up that
// start-up runs removes each of them.
TEST(Files, KilledWritersLeaveWholeFilesAndCleanableLeftovers) {
    TempDir dir;
    const std::string p = dir.file("save.txt");
    const std::string a(96 * 1024, 'a'), b(64 * 1024, 'b');
    ASSERT_TRUE(write_file_replacing(p, a));
    constexpr int TRIALS = 24;
    for (int trial = 0; trial < TRIALS; ++trial) {
        const WriteStop stop{1 + trial / 3 % 4, EVERY_WRITE_STEP[trial % 3]};
        SCOPED_TRACE("write " + std::to_string(stop.write) + ", " + write_step_name(stop.step));
        StoppedWriter w = start_stopped_writer(
            [&] {
                for (int i = 0;; ++i) write_file_replacing(p, i % 2 ? a : b);
                return 0;
            },
            stop);
        ASSERT_GT(w.pid, 0) << "the writer never reached its stop";
        ASSERT_TRUE(path_entry_exists(w.temp_path));
        ASSERT_TRUE(kill_stopped_writer(w));
        EXPECT_TRUE(path_entry_exists(w.temp_path)) << "the kill inside a write left no temporary file";
        std::optional<std::string> now = read_file(p);
        ASSERT_TRUE(now.has_value());
        ASSERT_TRUE(*now == a || *now == b) << "a torn file of " << now->size() << " bytes";
    }
    size_t leftovers = 0;
    for (const std::string& name : list_folder(dir.path.string())) leftovers += is_replacing_temp_name(name);
    std::printf("%d writers killed inside a write, %zu temporary files left behind\n", TRIALS, leftovers);
    EXPECT_EQ(leftovers, size_t(TRIALS));
    EXPECT_EQ(remove_leftover_temp_files(dir.path.string(), {}), leftovers);
    EXPECT_EQ(list_folder(dir.path.string()), std::vector<std::string>{"save.txt"});
}

// Another program that can write into the folder (a shared or synced folder
// a save is linked into) plants a link under every name the next write's
// temporary file could take with a guessable scheme (a number below 100,000
// and the count of writes, 0 in a fresh process), each leading to a private
// file elsewhere. The write goes on as if the links were not there: the
// private file keeps its bytes and mode, the save stays a regular file with
// the new bytes, and the links are left alone.
TEST(Files, NoWriteGoesThroughALinkPlantedAtATemporaryName) {
    if (const char* folder = std::getenv("ORVEK_PLANTED_LINKS_FOLDER")) {  // the fresh process below
        std::fflush(nullptr);
        std::_Exit(write_file_replacing(std::string(folder) + "/save.txt", "the new save\n") ? 0 : 1);
    }
    TempDir dir;
    const fs::path shared = dir.path / "shared", elsewhere = dir.path / "elsewhere";
    fs::create_directory(shared);
    fs::create_directory(elsewhere);
    const std::string secret = (elsewhere / "secret.txt").string(), save = (shared / "save.txt").string();
    ASSERT_TRUE(write_file_replacing(secret, "private bytes\n"));
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    ASSERT_TRUE(write_file_replacing(save, "the old save\n"));
    ASSERT_EQ(::chmod(save.c_str(), 0640), 0);
    constexpr int PLANTED = 100000;
    for (int n = 0; n < PLANTED; ++n)
        ASSERT_EQ(::symlink(secret.c_str(), (save + ".tmp" + std::to_string(n) + "_0").c_str()), 0);

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("ORVEK_PLANTED_LINKS_FOLDER", shared.c_str(), 1);
        ::execl("/proc/self/exe", "files_test", "--gtest_filter=Files.NoWriteGoesThroughALinkPlantedAtATemporaryName",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write failed";
    EXPECT_EQ(read_file(secret), "private bytes\n");
    struct stat st{};
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the private file was given the save's mode";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save))) << "the save became a link";
    EXPECT_EQ(read_file(save), "the new save\n");
    ASSERT_EQ(::lstat(save.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    size_t links = 0;
    for (const auto& e : fs::directory_iterator(shared)) links += e.is_symlink();
    EXPECT_EQ(links, size_t(PLANTED));
}

namespace {
std::vector<std::string> g_created;  // temporary files created while record_created is the hook
void record_created(WriteStep step, const std::string& temp_path) {
    if (step == WriteStep::Created) g_created.push_back(temp_path);
}
}  // namespace

// A temporary name already taken, by a link planted there or by anyone's
// file, gives a new name: the write succeeds and leaves what was there
// alone. The names are learnt beforehand from a seeded draw (a test seam);
// when every name tried is taken the write fails and the old file stays.
TEST(Files, ATakenTemporaryNameGivesANewName) {
    TempDir dir;
    const std::string p = dir.file("save.txt"), secret = dir.file("secret.txt");
    ASSERT_TRUE(write_file_replacing(secret, "private"));
    ASSERT_TRUE(write_file_replacing(p, "old"));
    g_created.clear();
    set_write_step_hook_for_test(record_created);
    seed_temp_names_for_test(1234);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(write_file_replacing(p, "old"));
    const std::vector<std::string> next = g_created;
    ASSERT_EQ(next.size(), 3u);
    ASSERT_EQ(::symlink(secret.c_str(), next[0].c_str()), 0);
    ASSERT_TRUE(write_file_replacing(dir.file("other"), "someone's"));
    ASSERT_EQ(::rename(dir.file("other").c_str(), next[1].c_str()), 0);

    g_created.clear();
    seed_temp_names_for_test(1234);
    EXPECT_TRUE(write_file_replacing(p, "new"));
    EXPECT_EQ(g_created, std::vector<std::string>{next[2]});
    EXPECT_EQ(read_file(p), "new");
    EXPECT_EQ(read_file(secret), "private");
    EXPECT_TRUE(fs::is_symlink(next[0]));
    EXPECT_EQ(read_file(next[1]), "someone's");

    // Every name tried taken: no write, nothing changed.
    seed_temp_names_for_test(99);
    g_created.clear();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(write_file_replacing(p, "new"));
    const std::vector<std::string> taken = g_created;
    for (const std::string& name : taken) ASSERT_EQ(::symlink(secret.c_str(), name.c_str()), 0);
    seed_temp_names_for_test(99);
    EXPECT_FALSE(write_file_replacing(p, "never"));
    EXPECT_EQ(read_file(p), "new");
    EXPECT_EQ(read_file(secret), "private");
    set_write_step_hook_for_test(nullptr);
    seed_temp_names_for_test(0);
}

// Two games on one save folder: the second one's start-up runs its clean-up
// while the first one is inside a write, stopped at each step in turn. The
// write in progress is no leftover: its temporary file stays, and the first
// game's write ends with the new bytes in place. Killed there instead, its
// temporary file is a leftover, and the next clean-up removes it.
TEST(Files, CleanUpLeavesAWriteInProgressAlone) {
    TempDir dir;
    const std::string p = dir.file("settings.txt");
    ASSERT_TRUE(write_file_replacing(p, "old"));
    for (const WriteStep step : EVERY_WRITE_STEP) {
        SCOPED_TRACE(write_step_name(step));
        StoppedWriter w = start_stopped_writer([&] { return write_file_replacing(p, "new") ? 0 : 1; }, {1, step});
        ASSERT_GT(w.pid, 0) << "the writer never reached its stop";
        EXPECT_EQ(remove_leftover_temp_files(dir.path.string(), {}), 0u);
        EXPECT_TRUE(path_entry_exists(w.temp_path)) << "the clean-up removed a write in progress";
        EXPECT_EQ(resume_stopped_writer(w), 0) << "the write in progress failed";
        EXPECT_EQ(read_file(p), "new");
        EXPECT_EQ(list_folder(dir.path.string()), std::vector<std::string>{"settings.txt"});
        ASSERT_TRUE(write_file_replacing(p, "old"));

        w = start_stopped_writer([&] { return write_file_replacing(p, "new") ? 0 : 1; }, {1, step});
        ASSERT_GT(w.pid, 0);
        ASSERT_TRUE(kill_stopped_writer(w));
        EXPECT_EQ(remove_leftover_temp_files(dir.path.string(), {}), 1u);
        EXPECT_EQ(list_folder(dir.path.string()), std::vector<std::string>{"settings.txt"});
        EXPECT_EQ(read_file(p), "old");
    }
}

namespace {

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const std::string& n : list_folder(folder.string())) names.insert(n);
    return names;
}

// A save folder whose profile.txt is a link to a file in a synced folder.
struct LinkedSave {
    TempDir dir;
    fs::path saves = dir.path / "saves", synced = dir.path / "synced";
    std::string link = (saves / "profile.txt").string(), target = (synced / "profile.txt").string();
    LinkedSave() {
        fs::create_directory(saves);
        fs::create_directory(synced);
        EXPECT_TRUE(write_file_replacing(target, "old"));
        EXPECT_EQ(::symlink("../synced/profile.txt", link.c_str()), 0);
    }
};

}  // namespace

// The save folder's link is the player's; the synced folder it leads to may
// be written by others. One of them swaps the shared profile.txt for a link
// to a private file of the player's: the next save is refused (the write
// fails, as for any entry that is not a regular file) and the private file
// keeps its bytes and its mode; nothing is left in either folder.
TEST(Files, AWriteFollowsTheSaveFoldersLinkAndNoFurther) {
    LinkedSave save;
    const fs::path home = save.dir.path / "home";
    fs::create_directory(home);
    const std::string secret = (home / "authorized_keys").string();
    ASSERT_TRUE(write_file_replacing(secret, "ssh-ed25519 AAAA the player's key\n"));
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    ASSERT_TRUE(write_file_replacing(save.link, "the first save"));  // the link as the player made it
    ASSERT_EQ(read_file(save.target), "the first save");

    ASSERT_EQ(::unlink(save.target.c_str()), 0);
    ASSERT_EQ(::symlink(secret.c_str(), save.target.c_str()), 0);
    EXPECT_FALSE(is_replaceable_path(save.link));
    EXPECT_FALSE(write_file_replacing(save.link, "the next save"));
    EXPECT_EQ(read_file(secret), "ssh-ed25519 AAAA the player's key\n");
    struct stat st{};
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(fs::read_symlink(save.target), fs::path(secret));
    EXPECT_EQ(fs::read_symlink(save.link), fs::path("../synced/profile.txt"));
    EXPECT_EQ(names_in(save.synced), std::set<std::string>{"profile.txt"});
    EXPECT_EQ(names_in(home), std::set<std::string>{"authorized_keys"});
    EXPECT_EQ(names_in(save.saves), std::set<std::string>{"profile.txt"});
}

// A write through a link puts its temporary file beside the link's target;
// killed writers leave them there. The clean-up of the save folder follows
// each link and removes the temporary files of its target's own name, and
// nothing else of the other folder.
TEST(Files, LeftoversBesideALinksTargetAreCleanedUp) {
    LinkedSave save;
    const std::string a(96 * 1024, 'a'), b(64 * 1024, 'b');
    constexpr int TRIALS = 12;
    for (int trial = 0; trial < TRIALS; ++trial) {
        StoppedWriter w = start_stopped_writer(
            [&] {
                for (int i = 0;; ++i) write_file_replacing(save.link, i % 2 ? a : b);
                return 0;
            },
            {1 + trial / 3 % 2, EVERY_WRITE_STEP[trial % 3]});
        ASSERT_GT(w.pid, 0) << "the writer never reached its stop";
        EXPECT_TRUE(fs::equivalent(parent_folder(w.temp_path), save.synced)) << w.temp_path;
        ASSERT_TRUE(kill_stopped_writer(w));
    }
    size_t leftovers = 0;
    for (const std::string& name : names_in(save.synced)) leftovers += is_replacing_temp_name(name);
    std::printf("%d writers through a link killed inside a write, %zu temporary files left beside its target\n",
                TRIALS, leftovers);
    EXPECT_EQ(leftovers, size_t(TRIALS));
    // What else lives in the synced folder is not the game's to remove: of
    // the target's name too, a name not of the game's exact form.
    for (const char* other : {"notes.txt.tmp12_3", "profile.txt.tmp12", "profile.txt.bak", "profile.txt.tmpX.tmp1_2",
                              "profile.txt.tmp4_2"})
        ASSERT_TRUE(write_file_replacing((save.synced / other).string(), "theirs"));
    fs::create_directory(save.synced / temp_name_of("profile.txt", 5, 5));
    // Followed only as one of the game's own files: named otherwise, the
    // link is another program's shortcut and nothing beside its target goes.
    EXPECT_EQ(remove_leftover_temp_files(save.saves.string(), {"save.txt", "settings.txt"}), 0u);
    EXPECT_EQ(remove_leftover_temp_files(save.saves.string(), {"save.txt", "profile.txt"}), leftovers);
    EXPECT_EQ(names_in(save.synced), (std::set<std::string>{"profile.txt", "notes.txt.tmp12_3", "profile.txt.tmp12",
                                                             "profile.txt.bak", temp_name_of("profile.txt", 5, 5),
                                                             "profile.txt.tmpX.tmp1_2", "profile.txt.tmp4_2"}));
    EXPECT_TRUE(fs::is_symlink(save.link));
    const auto now = read_file(save.target);
    ASSERT_TRUE(now.has_value());
    EXPECT_TRUE(*now == a || *now == b || *now == "old");
    // A link that leads nowhere, or to a folder, is passed over.
    ASSERT_EQ(::symlink("nowhere", (save.saves / "dangling.txt").c_str()), 0);
    ASSERT_EQ(::symlink("../synced", (save.saves / "folder.txt").c_str()), 0);
    EXPECT_EQ(remove_leftover_temp_files(save.saves.string(), {"profile.txt", "dangling.txt", "folder.txt"}), 0u);
}

// A replacing write keeps the permission bits of the file it replaces, also
// through a link; a new file gets the usual ones.
TEST(Files, ReplacingWriteKeepsThePermissionBits) {
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604), mode_t(0444), mode_t(0660)}) {
        for (const bool through_link : {false, true}) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", unsigned(mode));
            SCOPED_TRACE(std::string(octal) + (through_link ? " through a link" : ""));
            LinkedSave save;
            ASSERT_EQ(::chmod(save.target.c_str(), mode), 0);
            ASSERT_TRUE(write_file_replacing(through_link ? save.link : save.target, "new"));
            struct stat st{};
            ASSERT_EQ(::stat(save.target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
            EXPECT_EQ(read_file(save.target), "new");
        }
    }
    TempDir dir;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(write_file_replacing(dir.file("fresh.txt"), "x"));
    struct stat st{};
    ASSERT_EQ(::stat(dir.file("fresh.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask);
}

namespace {
// The temporary file of the write in progress, held open from its creation so
// that its bytes can still be counted once the failed write has removed its
// name.
int g_held_temp_fd = -1;
void hold_temp_file(WriteStep step, const std::string& temp_path) {
    if (step != WriteStep::Created) return;
    g_held_temp_fd = ::open(temp_path.c_str(), O_RDONLY | O_CLOEXEC);
    // Let go before the first byte: a watched write goes in two halves, this
    // one is to go as any write goes.
    set_write_step_hook_for_test(nullptr);
}
}  // namespace

// A write that the disc refuses partway, while its bytes go out (after a
// short write) or at the flush once they all went out, is told by the cause
// it met there: a full disc or a spent quota as DiscFull, another error in
// the system's own words, never as a write that merely did not complete. The
// old file keeps its bytes, no temporary file stays, a write of another file
// meanwhile is not touched, and the next write of the file is whole.
TEST(Files, AWriteRefusedPartwayTellsTheCauseMetThere) {
    std::string text;
    for (int i = 0; text.size() < 65536; ++i) text += "line " + std::to_string(i) + "\n";
    text.resize(65536);
    const struct {
        const char* name;
        WritePart part;
        int error;
        WriteFailure want;
        const char* words;  // system_message of an Other failure
        off_t bytes_out;    // in the temporary file when the failure came
    } CASES[] = {
        {"disc full while writing", WritePart::Writing, ENOSPC, WriteFailure::DiscFull, "", 32768},
        {"disc full at the flush", WritePart::Syncing, ENOSPC, WriteFailure::DiscFull, "", 65536},
        {"quota spent while writing", WritePart::Writing, EDQUOT, WriteFailure::DiscFull, "", 32768},
        {"quota spent at the flush", WritePart::Syncing, EDQUOT, WriteFailure::DiscFull, "", 65536},
        {"device error while writing", WritePart::Writing, EIO, WriteFailure::Other, "Input/output error", 32768},
        {"device error at the flush", WritePart::Syncing, EIO, WriteFailure::Other, "Input/output error", 65536},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string save = dir.file("save.txt");
        ASSERT_TRUE(write_file_replacing(save, "old contents\n"));
        fail_write_partway_for_test("save.txt", c.error, c.part);
        ASSERT_TRUE(write_file_replacing(dir.file("other.txt"), text)) << "another file's write met the failure";

        set_write_step_hook_for_test(hold_temp_file);
        const WriteResult result = write_file_replacing_checked(save, text);
        set_write_step_hook_for_test(nullptr);
        ASSERT_GE(g_held_temp_fd, 0) << "no temporary file was made";
        struct stat st{};
        ASSERT_EQ(::fstat(g_held_temp_fd, &st), 0);
        ::close(g_held_temp_fd);
        g_held_temp_fd = -1;
        EXPECT_EQ(st.st_size, c.bytes_out) << "the failure did not come where it was asked for";
        EXPECT_EQ(st.st_nlink, 0u) << "the temporary file kept its name";

        EXPECT_EQ(int(result.failure), int(c.want)) << "told as: " << result.system_message;
        EXPECT_EQ(result.system_message, c.words);
        EXPECT_EQ(read_file(save), "old contents\n");
        std::set<std::string> names;
        for (const std::string& name : list_folder(dir.path.string())) names.insert(name);
        EXPECT_EQ(names, (std::set<std::string>{"save.txt", "other.txt"}));

        EXPECT_TRUE(write_file_replacing(save, text));  // the failure is used up
        EXPECT_EQ(read_file(save), text);
    }
}
