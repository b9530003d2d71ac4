// The folder rules of the source tree, checked on every file of every source
// folder: a folder includes only the folders below it, and only platform/
// talks to SDL, OpenGL, the operating system, the environment and the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Which folders each source folder may include besides itself. Adding a
// folder to the tree means adding its row here.
struct FolderRule {
    std::string_view folder;
    std::vector<std::string_view> may_include;
};

const std::vector<FolderRule> RULES = {
    // The bottom: the operating system, SDL, OpenGL; and the painted images
    // and composed songs (the songs' composer, a build-time program, plays the
    // game's own instrument voices).
    {"platform", {}},
    {"assets", {"audio"}},
    // The simulation.
    {"game", {"platform"}},
    {"village", {"platform", "game"}},
    // Geometry, models and the renderer.
    {"mesh", {"platform", "game", "village"}},
    {"models", {"platform", "game", "village", "mesh"}},
    {"render", {"platform", "assets", "game", "village", "mesh", "models"}},
    // Services: never the shell, the renderer or each other, except voice
    // over the party session and the update check over the server address.
    {"audio", {"platform", "game", "village"}},
    {"net", {"platform", "game", "village"}},
    {"voice", {"platform", "game", "village", "net"}},
    {"update", {"platform", "game", "village", "net"}},
    {"presence", {"platform", "game", "village"}},
    // The top.
    {"shell", {"platform", "assets", "game", "village", "mesh", "models", "render", "audio", "net", "voice",
               "update", "presence"}},
};

// Top-level folders that hold no game code.
const std::set<std::string> NOT_SOURCE = {"tests", "cmake", "scripts", "docs", ".git", ".ci"};

// Headers that only platform/ may include: a prefix of the name in <...>.
const std::vector<std::string_view> PLATFORM_ONLY_HEADERS = {
    "SDL", "GL/", "GLES", "epoxy/", "sys/socket.h", "sys/un.h", "sys/wait.h", "sys/select.h", "netinet/",
    "arpa/", "netdb.h", "ifaddrs.h", "poll.h", "unistd.h", "fcntl.h", "spawn.h", "pthread.h", "dlfcn.h",
    "windows.h", "winsock2.h", "ws2tcpip.h", "iphlpapi.h",
};

// Calls that only platform/ may make: the environment and the clocks.
const std::vector<std::string_view> PLATFORM_ONLY_CALLS = {
    "getenv(", "system_clock", "steady_clock", "high_resolution_clock", "time(nullptr)", "time(NULL)",
    "clock_gettime(", "gettimeofday(",
};

const FolderRule* rule_of(std::string_view folder) {
    for (const FolderRule& r : RULES)
        if (r.folder == folder) return &r;
    return nullptr;
}

// The folder named by a quoted include ("game/world.h" -> game), if any.
std::optional<std::string> quoted_include_folder(std::string_view line) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string_view::npos || line.substr(p, 8) != "#include") return std::nullopt;
    size_t q = line.find('"', p);
    if (q == std::string_view::npos) return std::nullopt;
    size_t slash = line.find('/', q + 1);
    size_t end = line.find('"', q + 1);
    if (slash == std::string_view::npos || end == std::string_view::npos || slash > end) return std::nullopt;
    return std::string(line.substr(q + 1, slash - q - 1));
}

// The name inside <...> of a system include, if the line is one.
std::optional<std::string> system_include(std::string_view line) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string_view::npos || line.substr(p, 8) != "#include") return std::nullopt;
    size_t a = line.find('<', p), b = line.find('>', p);
    if (a == std::string_view::npos || b == std::string_view::npos || b < a) return std::nullopt;
    return std::string(line.substr(a + 1, b - a - 1));
}

bool platform_only_header(std::string_view name) {
    return std::any_of(PLATFORM_ONLY_HEADERS.begin(), PLATFORM_ONLY_HEADERS.end(),
                       [&](std::string_view h) { return name.substr(0, h.size()) == h; });
}

// The code of a line without its // comment.
std::string_view code_of(std::string_view line) {
    size_t c = line.find("//");
    return c == std::string_view::npos ? line : line.substr(0, c);
}

std::optional<std::string_view> platform_only_call(std::string_view line) {
    std::string_view code = code_of(line);
    for (std::string_view call : PLATFORM_ONLY_CALLS)
        if (code.find(call) != std::string_view::npos) return call;
    return std::nullopt;
}

// Every fault of one file of `folder`, one line each.
std::vector<std::string> check_file(const std::string& folder, const std::string& path,
                                    const std::vector<std::string>& lines) {
    std::vector<std::string> faults;
    const FolderRule* rule = rule_of(folder);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = path + ":" + std::to_string(i + 1) + ": ";
        if (auto to = quoted_include_folder(line); to && *to != folder && rule_of(*to)) {
            bool allowed = rule && std::find(rule->may_include.begin(), rule->may_include.end(), *to) !=
                                       rule->may_include.end();
            if (!allowed) faults.push_back(where + folder + "/ includes " + *to + "/");
        }
        if (folder == "platform") continue;
        if (auto name = system_include(line); name && platform_only_header(*name))
            faults.push_back(where + "<" + *name + "> belongs in platform/");
        if (auto call = platform_only_call(line)) faults.push_back(where + std::string(*call) + " goes through platform/");
    }
    return faults;
}

bool is_source(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c";
}

std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(FolderRules, EachRuleNamesOnlyKnownFoldersAndShellIsTheOnlyOneAboveRender) {
    for (const FolderRule& r : RULES) {
        for (std::string_view to : r.may_include) {
            EXPECT_NE(rule_of(to), nullptr) << r.folder << " may include unknown folder " << to;
            EXPECT_NE(to, "shell") << r.folder;
        }
    }
}

// The checker itself, on small made-up files: each case names the folder,
// the file's text and how many faults it must find.
TEST(FolderRules, CheckerFindsWhatItShould) {
    struct Case {
        const char* folder;
        const char* text;
        size_t faults;
    };
    const Case cases[] = {
        {"game", "#include \"game/world.h\"\n#include \"platform/files.h\"\n#include <vector>", 0},
        {"game", "#include \"shell/key_binding.h\"", 1},
        {"game", "  #include \"village/village_tables.h\"", 1},
        {"village", "#include \"game/world.h\"", 0},
        {"mesh", "#include \"render/render_frame.h\"", 1},
        {"net", "#include \"audio/audio.h\"", 1},
        {"voice", "#include \"net/net_session.h\"", 0},
        {"audio", "#include \"shell/loop_state.h\"", 1},
        {"shell", "#include \"render/render_frame.h\"\n#include \"voice/voice_casting.h\"", 0},
        {"render", "#include <SDL2/SDL.h>", 1},
        {"shell", "#include <epoxy/gl.h>\n#include <sys/socket.h>\n#include <unistd.h>", 3},
        {"platform", "#include <SDL.h>\n#include <unistd.h>\nconst char* v = std::getenv(\"HOME\");", 0},
        {"game", "auto t = std::chrono::system_clock::now();", 1},
        {"shell", "const char* v = std::getenv(\"X\");", 1},
        {"shell", "// read through getenv( in platform/env.h", 0},
        {"game", "#include \"game/not/deep.h\"\n#include \"nofolder.h\"", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faults = check_file(c.folder, "x.cpp", split_lines(c.text));
        EXPECT_EQ(faults.size(), c.faults) << c.folder << ": " << c.text;
    }
}

TEST(FolderRules, EverySourceFolderKeepsItsRules) {
    const fs::path root = ORVEK_SOURCE_DIR;
    std::vector<std::string> faults;
    size_t files = 0;
    for (const fs::directory_entry& dir : fs::directory_iterator(root)) {
        if (!dir.is_directory()) continue;
        const std::string folder = dir.path().filename().string();
        if (NOT_SOURCE.count(folder) || folder.rfind("build", 0) == 0) continue;
        std::vector<fs::path> sources;
        for (const fs::directory_entry& f : fs::recursive_directory_iterator(dir.path()))
            if (f.is_regular_file() && is_source(f.path())) sources.push_back(f.path());
        if (sources.empty()) continue;
        if (!rule_of(folder)) {
            faults.push_back(folder + "/ holds code but has no row in the folder rules");
            continue;
        }
        for (const fs::path& p : sources) {
            ++files;
            std::vector<std::string> found = check_file(folder, fs::relative(p, root).string(), read_lines(p));
            faults.insert(faults.end(), found.begin(), found.end());
        }
    }
    EXPECT_GT(files, 50u) << "the source tree was not found at " << root;
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace
