/*
 * Plays the game unattended and keeps a log of how far it got. Each frame runs a batch of fixed
 * steps; a step updates the world, takes the request the world raised and answers it in place of
 * the menus. The counters and the log live in BotRun, not in the world, because a death puts a new
 * world in place. The closing summary must be added just once, since it adds the last world's
 * kills to those banked at the deaths.
 */
#include "shell/bot_run.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include "game/boons.h"
#include "game/depth_map.h"
#include "game/descent.h"
#include "game/world_update.h"
#include "platform/files.h"
#include "render/render_frame.h"
#include "shell/frame.h"
#include "shell/hud.h"
#include "shell/run_screen_rules.h"

namespace {

// Shortest decimal form of a float that reads back to the same value.
void append_float(std::string& out, float v) {
    // The shortest form of a float fits well within 32 characters. On failure to_chars returns the
    // buffer's end, and appending up to there would copy unset bytes, so nothing is appended then.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc() ? end : buf);
}

void append_time(std::string& out, float t) {
    out += "t=";
    append_float(out, t);
    out += "s ";
}

// Looks the exit's cell up in the map's distance field. An exit outside the grid, or a field too
// short to hold its cell, counts as unreachable.
bool exit_reachable(const DepthMap& map) {
    const int32_t cx = cell_of(map.exit.x), cy = cell_of(map.exit.y);
    if (!cell_in_range(cx, cy)) return false;
    const size_t i = cell_index(cx, cy);
    return i < map.distance.size() && map.distance[i] != DISTANCE_UNREACHED;
}

// Summed in 64 bits and held at the 32-bit maximum: 4294967290 + 10 gives 4294967295 instead of
// wrapping to 4.
uint32_t add_capped(uint32_t a, uint64_t b) { return uint32_t(std::min<uint64_t>(uint64_t(a) + b, UINT32_MAX)); }

}  // namespace

BotRun start_bot_run(WorldState& world, uint64_t seed, bool god) {
    BotRun bot;
    bot.seed = seed;
    bot.god = god;
    world.player.autopilot = true;
    return bot;
}

// Asked once a frame before its 40 steps, so a run can go up to 39 steps past its limit. The
// deepest depth counts, so a death after reaching depth 14 does not undo the end.
bool bot_run_finished(const BotRun& bot) { return bot.run_time >= BOT_RUN_SECONDS || bot.max_depth >= BOT_LAST_DEPTH; }

// Goes round the stats until a whole round buys nothing, so it ends only because buy_stat refuses
// at some point. With five stats and `first` 3 the order is 3, 4, 0, 1, 2.
void spend_souls_at_bonfire(WorldState& world, uint64_t first) {
    bool bought = true;
    while (bought) {
        bought = false;
        for (uint64_t k = 0; k < BONFIRE_STATS.size(); ++k)
            if (buy_stat(world, size_t((first + k) % BONFIRE_STATS.size()))) bought = true;
    }
}

bool answer_bot_request(BotRun& bot, std::unique_ptr<WorldState>& world, uint8_t request) {
    WorldState& w = *world;
    PlayerState& p = w.player;
    switch (request) {
        case REQUEST_DESCEND: {
            // The stat tried first moves on by one each descent, 0 to 4 and then 0 again, so that
            // scarce souls do not go to the same stat each time.
            spend_souls_at_bonfire(w, bot.descents % BONFIRE_STATS.size());
            // Heals 40% of the maximum as it stands after the buying: with a maximum of 100, 30
            // becomes 70 and 70 stops at 100.
            p.health = std::min(p.max_health, p.health + 0.4f * p.max_health);
            p.flasks = p.max_flasks;
            p.stamina = p.max_stamina;
            enter_next_depth(w);
            bot.descents += 1;
            bot.max_depth = std::max(bot.max_depth, w.depth);
            append_time(bot.log, bot.run_time);
            bot.log += "reached depth " + std::to_string(w.depth) + " enemies=" + std::to_string(w.creatures.size()) +
                       " hp=";
            append_float(bot.log, p.health);
            bot.log += '/';
            append_float(bot.log, p.max_health);
            bot.log += " souls=" + std::to_string(p.souls) + " reach=" + (exit_reachable(w.map) ? "true" : "false") + "\n";
            return false;
        }
        case REQUEST_RELIC_CHOICE: {
            const BoonOffers offers = roll_boon_offers(w);
            // The choice rests on simulated time alone: at 100.7 s, 100 % 3 = 1 takes the second
            // offer. When fewer offers came than the pick needs, none is granted.
            const uint64_t pick = uint64_t(bot.run_time) % 3;
            if (pick < offers.count) grant_boon(w, offers.boons[pick]);
            return false;
        }
        case REQUEST_DEATH: {
            bot.deaths += 1;
            bot.kills = add_capped(bot.kills, w.kills);
            append_time(bot.log, bot.run_time);
            bot.log += "died on depth " + std::to_string(w.depth) + "\n";
            // The assignment frees the old world, and w and p with it, so the kills and the depth
            // are read above and the new player is reached through `world`.
            world = std::make_unique<WorldState>(new_game_state(bot.seed + bot.deaths));
            world->player.autopilot = true;
            return true;
        }
        case REQUEST_VICTORY:
            bot.wins += 1;
            append_time(bot.log, bot.run_time);
            bot.log += "victory on depth " + std::to_string(w.depth) + "\n";
            return false;
        default: return false;
    }
}

bool step_bot(BotRun& bot, std::unique_ptr<WorldState>& world) {
    WorldState& w = *world;
    if (bot.god) w.player.health = w.player.max_health;
    w.banner -= BOT_STEP;  // the run's own clock (the world does not count the banner down)
    update_world(w, PlayerCommand{}, BOT_STEP, NO_SPELL);
    bot.run_time += BOT_STEP;
    w.sounds.clear();
    // Copied out and cleared before the answer, because the answer may free w, and so that one
    // request is not answered twice.
    const uint8_t request = w.action;
    w.action = REQUEST_NONE;
    return answer_bot_request(bot, world, request);
}

void finish_bot_log(BotRun& bot, const WorldState& world) {
    bot.kills = add_capped(bot.kills, world.kills);
    bot.log += "done sim=";
    append_float(bot.log, bot.run_time);
    bot.log += "s floors=" + std::to_string(bot.descents) + " deaths=" + std::to_string(bot.deaths) +
               " wins=" + std::to_string(bot.wins) + " kills=" + std::to_string(bot.kills) +
               " max_depth=" + std::to_string(bot.max_depth) + "\n";
}

void run_bot_frame(LoopState& loop) {
    BotRun& bot = *loop.bot;
    if (bot.waited) {
        if (bot_run_finished(bot)) {
            finish_bot_log(bot, *loop.world);
            if (!write_file_replacing(loop.shot_path, bot.log)) {
                std::fprintf(stderr, "bot: could not write the log to \"%s\"\n", loop.shot_path.c_str());
                loop.exit_code = 1;
            }
            // The program ends even when the log could not be written; only the exit code tells of
            // it.
            loop.quit = true;
            return;
        }
        // A death partway through the batch lets the remaining steps go on in the new world. The
        // renderer has to drop the old level's geometry before the draw below.
        for (int i = 0; i < BOT_STEPS_PER_FRAME; ++i)
            if (step_bot(bot, loop.world)) forget_world_geometry(loop.render_caches);
    }
    bot.waited = true;
    render_frame(*loop.world, loop.render_caches, scene_look(loop));
    draw_hud(*loop.world, loop.ui, loop.settings.bindings, loop.screen_w, loop.screen_h);
}
