// The "bot" harness run: the autopilot plays depth after depth, 40 steps of
// 1/60 s a frame, and the run's lines are written to the out path at the end
// (1,500 simulated seconds or depth 14).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct LoopState;
struct WorldState;

inline constexpr float BOT_STEP = 1.0f / 60.0f;      // seconds of one step
inline constexpr int BOT_STEPS_PER_FRAME = 40;
inline constexpr float BOT_RUN_SECONDS = 1500.0f;    // simulated seconds before the summary
inline constexpr uint32_t BOT_LAST_DEPTH = 14;       // the run ends once this depth is reached

struct BotRun {
    uint64_t seed = 0;        // the start-up seed; a death's new world is seed + deaths
    float run_time = 0;       // simulated seconds
    uint32_t deaths = 0;
    uint32_t wins = 0;
    uint32_t kills = 0;       // banked at each death and at the end
    uint32_t max_depth = 1;
    uint64_t descents = 0;
    std::string log;
    bool god = false;         // health refilled before every step
    bool waited = false;      // the first frame only draws
};

// A bot for the start-up world: the autopilot flag set on its player.
BotRun start_bot_run(WorldState& world, uint64_t seed, bool god);

// True once the run has done its time or reached its last depth.
bool bot_run_finished(const BotRun& bot);
// One simulated step of the world and the answer to its request. Returns
// true when the step replaced the world (a death without god).
bool step_bot(BotRun& bot, std::unique_ptr<WorldState>& world);
// Answers one request as the bot does: descend (souls spent on stats at the
// bonfire first), a boon choice, a death (a new world from seed + deaths) or
// a victory; others are ignored. True when the world was replaced.
bool answer_bot_request(BotRun& bot, std::unique_ptr<WorldState>& world, uint8_t request);
// Spends the souls on stats, trying the five in turn from `first`, as long as they last.
void spend_souls_at_bonfire(WorldState& world, uint64_t first);
// Adds the world's kills and the "done sim=..." line.
void finish_bot_log(BotRun& bot, const WorldState& world);

// One frame of the bot inside the playing screen: steps, draws the world and
// the HUD, and ends the program with the log written once the run is done.
void run_bot_frame(LoopState& loop);
