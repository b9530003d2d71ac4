// Writes the kept corpus of the save_files fuzz target with the game's own
// writers: `save_files_corpus_writer <folder>`. Each file is the selector byte
// of save_files_fuzz.cpp followed by a file as the game writes it.
#include <cstdio>
#include <string>
#include "game/world.h"
#include "platform/files.h"
#include "shell/save_files.h"
#include "shell/settings.h"
#include "village/village_save.h"
#include "village/village_tables.h"

namespace {

// These values must match the cases of the fuzz target's switch on byte 0 modulo 5; renumbering
// one would send its files to another reader.
enum Selector : char { SETTINGS = 0, LIFETIME = 1, PARTY_NAME = 2, MUTED = 3, PROFILE = 4 };

std::string crlf(std::string text) {
    // The search resumes two past the hit because the insert moves the newline to at + 1; from
    // there it would find the same one forever. "a\nb" hits at 1, becomes "a\r\nb" and goes on
    // from 3.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_files_corpus_writer <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    create_folders(folder);
    int written = 0;
    auto put = [&](const char* name, char selector, const std::string& text) {
        // Building the selector as a one-character string keeps the zero byte of SETTINGS, which a
        // C string would drop.
        written += write_file_replacing(join_path(folder, name), std::string(1, selector) + text);
    };

    Settings odd;
    odd.master = 0.25f;
    odd.fullscreen = false;
    odd.song = 7;
    odd.voice_chat = VOICE_TOGGLE;
    // Gives two binding slots the same value, so the corpus holds a duplicate.
    odd.bindings[0] = odd.bindings[1];
    put("settings_default", SETTINGS, format_settings(Settings{}));
    put("settings_changed", SETTINGS, format_settings(odd));
    put("settings_crlf_bom", SETTINGS, "\xEF\xBB\xBF" + crlf(format_settings(odd)));

    put("save_new", LIFETIME, format_lifetime_record({}));
    put("save_played", LIFETIME, format_lifetime_record({14, 2, 321, 0.5f}));

    put("mp_name", PARTY_NAME, "Grim_Wood");
    put("mp_name_spaced", PARTY_NAME, "  Grim Wood!\n");

    put("mp_muted", MUTED, format_muted_names({"alice", "bob", "carol"}));
    // Written by hand to hold padding, an empty line, a two-byte letter and a CRLF ending. The hex
    // escape stops at "m"; a following hex digit would be read into it.
    put("mp_muted_spaced", MUTED, " alice \n\n\xC3\xA9mile\r\n");

    WorldState first = new_game_state(11);
    first.in_village = 1;
    first.player.owned[1] = 1;
    first.village.inv[ITEM_BREAD] += 2;
    put("profile_first", PROFILE, format_village(first));

    WorldState stocked = first;
    stocked.player.souls = 1234;
    stocked.player.owned = {1, 1, 0, 1, 0};
    // Indexes owned, whose entry 3 is set just above.
    stocked.player.weapon = 3;
    stocked.village.inv = {8, 6, 4, 2, 1, 0, 3};
    stocked.village.guards = 3;
    stocked.village.quest = 2;
    stocked.village.felled = {{10, 12}, {-3, 40}};
    stocked.player.brew = 5;
    // Cells are stored row by row, so plot + 1 is the next column.
    const uint32_t plot = uint32_t(PLOT_MIN_ROW * BUILD_GRID_WIDTH + PLOT_MIN_COLUMN);
    stocked.village.cells[plot] = BuildCell{1, 2, 0};
    stocked.village.cells[plot + 1] = BuildCell{0, 0, 1};
    put("profile_stocked", PROFILE, format_village(stocked));
    // Away from the village the departure copies are written; read partly.
    stocked.in_village = 0;
    put("profile_away_partial", char(PROFILE | 0x80), format_village(stocked));

    std::printf("%d corpus files written to %s\n", written, folder.c_str());
    // The 12 is the number of put calls above and must change with them; a failed write leaves the
    // sum short and gives exit code 1.
    return written == 12 ? 0 : 1;
}
