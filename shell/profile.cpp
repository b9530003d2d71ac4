// profile.txt: the village save block, read when the player enters the
// village from the title and written whenever the village changes hands.
#include <cstdio>
#include <ctime>
#include "platform/files.h"
#include "platform/text.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "village/village_layout.h"
#include "village/village_save.h"
#include "village/village_tables.h"

namespace {

// A profile that exists but can't be read is never written over: it moves
// aside under a name of its own, and the player hears about it.
void keep_unreadable_profile(LoopState& loop, const std::string& path) {
    std::string backup;
    for (int n = 0; n < 1000; ++n) {
        backup = path + ".unreadable" + (n ? "." + std::to_string(n) : std::string());
        if (!file_exists(backup)) break;
    }
    if (rename_file(path, backup)) {
        push_toast(loop.toasts, "Your profile could not be read. It was kept aside as " +
                                    std::string(backup.substr(backup.find_last_of("/\\") + 1)) + ".",
                   5.0f, TOAST_WARNING);
    } else {
        push_toast(loop.toasts, "Your profile could not be read. It is left as it was.", 5.0f, TOAST_WARNING);
    }
}

// Brings the player home to the village start (the homecoming greeting and its
// rules come with the village's homecoming).
void place_in_village(WorldState& world) {
    world.depth = 0;
    world.in_village = 1;
    layout_village(world);
    place_player_at_start(world);
}

}  // namespace

bool save_profile(const WorldState& world) { return write_save_file(build_profile_path(), format_village(world)); }

std::unique_ptr<WorldState> load_profile(LoopState& loop, uint64_t seed) {
    auto world = std::make_unique<WorldState>(new_game_state(seed));
    std::string path = build_profile_path();
    std::optional<std::string> text = read_file(path);
    bool readable = text && is_valid_utf8(*text);
    if (!readable && file_exists(path)) keep_unreadable_profile(loop, path);
    bool can_write = readable || !file_exists(path);

    if (readable) {
        load_village(*world, *text, true);
    } else {
        // A first profile: weapon slot 1 is owned, and two loaves to start.
        world->player.owned[1] = 1;
        world->village.inv[ITEM_BREAD] += 2;
    }
    place_in_village(*world);
    if (can_write) save_profile(*world);
    return world;
}
