/*
 * Runs the spell check and writes its outcome as one line; the exit status tells only whether that
 * write succeeded.
 */
#include "shell/self_test_systems.h"

#include <cstdio>

#include "game/spells.h"
#include "platform/files.h"

int run_systems_self_test(const std::string& shot_path) {
    bool ok = run_spell_selftest();
    if (write_file_replacing(shot_path, std::string("reliquary_and_spells_ok=") + (ok ? "true" : "false") + "\n"))
        return 0;
    std::fprintf(stderr, "systems: could not write the result to \"%s\"\n", shot_path.c_str());
    return 1;
}
