// The version check, the transport and the install against a loopback
// update server (with_update_server.sh starts it and makes the release
// folders with orvek-sign).
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include "platform/files.h"
#include "update/http_answer.h"
#include "update/update.h"

namespace fs = std::filesystem;

namespace {
std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

uint16_t port_from(const char* name) { return static_cast<uint16_t>(std::atoi(env_or_empty(name).c_str())); }
uint16_t server_port() { return port_from("ORVEK_UPDATETEST_PORT"); }
// A port the server holds bound without listening: nothing answers there.
uint16_t closed_port() { return port_from("ORVEK_UPDATETEST_CLOSED_PORT"); }
std::string work_folder() { return env_or_empty("ORVEK_UPDATETEST_WORK"); }

PublicKey test_key() {
    PublicKey key{};
    auto text = read_file(env_or_empty("ORVEK_UPDATETEST_KEY"));
    EXPECT_TRUE(text.has_value());
    if (!text) return key;
    auto bytes = parse_hex_exact(text->substr(0, 64), 32);
    EXPECT_TRUE(bytes.has_value());
    if (bytes) std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

UpdateSettings settings_for(const std::string& release, const std::string& game = "") {
    UpdateSettings s;
    s.host = "127.0.0.1";
    s.port = server_port();
    s.prefix = "/" + release + "/orvek/";
    s.executable = game;
    s.public_key = test_key();
    return s;
}

// A copy of the game's folder: the running game, its relay.txt and a save.
std::string make_game_folder(const std::string& name) {
    fs::path folder = fs::path(work_folder()) / "games" / name;
    fs::create_directories(folder);
    std::string game = (folder / "OrvekVorne").string();
    EXPECT_TRUE(write_file_replacing(game, "the running game\n"));
    fs::permissions(game, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_TRUE(write_file_replacing((folder / "relay.txt").string(), "127.0.0.1:47778\n"));
    return game;
}

std::set<std::string> folder_names(const std::string& game) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(game).parent_path())) names.insert(e.path().filename().string());
    return names;
}

UpdateState run_install(const UpdateSettings& settings) {
    UpdateHandle handle = make_update_handle(settings);
    handle->state = UpdateState{UPDATE_DOWNLOADING, {}};
    update_install_thread(handle);
    return poll_update_check(handle);
}

// Polls until the state leaves `phase`, at most `seconds`.
UpdateState wait_while(const UpdateHandle& handle, uint8_t phase, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    UpdateState s = poll_update_check(handle);
    while (s.phase == phase && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        s = poll_update_check(handle);
    }
    return s;
}
}  // namespace

TEST(UpdateServer, CheckComparesTheServerVersion) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    struct Case {
        const char* release;
        uint8_t phase;
        std::string text;
    } cases[] = {
        {"newer", UPDATE_AVAILABLE, "1.2.10"},
        {"plain-newer", UPDATE_AVAILABLE, "1.3"},
        {"spaced", UPDATE_AVAILABLE, "1.2.10"},
        {"controls", UPDATE_AVAILABLE, "1.3.[2J00000000000000000"},  // controls gone, capped at 24
        {"fourpiece", UPDATE_CURRENT, ""},
        {"same", UPDATE_CURRENT, ""},
        {"older", UPDATE_CURRENT, ""},
        {"missing", UPDATE_CURRENT, ""},
        {"noblank", UPDATE_CURRENT, ""},
    };
    for (const auto& c : cases) {
        UpdateHandle handle = make_update_handle(settings_for(c.release));
        update_check_thread(handle);
        UpdateState s = poll_update_check(handle);
        EXPECT_EQ(s.phase, c.phase) << c.release;
        EXPECT_EQ(s.text, c.text) << c.release;
    }
}

TEST(UpdateServer, FetchGivesBodyOrTheTransportSentence) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    struct Case {
        const char* path;
        uint64_t limit;
        bool ok;
        std::string body_or_message;
    } cases[] = {
        {"/newer/orvek/latest.txt", 4096, true, "1.2.10\n"},
        {"/newer/orvek/latest.txt", 7, true, "1.2.10\n"},
        {"/newer/orvek/latest.txt", 6, false, UPDATE_INTERRUPTED_TEXT},
        {"/missing/orvek/latest.txt", 4096, false, UPDATE_MISSING_TEXT},
        {"/noblank/orvek/latest.txt", 4096, false, UPDATE_BAD_ANSWER_TEXT},
        {"/short/orvek/latest.txt", 4096, false, UPDATE_INTERRUPTED_TEXT},
        {"/big/orvek/OrvekVorne", UPDATE_EXECUTABLE_LIMIT, false, UPDATE_INTERRUPTED_TEXT},
        {"/echo", 4096, true, "GET /echo HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: OrvekVorne\r\n\r\n"},
    };
    for (const auto& c : cases) {
        FetchResult r = fetch_update_file_from(settings_for("newer"), c.path, c.limit);
        EXPECT_EQ(r.ok, c.ok) << c.path;
        EXPECT_EQ(r.ok ? r.body : r.message, c.body_or_message) << c.path;
    }
}

TEST(UpdateServer, ExecutableOfExactlyTheLimitArrivesWhole) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    FetchResult r = fetch_update_file_from(settings_for("exact"), "/exact/orvek/OrvekVorne", UPDATE_EXECUTABLE_LIMIT);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.body.size(), UPDATE_EXECUTABLE_LIMIT);
}

TEST(UpdateServer, NoServerOnThePortIsUnreachable) {
    ASSERT_NE(closed_port(), 0) << "run through with_update_server.sh";
    UpdateSettings s = settings_for("newer");
    s.port = closed_port();
    FetchResult r = fetch_update_file_from(s, "/newer/orvek/latest.txt", 4096);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, UPDATE_UNREACHABLE_TEXT);
}

TEST(UpdateServer, RelayHostIsUsedButNeverItsPort) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    std::string game = make_game_folder("relay");  // relay.txt names 127.0.0.1:47778
    UpdateSettings s = settings_for("newer", game);
    s.host.clear();
    FetchResult r = fetch_update_file_from(s, "/newer/orvek/latest.txt", 4096);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.body, "1.2.10\n");
}

TEST(UpdateServer, InstallReplacesTheGameAndRelaunchStartsIt) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    std::string game = make_game_folder("installed");
    const fs::perms before = fs::status(game).permissions();
    UpdateState s = run_install(settings_for("newer", game));
    ASSERT_EQ(s.phase, UPDATE_INSTALLED) << s.text;
    EXPECT_EQ(s.text, "");
    EXPECT_EQ(read_file(game), read_file(work_folder() + "/www/newer/orvek/OrvekVorne"));
    EXPECT_EQ(read_file(game + ".old"), std::optional<std::string>("the running game\n"));
    EXPECT_FALSE(file_exists(game + ".update"));
    EXPECT_EQ(fs::status(game).permissions(), before);  // the old game's bits, execute among them
    EXPECT_NE(before & fs::perms::owner_exec, fs::perms::none);

    std::string marker = (fs::path(game).parent_path() / "relaunched").string();
    ASSERT_TRUE(relaunch_game_from(game));
    // The started copy may take seconds to run on a loaded machine.
    for (int i = 0; i < 6000 && !file_exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(file_exists(marker));
    EXPECT_FALSE(relaunch_game_from(game + ".missing"));
}

// The new executable gets the old one's permission bits: a game only its
// owner may run (0700) stays so, and one that others may run stays runnable
// by them. Before, the update was made executable for everyone (0755).
TEST(UpdateServer, InstallKeepsTheGamesPermissionBits) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    for (const unsigned mode : {0700u, 0750u, 0755u, 0500u, 0711u}) {
        const std::string octal = std::to_string(mode >> 6) + std::to_string(mode >> 3 & 7) + std::to_string(mode & 7);
        SCOPED_TRACE("0" + octal);
        const std::string game = make_game_folder("mode-" + octal);
        fs::permissions(game, fs::perms(mode));
        UpdateState s = run_install(settings_for("newer", game));
        ASSERT_EQ(s.phase, UPDATE_INSTALLED) << s.text;
        EXPECT_EQ(read_file(game), read_file(work_folder() + "/www/newer/orvek/OrvekVorne"));
        EXPECT_EQ(unsigned(fs::status(game).permissions() & fs::perms::mask), mode);
    }
}

unsigned mode_of(const std::string& path) { return unsigned(fs::status(path).permissions() & fs::perms::mask); }

// A link planted at the download's name, leading out of the game's folder to
// someone's file: the download is made afresh beside the game, never through
// the link. The file keeps its bytes and its mode, and the game is the new
// game, a regular file with its own bits, not a link.
TEST(UpdateServer, InstallNeverWritesThroughALinkAtItsDownload) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    const std::string game = make_game_folder("planted-link");
    fs::permissions(game, fs::perms(0750));
    const fs::path elsewhere = fs::path(work_folder()) / "planted-link-target";
    fs::create_directories(elsewhere);
    const std::string theirs = (elsewhere / "bashrc").string();
    ASSERT_TRUE(write_file_replacing(theirs, "someone's own file\n"));
    fs::permissions(theirs, fs::perms(0600));
    fs::create_symlink(theirs, game + ".update");

    UpdateState s = run_install(settings_for("newer", game));
    EXPECT_EQ(s.phase, UPDATE_INSTALLED) << s.text;
    EXPECT_EQ(read_file(theirs), std::optional<std::string>("someone's own file\n"));
    EXPECT_EQ(mode_of(theirs), 0600u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(game))) << "the game became a link";
    EXPECT_EQ(read_file(game), read_file(work_folder() + "/www/newer/orvek/OrvekVorne"));
    EXPECT_EQ(mode_of(game), 0750u);
    EXPECT_FALSE(path_entry_exists(game + ".update"));
}

namespace {
// The game whose renames the refusals below judge.
std::string g_refusing_game;
// A folder that lets the game go to ".old" and refuses it anything else.
bool refuse_update_to_game(const std::string& from, const std::string&) { return from == g_refusing_game + ".update"; }
bool refuse_all_to_game(const std::string&, const std::string& to) { return to == g_refusing_game; }
// As the last, and something takes the game's name meanwhile.
bool refuse_to_game_and_take_it(const std::string& from, const std::string& to) {
    if (to != g_refusing_game) return false;
    if (from == g_refusing_game + ".old") fs::create_directory(to);
    return true;
}
}  // namespace

// An install that can't give the new game the game's name: every way it
// fails leaves no download behind and the previous game runnable under its
// own name with its own permission bits, or says where it is. The old name
// taken by a folder refuses the first rename for real; the others come from a
// seam that refuses the renames a folder would.
TEST(UpdateServer, InstallThatCannotTakeTheGamesNameLeavesNoDownload) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    struct Case {
        const char* name;
        RenameRefusal refuse;  // null: a folder at "<game>.old"
        bool old_kept;         // "<game>.old" holds the previous game
        bool game_back;        // the game's name holds the previous game
    };
    const Case cases[] = {
        {"old name taken by a folder", nullptr, false, true},
        {"the update refused the game's name", refuse_update_to_game, false, true},
        {"the way back refused too", refuse_all_to_game, true, true},
        {"the copy back refused too", refuse_to_game_and_take_it, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string game = make_game_folder(std::string("unrenamed-") + std::to_string(&c - cases));
        fs::permissions(game, fs::perms(0750));
        if (!c.refuse) {
            ASSERT_TRUE(create_folders(game + ".old"));
            ASSERT_TRUE(write_file_replacing(game + ".old/inside", "a folder's file"));
        }
        g_refusing_game = game;
        set_rename_refusal_for_test(c.refuse);
        UpdateState s = run_install(settings_for("newer", game));
        set_rename_refusal_for_test(nullptr);

        EXPECT_EQ(s.phase, UPDATE_FAILED);
        EXPECT_FALSE(path_entry_exists(game + ".update")) << "the download was left behind";
        if (c.game_back) {
            EXPECT_EQ(s.text, update_replace_error_text);
            EXPECT_EQ(read_file(game), std::optional<std::string>("the running game\n"));
            EXPECT_EQ(mode_of(game), 0750u) << "the previous game lost its permission bits";
        } else {
            EXPECT_EQ(s.text, std::string(update_replace_error_text) + " The previous game is at " + game + ".old.");
        }
        if (c.old_kept) {
            EXPECT_EQ(read_file(game + ".old"), std::optional<std::string>("the running game\n"));
            EXPECT_EQ(mode_of(game + ".old"), 0750u);
        } else if (c.refuse) {
            EXPECT_FALSE(path_entry_exists(game + ".old"));
        }
    }
}

TEST(UpdateServer, RefusedInstallsWriteNothing) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    struct Case {
        const char* release;
        std::string message;
        bool zero_key;
    } cases[] = {
        {"badsig", UPDATE_SAFETY_TEXT, false},
        {"othersig", UPDATE_SAFETY_TEXT, false},
        {"older", UPDATE_SAFETY_TEXT, false},
        {"sig127", UPDATE_BAD_SIGNATURE_FILE_TEXT, false},
        {"nonhex", UPDATE_BAD_SIGNATURE_FILE_TEXT, false},
        {"big", UPDATE_INTERRUPTED_TEXT, false},
        {"missing", UPDATE_MISSING_TEXT, false},
        {"newer", UPDATE_BAD_KEY_TEXT, true},
    };
    for (const auto& c : cases) {
        std::string game = make_game_folder(std::string("refused-") + c.release + (c.zero_key ? "-key" : ""));
        auto before = folder_names(game);
        UpdateSettings settings = settings_for(c.release, game);
        if (c.zero_key) settings.public_key = PublicKey{};
        UpdateState s = run_install(settings);
        EXPECT_EQ(s.phase, UPDATE_FAILED) << c.release;
        EXPECT_EQ(s.text, c.message) << c.release;
        EXPECT_EQ(folder_names(game), before) << c.release;
        EXPECT_EQ(read_file(game), std::optional<std::string>("the running game\n")) << c.release;
    }
}

TEST(UpdateServer, ReadOnlyFolderGivesTheSaveError) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    std::string game = make_game_folder("read-only");
    fs::path folder = fs::path(game).parent_path();
    auto before = folder_names(game);
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (write_file_replacing((folder / "probe").string(), "x")) {
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "this user writes into read-only folders (run as root without setpriv)";
    }
    UpdateState s = run_install(settings_for("newer", game));
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(s.phase, UPDATE_FAILED);
    EXPECT_EQ(s.text, update_save_error_text);
    EXPECT_EQ(folder_names(game), before);
    EXPECT_EQ(read_file(game), std::optional<std::string>("the running game\n"));
}

TEST(UpdateServer, ThreadsReportThroughTheSharedState) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    std::string game = make_game_folder("threads");
    UpdateHandle handle = make_update_handle(settings_for("newer", game));
    spawn_update_check(handle);
    UpdateState s = wait_while(handle, UPDATE_UNKNOWN, 90);
    ASSERT_EQ(s.phase, UPDATE_AVAILABLE);
    EXPECT_EQ(s.text, "1.2.10");
    spawn_update_install(handle);
    EXPECT_EQ(poll_update_check(handle).phase, UPDATE_DOWNLOADING);
    // A check finishing during the install leaves the install's state alone.
    update_check_thread(handle);
    s = wait_while(handle, UPDATE_DOWNLOADING, 90);
    EXPECT_EQ(s.phase, UPDATE_INSTALLED) << s.text;
    update_check_thread(handle);
    EXPECT_EQ(poll_update_check(handle).phase, UPDATE_INSTALLED);
    std::string marker = (fs::path(game).parent_path() / "relaunched").string();
    ASSERT_TRUE(relaunch_game(handle));
    // The started copy may take seconds to run on a loaded machine.
    for (int i = 0; i < 6000 && !file_exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(file_exists(marker));
    note_relaunch_failed(handle);
    s = poll_update_check(handle);
    EXPECT_EQ(s.phase, UPDATE_INSTALLED);
    EXPECT_EQ(s.text, UPDATE_RESTART_TEXT);
}

TEST(UpdateServer, RefreshRechecksOnlyAfterNothingOrAFailure) {
    ASSERT_NE(server_port(), 0) << "run through with_update_server.sh";
    struct Case {
        uint8_t before;
        uint8_t after;
    } cases[] = {
        {UPDATE_CURRENT, UPDATE_AVAILABLE},
        {UPDATE_FAILED, UPDATE_AVAILABLE},
        {UPDATE_UNKNOWN, UPDATE_UNKNOWN},
        {UPDATE_DOWNLOADING, UPDATE_DOWNLOADING},
    };
    for (const auto& c : cases) {
        UpdateHandle handle = make_update_handle(settings_for("newer"));
        handle->state = UpdateState{c.before, c.before == UPDATE_FAILED ? "Bad signature file." : ""};
        refresh_update_check(handle);
        // A started check answers within a second on loopback; none leaves the state.
        UpdateState s = wait_while(handle, c.before, c.before == c.after ? 1.0 : 30.0);
        EXPECT_EQ(s.phase, c.after) << int(c.before);
    }
}
