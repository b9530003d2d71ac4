// profile.txt: the village save block, read when the player enters the
// village from the title and written whenever the village changes hands.
#include "platform/files.h"
#include "platform/text.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "shell/loop_state.h"
#include "shell/run_file.h"
#include "shell/save_files.h"
#include "village/village_home.h"
#include "village/village_save.h"
#include "village/village_tables.h"

namespace {

// Brings the player home to the village start. The profile was written in the
// village, so this is a homecoming from within it: no greeting, and the brews
// the profile holds stay for the next expedition.
void place_in_village(WorldState& world) {
    world.depth = 0;
    world.in_village = 1;
    return_home(world, true);
}

}  // namespace

void give_first_profile(WorldState& world) {
    world.player.owned[1] = 1;
    world.village.inv[ITEM_BREAD] += 2;
    world.village.inv_at_departure = world.village.inv;  // what a fall in the deep comes home to
}

void show_save_notices(LoopState& loop, SaveNotices& notices) {
    for (std::string& notice : notices) push_toast(loop.toasts, std::move(notice), 5.0f, TOAST_WARNING);
    notices.clear();
}

void show_unsaved_notices(LoopState& loop) {
    std::vector<NoticeFolder> folders;
    SaveNotices notices = take_unsaved_notices(&folders);
    for (size_t i = 0; i < notices.size(); ++i) {
        Toast& toast = push_toast(loop.toasts, std::move(notices[i]), 5.0f, TOAST_WARNING);
        toast.folder_at = folders[i].at;
        toast.folder_size = folders[i].size;
    }
}

bool save_profile(const WorldState& world) { return write_save_file(build_profile_path(), format_village(world)); }

void write_entry_saves(LoopState& loop) {
    if (loop.world) {
        if (loop.profile_save_due) save_profile(*loop.world);  // a failed write is told in a toast, as everywhere
        if (loop.run_save_due) save_run(*loop.world);
        // A change of the settings that could not be written then is written with them.
        if (loop.profile_save_due || loop.run_save_due) save_unsaved_settings(loop);
    }
    loop.profile_save_due = loop.run_save_due = false;
}

std::unique_ptr<WorldState> load_profile(LoopState& loop, uint64_t seed) {
    auto world = std::make_unique<WorldState>(new_game_state(seed));
    // A profile that exists but can't be used is never written over: it moves
    // aside under a name of its own, and the player hears about it.
    SaveNotices notices;
    std::optional<std::string> text = read_save_file(PROFILE_FILE, &notices);
    show_save_notices(loop, notices);

    if (text) {
        load_village(*world, *text, true);
    } else {
        give_first_profile(*world);
    }
    place_in_village(*world);
    // Only over a usable profile or none: one that could not be moved aside
    // stays. Written with the frame's end, or after it when the frame shows
    // the village's loading picture (write_entry_saves).
    if (text || !path_entry_exists(build_profile_path())) loop.profile_save_due = true;
    return world;
}
