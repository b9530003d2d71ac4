// Fuzz entry for the run file's reader: the input is run.txt as a player may
// have edited it. What "Continue descent" builds from it must hold values in
// their ranges, and the run written back by the game's writer must read back
// to the same file (a file saved is the file loaded).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include "game/boons.h"
#include "game/world.h"
#include "shell/run_file.h"
#include "platform/files.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr uint64_t SEED = 11;  // one seed: the reader, not the generator, is under test

void check_run(const WorldState& w) {
    const PlayerState& p = w.player;
    check(w.depth >= 1 && w.depth <= MAX_SAVED_DEPTH);
    for (uint8_t stacks : p.boons) check(stacks <= MAX_SAVED_BOON_STACKS);
    for (uint8_t level : {p.vigor, p.strength, p.endurance, p.attunement, p.vessel})
        check(level <= MAX_SAVED_STAT_LEVEL);
    check(p.weapon < p.owned.size() && p.owned[p.weapon] && p.owned[0]);
    for (uint8_t o : p.owned) check(o <= 1);
    check(std::isfinite(p.health) && p.health >= 1.0f && p.health <= p.max_health);
    check(p.flasks <= p.max_flasks);
    check(std::isfinite(w.run_time) && w.run_time >= 0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > SAVE_FILE_READ_LIMIT) return 0;  // the game reads no more than this
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<WorldState> world = parse_run_save(text, SEED);
    // The title offers "Continue descent" only for a file its rule accepts:
    // every such file must load.
    check(!is_usable_save_text(text, RUN_FILE) || world != nullptr);
    if (!world) {
        check(!read_run_kv_u32(text, "depth"));
        return 0;
    }
    check_run(*world);
    const std::string written = format_run_save(*world);
    check(is_usable_save_text(written, RUN_FILE));
    std::unique_ptr<WorldState> back = parse_run_save(written, SEED);
    check(back != nullptr);
    check_run(*back);
    check(format_run_save(*back) == written);
    return 0;
}
