// Fuzz entry for the readers of the save folder's files. Byte 0 picks the
// file (modulo 5): settings.txt, save.txt, mp_name.txt, mp_muted.txt or
// profile.txt (its village block); the rest is the file's bytes. Every input
// is also judged by each file's usability rule, as start-up judges it.
// Each reader must give values in their ranges, and what it read, written
// back by the game's own writer, must read back the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include "game/world.h"
#include "platform/text.h"
#include "shell/save_files.h"
#include "shell/settings.h"
#include "village/village_save.h"
#include "game/village_state.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool is_level(float v) { return v >= 0.0f && v <= 1.0f; }

void fuzz_settings(std::string_view text) {
    const Settings s = parse_settings(text);
    check(s.render_quality < RENDER_QUALITY_COUNT && s.shader_style <= 4 && s.song <= 24 && s.voice_chat <= 3);
    for (float v : {s.master, s.music, s.sfx, s.voice_vol, s.mic_sens, s.sens, s.fov}) check(is_level(v));
    const std::string written = format_settings(s);
    check(is_usable_save_text(written, SETTINGS_FILE));
    check(format_settings(parse_settings(written)) == written);
}

void fuzz_lifetime(std::string_view text) {
    const LifetimeRecord r = parse_lifetime_record(text);
    check(is_level(r.volume));
    const std::string written = format_lifetime_record(r);
    check(is_usable_save_text(written, LIFETIME_FILE));
    const LifetimeRecord back = parse_lifetime_record(written);
    check(back.best_depth == r.best_depth && back.victories == r.victories && back.kills == r.kills);
    check(format_lifetime_record(back) == written);
}

void fuzz_party_name(std::string_view text) {
    const std::string name = clean_party_name(text);
    check(name.size() <= MAX_PARTY_NAME);
    for (char c : name)
        check((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    check(clean_party_name(name) == name);
}

void fuzz_muted(std::string_view text) {
    const std::set<std::string> names = parse_muted_names(text);
    check(names.size() <= MAX_MUTED_NAMES);
    for (const std::string& n : names) check(!n.empty() && is_valid_utf8(n) && n.find('\n') == std::string::npos);
    const std::string written = format_muted_names(names);
    // Start-up parses only a file its rule accepts (no NUL bytes, for one).
    if (is_usable_save_text(text, MUTED_NAMES_FILE)) check(is_usable_save_text(written, MUTED_NAMES_FILE));
    check(parse_muted_names(written) == names);
}

// A world as the game has it when it enters the village. A whole world is
// large, so the fuzzer keeps one and puts back what the block carries.
WorldState& home_world() {
    static const WorldState fresh = [] {
        WorldState w = new_game_state(7);
        w.in_village = 1;
        return w;
    }();
    static WorldState world = fresh;
    world.village = fresh.village;
    world.player.souls = fresh.player.souls;
    world.player.bulbs = fresh.player.bulbs;
    world.player.weapon = fresh.player.weapon;
    world.player.owned = fresh.player.owned;
    world.player.forge = fresh.player.forge;
    world.player.imbue = fresh.player.imbue;
    world.player.brew = fresh.player.brew;
    return world;
}

void fuzz_profile(std::string_view text, bool full) {
    WorldState& world = home_world();
    load_village(world, text, full);
    check(world.player.weapon < world.player.owned.size() && world.player.brew < 16);
    check(world.village.felled.size() <= FELLED_MAX);
    const std::string written = format_village(world);
    check(is_usable_save_text(written, PROFILE_FILE));
    WorldState& back = home_world();
    load_village(back, written, true);
    check(format_village(back) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const SaveFileRule* rule : {&SETTINGS_FILE, &LIFETIME_FILE, &PARTY_NAME_FILE, &MUTED_NAMES_FILE, &PROFILE_FILE})
        is_usable_save_text(text, *rule);
    switch (data[0] % 5) {
        case 0: fuzz_settings(text); break;
        case 1: fuzz_lifetime(text); break;
        case 2: fuzz_party_name(text); break;
        case 3: fuzz_muted(text); break;
        default: fuzz_profile(text, data[0] & 0x80); break;
    }
    return 0;
}
