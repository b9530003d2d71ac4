// The test harness inside the game: scene set-up at the end of start-up, the
// benchmark, the timed exit with its screenshot and result files.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include "game/descent.h"
#include "game/tables.h"
#include "village/village_layout.h"
#include "platform/files.h"
#include "platform/screenshot.h"
#include "shell/frame.h"
#include "game/creature_zoo.h"
#include "shell/harness_switches.h"

namespace {

// What a scene does to the world besides choosing the first screen.
enum class SceneSetup : uint8_t {
    None,
    Depth,             // build depth `value`
    DepthPlaced,       // depth 6 with the player set at the summit court
    VillagePreview,    // the village preview of the scene's own name
    BestiaryPreview,
    Zoo,
    BoonOffers,
    Party,
    AutopilotRun,      // a scripted run over many frames
};

struct Scene {
    const char* name;
    Screen screen;
    uint8_t sub;
    SceneSetup setup;
    uint32_t value;
};

const Scene SCENES[] = {
    {"title", Screen::Title, 0, SceneSetup::None, 0},
    {"help", Screen::TitleHelp, 0, SceneSetup::None, 0},
    {"intro", Screen::Intro, 0, SceneSetup::None, 0},
    {"shop", Screen::GnomeShop, 0, SceneSetup::None, 0},
    {"credits", Screen::Credits, 0, SceneSetup::None, 0},
    {"settings", Screen::SettingsMenu, 0, SceneSetup::None, 0},
    {"pause", Screen::Pause, 0, SceneSetup::None, 0},
    {"bonfire", Screen::Bonfire, 0, SceneSetup::None, 0},
    {"dead", Screen::Dead, 0, SceneSetup::None, 0},
    {"victory", Screen::Victory, 0, SceneSetup::None, 0},
    {"book", Screen::Bestiary, 0, SceneSetup::BestiaryPreview, 1},
    {"shield", Screen::Bestiary, 0, SceneSetup::BestiaryPreview, 0},
    {"preview", Screen::Bestiary, 0, SceneSetup::BestiaryPreview, 0},
    {"pack", Screen::Stash, 0, SceneSetup::VillagePreview, 0},
    {"stash", Screen::Stash, 1, SceneSetup::VillagePreview, 0},
    {"folk", Screen::VillageMenu, 7, SceneSetup::VillagePreview, 0},
    {"smith", Screen::VillageMenu, 1, SceneSetup::VillagePreview, 0},
    {"elder", Screen::VillageMenu, 0, SceneSetup::VillagePreview, 0},
    {"brews", Screen::VillageMenu, 11, SceneSetup::VillagePreview, 0},
    {"mp", Screen::MultiplayerMenu, 0, SceneSetup::None, 0},
    {"mphost", Screen::MultiplayerMenu, 1, SceneSetup::None, 0},
    {"mpjoin", Screen::MultiplayerMenu, 2, SceneSetup::None, 0},
    {"mplocal", Screen::MultiplayerMenu, 3, SceneSetup::None, 0},
    {"admin", Screen::Playing, 0, SceneSetup::None, 0},
    {"dungeon", Screen::Playing, 0, SceneSetup::Depth, 2},
    {"boss", Screen::Playing, 0, SceneSetup::Depth, 3},
    {"crypt", Screen::Playing, 0, SceneSetup::Depth, 4},
    {"king", Screen::Playing, 0, SceneSetup::Depth, 6},
    {"summit-court", Screen::Playing, 0, SceneSetup::DepthPlaced, 6},
    {"snow", Screen::Playing, 0, SceneSetup::Depth, 7},
    {"frostveil", Screen::Playing, 0, SceneSetup::Depth, 9},
    {"wastes", Screen::Playing, 0, SceneSetup::Depth, 10},
    {"ember", Screen::Playing, 0, SceneSetup::Depth, 11},
    {"village", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"build", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"raid", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"plaza", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"gnomes", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"tavern", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"wood", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"mill", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"goblins", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"portal", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"tavernout", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"tavern2", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"tavern3", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"fireworks", Screen::Playing, 0, SceneSetup::VillagePreview, 0},
    {"party", Screen::Playing, 0, SceneSetup::Party, 0},
    {"play", Screen::Playing, 0, SceneSetup::Zoo, 0},
    {"boon", Screen::RelicChoice, 0, SceneSetup::BoonOffers, 0},
    {"bot", Screen::Playing, 0, SceneSetup::AutopilotRun, 0},
    {"film", Screen::Playing, 0, SceneSetup::AutopilotRun, 0},
};

const Scene* find_scene(const std::string& name) {
    for (const Scene& s : SCENES)
        if (name == s.name) return &s;
    return nullptr;
}

// A harness run whose output was not written says why and ends with a
// failing exit status.
void write_result(LoopState& loop, const std::string& path, const std::string& text) {
    if (write_file_replacing(path, text)) return;
    std::fprintf(stderr, "harness: could not write the result to \"%s\"\n", path.c_str());
    loop.exit_code = 1;
}

void write_screenshot(LoopState& loop) {
    if (save_screenshot(loop.shot_path)) return;
    std::fprintf(stderr, "harness: could not write the screenshot to \"%s\"\n", loop.shot_path.c_str());
    loop.exit_code = 1;
}

// Shortest decimal form of a float that reads back to the same value.
std::string shortest_float(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "nan";
    return std::string(buf, end);
}

}  // namespace

std::string format_player_status(const std::vector<PartyMember>& party) {
    std::string out;
    for (const PartyMember& m : party) {
        if (!out.empty()) out += '\n';
        std::string_view spell = m.casting_spell < SPELL_COUNT ? SPELLS[m.casting_spell].name : "none";
        out += m.name + " weapon=" + std::to_string(m.held_weapon) + " hp=" + shortest_float(m.health) + "/" +
               shortest_float(m.max_health) + " cast=" + std::string(spell);
    }
    return out;
}

bool save_screenshot(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba = read_screen_rgba(w, h);
    return write_png_file(path, w, h, rgba);
}

void setup_harness_scene(LoopState& loop) {
    const std::string& name = loop.harness.test_name;
    const Scene* scene = find_scene(name);
    WorldState& world = *loop.world;
    if (scene) {
        loop.screen = ScreenState{scene->screen, scene->sub, {}};
        if (scene->setup == SceneSetup::BestiaryPreview) {
            loop.bestiary_screen.index = loop.harness.preview_mob;
            loop.book_test = scene->value == 1;
        }
        if (scene->setup == SceneSetup::Depth) {
            // The scene's depth, built by the descent from the one above it.
            world.depth = scene->value - 1;
            enter_next_depth(world);
        } else if (scene->setup == SceneSetup::VillagePreview && scene->screen == Screen::Playing) {
            // Stand-in for the village preview: the village laid out, the player at its start.
            world.depth = 0;
            world.in_village = 1;
            layout_village(world);
            world.player.player_pos = world.map.start;
        } else if (scene->setup == SceneSetup::Zoo) {
            run_zoo(world);
        }
        if (scene->setup != SceneSetup::None && scene->setup != SceneSetup::Depth && scene->setup != SceneSetup::Zoo &&
            !(scene->setup == SceneSetup::VillagePreview && scene->screen == Screen::Playing))
            std::fprintf(stderr, "harness: scene \"%s\" shows its screen; its world set-up is not in this build\n",
                         name.c_str());
        if (scene->setup == SceneSetup::AutopilotRun) {
            std::fprintf(stderr, "harness: the \"%s\" run is not in this build\n", name.c_str());
            loop.exit_code = 2;
            loop.quit = true;
        }
    } else {
        // Any other name plays the start-up world; say so, a typo looks the same.
        std::fprintf(stderr, "harness: no scene is named \"%s\"; playing the start-up world\n", name.c_str());
        loop.screen = ScreenState{Screen::Playing, 0, {}};
    }
    loop.next_screen = loop.screen;

    if (loop.harness.weapon) {
        world.player.owned[*loop.harness.weapon] = 1;
        world.player.weapon = *loop.harness.weapon;
    }
    if (loop.harness.pitch) world.player.pitch = *loop.harness.pitch;
    if (loop.harness.yaw) world.player.yaw += *loop.harness.yaw;
    world.player.souls = 240;
}

void run_harness_frame_end(LoopState& loop) {
    if (loop.bench) {
        if (loop.frame_count >= 61) loop.bench_samples.push_back(loop.raw_dt);
        if (loop.bench_samples.size() == 240) {
            std::string line = format_bench_line(int(loop.screen_w), int(loop.screen_h), loop.ui.scene_scale,
                                                 loop.bench_samples.data(), 240);
            write_result(loop, loop.shot_path + ".txt", line);
            write_screenshot(loop);
            loop.quit = true;
        }
        return;
    }
    if (!(loop.game_clock > loop.wait_time)) return;
    if (loop.party_test && !loop.party_cast_test && loop.game_clock <= loop.wait_time + 2) {
        bool casting = std::any_of(loop.world->party.begin(), loop.world->party.end(), [](const PartyMember& m) {
            return m.casting_spell != 0xFF && m.cast_clock > 0.12f && m.cast_clock < 0.32f;
        });
        if (!casting) return;
    }
    if (loop.party_test) write_result(loop, loop.shot_path + ".txt", format_player_status(loop.world->party));
    if (loop.harness.fireworks_debug) {
        const auto& sparks = loop.world->village.village_particles;
        float max_y = 0;
        for (const auto& p : sparks)
            if (!std::isnan(p.y)) max_y = std::max(max_y, p.y);
        write_result(loop, loop.shot_path + ".txt", "rockets=" + std::to_string(sparks.size()) + " maxy=" +
                                                  shortest_float(max_y) + " hub=" +
                                                  std::to_string(loop.world->in_village) + " t=" +
                                                  shortest_float(loop.game_clock) + "\n");
    }
    write_screenshot(loop);
    loop.quit = true;
}
