// The headless self-tests: run in the first poll instead of the game, write
// their result to ORVEK_OUT and end the program.
#include <cstdio>
#include "audio/music_dump.h"
#include "game/guard_selftest.h"
#include "game/summits.h"
#include "game/trails.h"
#include "platform/files.h"
#include "game/boons.h"
#include "game/descent.h"
#include "shell/frame.h"
#include "shell/self_test_systems.h"
#include "voice/voice_self_test.h"
#include "shell/run_file.h"
#include "village/village_selftest.h"

namespace {
const char* const SELF_TESTS[] = {"voice", "guard", "trails", "vlogic", "summits", "systems", "saveload", "dumpaudio"};
}

std::string run_saveload_selftest() {
    WorldState world = new_game_state(7);
    world.depth = 4;
    enter_next_depth(world);
    PlayerState& p = world.player;
    p.boons[3] = 2;
    p.vigor = 4;
    p.owned[2] = 1;
    p.weapon = 2;
    p.souls = 321;
    p.bulbs = 17;
    recompute_player_stats(p);
    p.health = 77.0f;

    std::string text = format_run_save(world);
    std::unique_ptr<WorldState> back = parse_run_save(text, 9);
    bool ok = back && back->depth == 5 && back->player.boons[3] == 2 && back->player.vigor == 4 &&
              back->player.owned[2] == 1 && back->player.weapon == 2 && back->player.souls == 321 &&
              back->player.bulbs == 17 && back->player.health == 77.0f &&
              back->player.max_health == p.max_health;
    return std::string("roundtrip_ok=") + (ok ? "true" : "false") + "\n" + text;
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
    if (name == "systems") return run_systems_self_test(shot_path);
    if (name == "voice") {
        // The speech child's start-up: its status, or "Ready" once it listens.
        if (write_file_replacing(shot_path, run_voice_self_test())) return 0;
        std::fprintf(stderr, "voice: could not write the result to \"%s\"\n", shot_path.c_str());
        return 1;
    }
    if (name == "vlogic") {
        if (write_file_replacing(shot_path, run_village_selftest())) return 0;
        std::fprintf(stderr, "vlogic: could not write the result to \"%s\"\n", shot_path.c_str());
        return 1;
    }
    if (name == "saveload") {
        std::string text = run_saveload_selftest();
        if (write_file_replacing(shot_path, text)) return 0;
        std::fprintf(stderr, "saveload: could not write the result to \"%s\"\n", shot_path.c_str());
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
