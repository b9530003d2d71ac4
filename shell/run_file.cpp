/*
 * Turns a descent into key=value text and back into a playable world. Reading starts from a new
 * game and lays the stored values over it, clamping those that index arrays or set levels, so a
 * short or edited file still loads as long as its depth reads. The order matters: boons, stats and
 * brews go in before the derived limits are recomputed, and health is capped by those limits last.
 * Continuing a run joins this text with the village's profile, and the pause menu's save writes
 * both along with the lifetime record.
 */
#include "shell/run_file.h"
#include <algorithm>
#include <cmath>
#include "game/boons.h"
#include "game/descent.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/frame.h"
#include "village/village_save.h"
#include "village/kv_text.h"

namespace {

// A float truncated toward zero into 0 .. 4294967295 (NaN as 0).
uint32_t saturating_u32(float v) {
    // Negated so that NaN, which fails every comparison, leaves here too and never reaches the
    // cast.
    if (!(v > 0.0f)) return 0;
    // The literal rounds to 4294967296 as a float, so whatever passes this line is small enough
    // for the cast to be defined.
    if (v >= 4294967295.0f) return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

template <typename Fn>  // Fn(std::string_view item)
void for_each_list_item(std::string_view value, Fn&& fn) {
    // An empty value still yields one empty item, and "1,,2" yields three; the caller's parser
    // decides what to drop.
    while (true) {
        size_t comma = value.find(',');
        fn(trim_space(value.substr(0, comma)));
        if (comma == std::string_view::npos) return;
        value.remove_prefix(comma + 1);
    }
}

// The same test parse_run_save makes first, so a text accepted under this rule also parses into a
// world.
bool has_run_depth(std::string_view text) { return read_run_kv_u32(text, "depth").has_value(); }

}  // namespace

const SaveFileRule RUN_FILE{"run.txt", nullptr, true, has_run_depth};

std::optional<std::string_view> read_run_kv_value(std::string_view text, std::string_view key) {
    return find_kv_value(text, key);
}

std::optional<uint32_t> read_run_kv_u32(std::string_view text, std::string_view key) {
    std::optional<std::string_view> value = read_run_kv_value(text, key);
    if (!value) return std::nullopt;
    return parse_u32(*value);
}

std::optional<uint8_t> parse_list_u8(std::string_view item) { return parse_u8(item); }

std::optional<float> parse_list_f32(std::string_view item) {
    std::optional<float> v = parse_f32(item);
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::vector<uint8_t> read_run_kv_u8_list(std::string_view text, std::string_view key) {
    std::vector<uint8_t> out;
    std::optional<std::string_view> value = read_run_kv_value(text, key);
    if (!value) return out;
    // Later items close up over a skipped one: "3,x,5" gives 3 and 5, with 5 at index 1.
    for_each_list_item(*value, [&](std::string_view item) {
        if (std::optional<uint8_t> v = parse_list_u8(item)) out.push_back(*v);
    });
    return out;
}

std::vector<float> parse_f32_list(std::string_view text) {
    std::vector<float> out;
    for_each_list_item(text, [&](std::string_view item) {
        if (std::optional<float> v = parse_list_f32(item)) out.push_back(*v);
    });
    return out;
}

std::string join_u8_list(std::span<const uint8_t> bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(bytes[i]);
    }
    return out;
}

std::string format_run_save(const WorldState& world) {
    const PlayerState& p = world.player;
    // Stored by position: this order must match stat_fields in parse_run_save, or old files load
    // levels into the wrong stats.
    const uint8_t stats[5] = {p.vigor, p.strength, p.endurance, p.attunement, p.vessel};
    std::string out;
    auto line = [&out](const char* key, const std::string& value) {
        out += key;
        out += '=';
        out += value;
        out += '\n';
    };
    line("depth", std::to_string(world.depth));
    line("souls", std::to_string(p.souls));
    line("bulbs", std::to_string(p.bulbs));
    // The fraction is dropped, so 0.5 health is written as 0; reading raises it back to 1.
    line("hp", std::to_string(saturating_u32(p.health)));
    line("flasks", std::to_string(p.flasks));
    line("weapon", std::to_string(p.weapon));
    line("bombs", std::to_string(p.bombs));
    line("elixirs", std::to_string(p.elixirs));
    line("kills", std::to_string(world.kills));
    line("time", std::to_string(saturating_u32(world.run_time)));
    line("won", world.won ? "1" : "0");
    line("boons", join_u8_list(std::span<const uint8_t>(p.boons.data(), BOON_KINDS)));
    line("stats", join_u8_list(stats));
    line("owned", join_u8_list(p.owned));
    return out;
}

std::unique_ptr<WorldState> parse_run_save(std::string_view text, uint64_t seed) {
    std::optional<uint32_t> depth = read_run_kv_u32(text, "depth");
    if (!depth) return nullptr;
    auto world = std::make_unique<WorldState>(new_game_state(seed));
    PlayerState& p = world->player;

    std::vector<uint8_t> boons = read_run_kv_u8_list(text, "boons");
    // A list shorter than BOON_KINDS leaves the remaining boons as the new game set them, and
    // extra items are ignored. A stored 12 comes back as 9.
    for (size_t k = 0; k < boons.size() && k < BOON_KINDS; ++k) p.boons[k] = std::min(boons[k], MAX_SAVED_BOON_STACKS);
    std::vector<uint8_t> stats = read_run_kv_u8_list(text, "stats");
    uint8_t* stat_fields[5] = {&p.vigor, &p.strength, &p.endurance, &p.attunement, &p.vessel};
    for (size_t k = 0; k < stats.size() && k < 5; ++k) *stat_fields[k] = std::min(stats[k], MAX_SAVED_STAT_LEVEL);
    std::vector<uint8_t> owned = read_run_kv_u8_list(text, "owned");
    // Without a readable list the new game's weapons stay. With one, slot 0 is owned whatever the
    // list says, because the weapon choice below falls back to it.
    if (!owned.empty()) {
        p.owned[0] = 1;
        for (size_t k = 1; k < owned.size() && k < p.owned.size(); ++k) p.owned[k] = owned[k] != 0 ? 1 : 0;
    }
    recompute_player_stats(p);

    p.souls = read_run_kv_u32(text, "souls").value_or(0);
    p.bulbs = read_run_kv_u32(text, "bulbs").value_or(0);
    p.bombs = read_run_kv_u32(text, "bombs").value_or(0);
    p.elixirs = read_run_kv_u32(text, "elixirs").value_or(0);
    world->kills = read_run_kv_u32(text, "kills").value_or(0);
    // Clamped before it is used as an index: a stored 7 becomes 4, and is wielded only if weapon 4
    // is owned.
    uint32_t weapon = std::min<uint32_t>(read_run_kv_u32(text, "weapon").value_or(0), 4);
    p.weapon = p.owned[weapon] ? uint8_t(weapon) : 0;
    world->run_time = float(read_run_kv_u32(text, "time").value_or(0));
    world->won = read_run_kv_u32(text, "won").value_or(0) != 0 ? 1 : 0;

    // One short of the target, since enter_next_depth moves down by one: 5 is set as 4, and 2000
    // is capped to 999 and set as 998. Zero is kept apart because subtracting from it would wrap.
    world->depth = *depth == 0 ? 0 : std::min(*depth, MAX_SAVED_DEPTH) - 1;
    enter_next_depth(*world);

    // At least 1, so a stored 0 does not bring back a player without health, and at most the
    // recomputed maximum.
    uint32_t hp = read_run_kv_u32(text, "hp").value_or(100);
    p.health = std::min(p.max_health, float(std::max<uint32_t>(1, hp)));
    p.health_shown = p.health;
    p.flasks = std::min(read_run_kv_u32(text, "flasks").value_or(3), p.max_flasks);
    return world;
}

std::string build_run_path() { return build_save_file_path("run.txt"); }

bool save_run(const WorldState& world) { return write_save_file(build_run_path(), format_run_save(world)); }

void delete_run_file() { remove_file(build_run_path()); }

bool can_continue_run(SaveNotices& notices) { return read_save_file(RUN_FILE, &notices).has_value(); }

std::unique_ptr<WorldState> load_continued_run(uint64_t seed, SaveNotices& notices) {
    std::optional<std::string> text = read_save_file(RUN_FILE, &notices);
    if (!text) return nullptr;
    std::unique_ptr<WorldState> world = parse_run_save(*text, seed);
    if (!world) return nullptr;
    std::optional<std::string> profile = read_save_file(PROFILE_FILE, &notices);
    // The run is still playable without a profile; it goes on with the first profile's village and
    // no brews read.
    if (!profile) {
        give_first_profile(*world);
        return world;
    }
    load_village(*world, *profile, false);
    // The brews drunk before setting out last the whole expedition.
    PlayerState& p = world->player;
    // Only the low four bits are kept, so a stored 31 gives 15. This must come before the
    // recompute, which works the brews into the player's limits.
    p.brew = static_cast<uint8_t>(read_kv_u32(*profile, "brew") & 15);
    recompute_player_stats(p);
    // The saved health was measured against the brewed maximum: read it
    // again rather than keep the brewless cap plus the brew's gain.
    p.health = std::min(p.max_health, float(std::max<uint32_t>(1, read_run_kv_u32(*text, "hp").value_or(100))));
    p.health_shown = p.health;
    return world;
}

bool save_from_pause(WorldState& world, LifetimeRecord& lifetime, bool raise_best) {
    // The depth check keeps the subtraction from wrapping in the village at depth 0; saving at
    // depth 5 can raise the best to 4.
    if (raise_best && world.depth > 0) lifetime.best_depth = std::max(lifetime.best_depth, world.depth - 1);
    // Banked once: the run's count starts again from 0, so a later death or
    // victory adds only the kills made after this save.
    lifetime.kills = uint32_t(std::min<uint64_t>(uint64_t(lifetime.kills) + world.kills, UINT32_MAX));
    world.kills = 0;
    bool saved = true;
    if (world.in_village) {
        delete_run_file();
    } else {
        saved = save_run(world);
    }
    saved = save_profile(world) && saved;  // each file tried, whatever the one before did
    return save_lifetime_record(lifetime) && saved;
}
