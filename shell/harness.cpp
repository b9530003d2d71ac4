// The test harness inside the game: scene set-up at the end of start-up, the
// benchmark, the timed exit with its screenshot and result files.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include "game/boons.h"
#include "game/descent.h"
#include "shell/run_screen_rules.h"
#include "game/tables.h"
#include "village/village_preview.h"
#include "village/village_tables.h"
#include "platform/files.h"
#include "platform/material.h"
#include "platform/screenshot.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "game/creature_zoo.h"
#include "shell/harness_switches.h"
#include "shell/party_step.h"
#include "shell/bestiary_screen.h"
#include "shell/relic_offers.h"

namespace {

// A depth built by the descent from the one above it.
void build_depth(WorldState& world, uint32_t depth) {
    world.depth = depth - 1;
    enter_next_depth(world);
}

void set_up_depth(LoopState& loop, const HarnessScene& scene) { build_depth(*loop.world, scene.value); }

void set_up_village(LoopState& loop, const HarnessScene& scene) {
    // The village preview of the scene's name: stocked, home, the camera placed.
    setup_village_preview(*loop.world, scene.name);
}

// A folk's menu or the stash over the village; the chest's page has 6 Wood
// and 2 Honey Cake in the chest.
void set_up_village_menu(LoopState& loop, const HarnessScene& scene) {
    WorldState& world = *loop.world;
    setup_village_preview(world, scene.name);
    if (std::string_view(scene.name) == "stash") {
        world.village.stash[ITEM_WOOD] = 6;
        world.village.stash[ITEM_HONEY_CAKE] = 2;
    }
}

void set_up_zoo(LoopState& loop, const HarnessScene&) { run_zoo(*loop.world); }

constexpr uint64_t BENCH_WORLD_SEED = 4106;
// The zoo's world: in its picture every creature of every group stands in
// plain view, unlike what is behind it (the counts in docs/models.md).
constexpr uint64_t ZOO_WORLD_SEED = 1;

// The "bot" run plays the start-up world.
void set_up_autopilot(LoopState& loop, const HarnessScene&) {
    loop.bot = start_bot_run(*loop.world, loop.world_seed, loop.harness.god);
}

// The summit court of the Crownspine Citadel, seen from its middle, looking north.
constexpr Vec2 SUMMIT_COURT_POINT{36.0f, 28.5f};
constexpr float SUMMIT_COURT_YAW = -1.57079637f;  // −π/2

void set_up_placed(LoopState& loop, const HarnessScene& scene) {
    set_up_depth(loop, scene);
    PlayerState& p = loop.world->player;
    p.player_pos = SUMMIT_COURT_POINT;
    p.smooth_pos = SUMMIT_COURT_POINT;
    p.yaw = SUMMIT_COURT_YAW;
}

void set_up_film(LoopState& loop, const HarnessScene&) { start_film(loop); }

void set_up_preview(LoopState& loop, const HarnessScene& scene) { set_up_bestiary_preview(loop, scene.value == 1); }

// Three boon offers rolled for the world, as a reliquary rolls them.
void set_up_offers(LoopState& loop, const HarnessScene&) { loop.screen = relic_choice_with_rolled_offers(*loop.world); }

// ORVEK_STAGE "run:D": a run part-way through at depth D: seven boons (one
// held three times), stats bought, souls, kills and a run time, as the run
// screens show them.
void stage_run(LoopState& loop, uint32_t depth) {
    build_depth(*loop.world, depth);
    WorldState& world = *loop.world;
    PlayerState& p = world.player;
    for (size_t b : {0, 2, 5, 7, 9, 12, 15}) p.boons[b] = 1;
    p.boons[5] = 3;
    p.vigor = 2;
    p.endurance = 1;
    p.vessel = 3;
    recompute_player_stats(p);
    p.souls = 812;
    world.run_time = 3725.0f;
    world.kills = 40;
    loop.new_best = true;
}

// ORVEK_STAGE "offers:N": a reliquary opened at depth 1 with N of three
// known boons offered, the Iron Vow held, and what it gave besides in the toast.
void stage_offers(LoopState& loop, uint32_t count) {
    WorldState& world = *loop.world;
    world.player.boons[BOON_IRON_VOW] = 1;
    constexpr uint64_t OFFERED[3] = {BOON_IRON_VOW, BOON_EMBERBRAND, BOON_TWIN_SORROW};
    loop.screen.offers = {NO_OFFER, NO_OFFER, NO_OFFER};
    for (uint32_t i = 0; i < count && i < 3; ++i) loop.screen.offers[i] = OFFERED[i];
    world.toast = "Found a Firebomb - throw it with G";
    world.toast_time = 1000.0f;
}

void apply_stage(LoopState& loop) {
    const StageSwitch& stage = loop.harness.stage;
    switch (stage.kind) {
        case HarnessStage::None: break;
        case HarnessStage::Run: stage_run(loop, stage.value); break;
        case HarnessStage::Offers: stage_offers(loop, stage.value); break;
    }
}

// What each set-up kind does, in SceneSetup order.
struct SceneSetupRow {
    SceneSetup kind;
    void (*apply)(LoopState& loop, const HarnessScene& scene);  // null: nothing to do
};

constexpr SceneSetupRow SCENE_SETUPS[] = {
    {SceneSetup::None, nullptr},
    {SceneSetup::Depth, set_up_depth},
    {SceneSetup::DepthPlaced, set_up_placed},
    {SceneSetup::VillagePreview, set_up_village},
    {SceneSetup::VillageMenu, set_up_village_menu},
    {SceneSetup::BestiaryPreview, set_up_preview},
    {SceneSetup::Zoo, set_up_zoo},
    {SceneSetup::BoonOffers, set_up_offers},
    {SceneSetup::Party, set_up_party_scene},
    {SceneSetup::AutopilotRun, set_up_autopilot},
    {SceneSetup::Film, set_up_film},
};

constexpr bool scene_setups_in_order() {
    for (size_t i = 0; i < std::size(SCENE_SETUPS); ++i)
        if (size_t(SCENE_SETUPS[i].kind) != i) return false;
    return std::size(SCENE_SETUPS) == SCENE_SETUP_COUNT;
}
static_assert(scene_setups_in_order(), "SCENE_SETUPS lists every set-up kind in SceneSetup order");

const SceneSetupRow& scene_setup_row(SceneSetup kind) {
    size_t i = size_t(kind);
    return SCENE_SETUPS[i < std::size(SCENE_SETUPS) ? i : 0];
}

// A harness run whose output was not written says why and ends with a
// failing exit status. Only a regular file is ever replaced: a device, a
// FIFO, a folder or a link that leads nowhere stays as it is.
void report_unwritten(LoopState& loop, const char* what, const std::string& path) {
    const char* why = is_replaceable_path(path) ? "" : ": it is not a regular file and was left as it is";
    std::fprintf(stderr, "harness: could not write the %s to \"%s\"%s\n", what, path.c_str(), why);
    loop.exit_code = 1;
}

void write_result(LoopState& loop, const std::string& path, const std::string& text) {
    if (!write_file_replacing(path, text)) report_unwritten(loop, "result", path);
}

void write_screenshot(LoopState& loop) {
    if (!save_screenshot(loop.shot_path)) report_unwritten(loop, "screenshot", loop.shot_path);
}

// What the run's programs cost the drawing thread, for measuring a cold
// start: on a software rasteriser most of a place's first entry is spent
// in the programs' first draws, where the driver generates their code.
void report_program_figures() {
    const ProgramFigures f = program_figures();
    std::fprintf(stderr, "harness: programs %llu built (%llu ahead), %.0f ms on the drawing thread; %llu first draws %.0f ms\n",
                 static_cast<unsigned long long>(f.builds), static_cast<unsigned long long>(f.built_ahead),
                 1000.0 * f.build_seconds, static_cast<unsigned long long>(f.first_draws),
                 1000.0 * f.first_draw_seconds);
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

std::string format_fireworks_line(const WorldState& world, float game_clock) {
    const auto& sparks = world.village.village_particles;
    float max_y = -std::numeric_limits<float>::infinity();
    for (const auto& p : sparks)
        if (!std::isnan(p.y)) max_y = std::max(max_y, p.y);
    if (max_y == -std::numeric_limits<float>::infinity()) max_y = 0;  // no height to read
    return "rockets=" + std::to_string(sparks.size()) + " maxy=" + shortest_float(max_y) +
           " hub=" + std::to_string(world.in_village) + " t=" + shortest_float(game_clock) + "\n";
}

bool save_screenshot(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba = read_screen_rgba(w, h);
    return write_png_file(path, w, h, rgba);
}

HarnessClock harness_clock(const HarnessSwitches& h) {
    if (!h.active) return {};
    if (h.bench) return {BENCH_WORLD_SEED, BENCH_FRAME_STEP};
    const FoundScene found = find_harness_scene(h.test_name);
    // The zoo's frames step as a slow machine's do anyway.
    if (found.scene && found.scene->setup == SceneSetup::Zoo) return {ZOO_WORLD_SEED, MAX_FRAME_STEP};
    return {h.world_seed, std::nullopt};
}

void setup_harness_scene(LoopState& loop) {
    const std::string& name = loop.harness.test_name;
    FoundScene found = find_harness_scene(name);
    WorldState& world = *loop.world;
    if (const HarnessScene* scene = found.scene) {
        loop.screen = ScreenState{found.screen, scene->sub, {}};
        const SceneSetupRow& setup = scene_setup_row(scene->setup);
        if (setup.apply) setup.apply(loop, *scene);
    } else {
        // Any other name plays the start-up world; say so, a typo looks the same.
        std::fprintf(stderr, "harness: no scene is named \"%s\"; playing the start-up world\n", name.c_str());
        loop.screen = ScreenState{Screen::Playing, 0, {}};
    }
    apply_stage(loop);
    loop.next_screen = loop.screen;

    if (loop.harness.weapon) {
        world.player.owned[*loop.harness.weapon] = 1;
        world.player.weapon = *loop.harness.weapon;
    }
    if (loop.harness.pitch) world.player.pitch = *loop.harness.pitch;
    if (loop.harness.yaw) world.player.yaw += *loop.harness.yaw;
    world.player.souls = 240;
}

// The party scene's picture waits for a member in its cast pose. In a
// session that member is another process, seen once the relay has joined the
// two and its lines come in; however slow the machine, that wait goes on up
// to PARTY_SIGHT_WAIT of real time. Alone it is LONE_PARTY_POSE_WAIT of game
// time. Beside the first member (ORVEK_NEAR) the picture also waits for
// wandering villagers to leave the near view, where they would hide or crowd
// it: from the first sight of the pose, for NEAR_VIEW_WAIT of game time (the
// villagers walk by game time), the shot needs the pose and a clear view in
// the same frame, and at most NEAR_VIEW_REAL_WAIT of real time, where a
// slow machine's frames make game time crawl.
namespace {

bool hold_party_shot(LoopState& loop) {
    const bool posed = std::any_of(loop.world->party.begin(), loop.world->party.end(), [](const PartyMember& m) {
        return m.casting_spell != 0xFF && m.cast_clock > 0.12f && m.cast_clock < 0.32f;
    });
    loop.party_sight_wait += loop.raw_dt;
    if (!loop.party_view_wait_from) {
        const bool waiting = loop.net_session ? loop.party_sight_wait <= PARTY_SIGHT_WAIT
                                              : loop.game_clock <= loop.wait_time + LONE_PARTY_POSE_WAIT;
        if (!posed && waiting) return true;
        if (!posed && loop.net_session)
            std::fprintf(stderr, "harness: no party member was seen in its cast pose (%zu known)\n",
                         loop.world->party.size());
        loop.party_pose_seen = posed;
        loop.party_view_wait_from = loop.game_clock;
        loop.party_sight_wait = 0;
    }
    const bool crowded = loop.harness.near_party && villager_close_in_view(*loop.world);
    const bool hold = crowded || (loop.party_pose_seen && !posed);
    if (hold && (loop.game_clock > *loop.party_view_wait_from + NEAR_VIEW_WAIT ||
                 loop.party_sight_wait > NEAR_VIEW_REAL_WAIT)) {
        // Taken anyway; a picture check that fails on it learns why here.
        std::fprintf(stderr, "harness: party picture taken %s\n",
                     crowded ? "with a villager close in view" : "between the member's cast poses");
        return false;
    }
    return hold;
}

}  // namespace

void run_harness_frame_end(LoopState& loop) {
    if (loop.bot) return;  // the bot ends by itself
    if (loop.film) return;  // the film saves its own frames and ends after its last scene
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
    if (loop.party_test && !loop.party_cast_test && hold_party_shot(loop)) return;
    // The party's lines, then the fireworks line, which replaces them.
    if (loop.party_test) write_result(loop, loop.shot_path + ".txt", format_player_status(loop.world->party));
    if (loop.harness.fireworks_debug)
        write_result(loop, loop.shot_path + ".txt", format_fireworks_line(*loop.world, loop.game_clock));
    write_screenshot(loop);
    report_program_figures();
    loop.quit = true;
}
