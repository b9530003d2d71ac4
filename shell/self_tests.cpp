// The headless self-tests: run in the first poll instead of the game, write
// their result to ORVEK_OUT and end the program.
#include <cstdio>
#include "audio/music_dump.h"
#include "game/guard_selftest.h"
#include "game/summits.h"
#include "game/trails.h"
#include "platform/files.h"
#include "shell/frame.h"

namespace {
const char* const SELF_TESTS[] = {"voice", "guard", "trails", "vlogic", "summits", "systems", "saveload", "dumpaudio"};
}

bool is_headless_self_test(const std::string& name) {
    for (const char* t : SELF_TESTS)
        if (name == t) return true;
    return false;
}

int run_self_test(const std::string& name, const std::string& shot_path) {
    if (name == "guard") {
        bool ok = run_guard_selftest();
        if (write_file_replacing(shot_path, std::string("guard_and_motion_ok=") + (ok ? "true" : "false") + "\n"))
            return 0;
        std::fprintf(stderr, "guard: could not write the result to \"%s\"\n", shot_path.c_str());
        return 1;
    }
    if (name == "trails") {
        bool ok = all_seeds_connected(1, 64);
        if (write_file_replacing(shot_path, std::string("trails_connected=") + (ok ? "true" : "false") + "\n"))
            return 0;
        std::fprintf(stderr, "trails: could not write the result to \"%s\"\n", shot_path.c_str());
        return 1;
    }
    if (name == "summits") {
        // An unwritable result is reported: the lines are the only record of the check.
        if (write_file_replacing(shot_path, run_summits_selftest())) return 0;
        std::fprintf(stderr, "summits: could not write the result to \"%s\"\n", shot_path.c_str());
        return 1;
    }
    if (name == "dumpaudio") {
        // The output path is the folder. It is made when missing, and every
        // file that can't be written is named, so that a dump that wrote
        // nothing never looks like a success.
        if (!create_folders(shot_path)) {
            std::fprintf(stderr, "dumpaudio: cannot create the folder %s\n", shot_path.c_str());
            return 1;
        }
        std::vector<std::string> failed = dump_all_music(shot_path);
        for (const std::string& path : failed) std::fprintf(stderr, "dumpaudio: could not write %s\n", path.c_str());
        return failed.empty() ? 0 : 1;
    }
    std::fprintf(stderr, "self-test \"%s\" is not in this build\n", name.c_str());
    return 2;
}
