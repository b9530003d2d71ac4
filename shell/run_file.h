// run.txt: the descent in progress, so that the title can offer "Continue
// descent" after the game was closed. Only the player's run values and the
// depth are kept; continuing builds that depth again from a fresh seed.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "game/world.h"
#include "shell/save_files.h"

// Deepest depth a run file can bring back.
inline constexpr uint32_t MAX_SAVED_DEPTH = 999;
// Caps of the stored lists when read back.
inline constexpr uint8_t MAX_SAVED_BOON_STACKS = 9;
inline constexpr uint8_t MAX_SAVED_STAT_LEVEL = 12;

// The value of the first "key=value" line whose key is `key` (key and value
// trimmed; lines end at LF, a CR before it dropped; lines without "=" skipped).
std::optional<std::string_view> read_run_kv_value(std::string_view text, std::string_view key);
// Decimal with an optional "+"; anything else, or overflow, gives none.
std::optional<uint32_t> read_run_kv_u32(std::string_view text, std::string_view key);
// The value split at ","; items that do not read are skipped (they take no place).
std::vector<uint8_t> read_run_kv_u8_list(std::string_view text, std::string_view key);
std::optional<uint8_t> parse_list_u8(std::string_view item);
std::optional<float> parse_list_f32(std::string_view item);
// The float items of a ","-separated list, bad items skipped (the harness's durations).
std::vector<float> parse_f32_list(std::string_view text);
std::string join_u8_list(std::span<const uint8_t> bytes);

// The fourteen lines of run.txt, in their fixed order.
std::string format_run_save(const WorldState& world);
// A world at the saved depth, built from `seed`; none when the text holds no valid depth.
std::unique_ptr<WorldState> parse_run_save(std::string_view text, uint64_t seed);

// run.txt is judged as every save file is (see save_files.h), and can be
// used only with a valid depth: a run without one can't be continued.
extern const SaveFileRule RUN_FILE;

std::string build_run_path();  // run.txt in the save folder
// Writes run.txt whole or not at all (the old file stays on failure).
bool save_run(const WorldState& world);
// Removes run.txt; a missing file is no error.
void delete_run_file();

// Whether the title may offer "Continue descent": run.txt is there and can
// be continued. One that exists but can't is kept aside and named in
// `notices`, so that it neither comes back nor is written over.
bool can_continue_run(SaveNotices& notices);

// "Continue descent": run.txt read back, then the village from profile.txt
// (without its souls, bulbs and weapon) and the expedition's brews from the
// profile's brew bits. None when there is no usable run. Either file that
// exists but can't be used is kept aside and named in `notices`; without a
// usable profile the village is a first profile's, as the title's way in
// gives it, and the next save writes that beside the kept copy.
std::unique_ptr<WorldState> load_continued_run(uint64_t seed, SaveNotices& notices);

// What the pause menu's save buttons do. In a depth: run.txt and profile.txt
// are written; in Dadaziriv: profile.txt is written and a stale run.txt
// removed (a village has no run to continue). Either way the run's kills are
// banked into the lifetime record once (the run's count goes to 0 before
// run.txt is written), the best depth raised to depth − 1 when `raise_best`,
// and save.txt written. True when every file was written; a failure leaves
// its notice (take_unsaved_notices). A second call after a failure writes
// the same files again without banking the kills twice.
bool save_from_pause(WorldState& world, LifetimeRecord& lifetime, bool raise_best);
