#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include "platform/files.h"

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
    std::string file(const char* name) const { return (path / name).string(); }
};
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
    EXPECT_EQ(replace_extension("/a/orvek.exe", "old"), "/a/orvek.old");
    EXPECT_EQ(replace_extension("/a/orvek", "update"), "/a/orvek.update");
    EXPECT_EQ(replace_extension("/a.b/orvek", "old"), "/a.b/orvek.old");
}
