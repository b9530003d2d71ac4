// The world update: the order of work of one frame, and the steps that are
// its own (creature list hand-over, slam zones, deaths and drops, pickups,
// corpses). The order of random draws is part of each step.
#include "game/world_update.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/boons.h"
#include "game/bosses.h"
#include "game/creature_behaviour.h"
#include "game/damage.h"
#include "game/particles.h"
#include "game/player.h"
#include "game/projectiles.h"
#include "game/rng.h"
#include "game/sound_event.h"
#include "game/spells.h"
#include "game/village_services.h"
#include "game/world.h"
#include "game/scalar.h"
#include "platform/text.h"

namespace {

constexpr float FIELD_REFRESH = 0.2f;       // seconds between distance-field rebuilds
constexpr float FOV_MOVE = 0.1f;            // world units the player moves before the view is recomputed
constexpr float VICTORY_RETRY = 0.01f;      // seconds until a blocked victory request is asked again

// Quest goals the death step advances and the toast when one is done.
constexpr uint8_t GOAL_KILLS = 4;
constexpr uint8_t GOAL_BELL_WARDEN = 6;
constexpr uint8_t GOAL_HOLLOW_KING = 8;
constexpr const char* QUEST_DONE_TOAST = "The Elder's task is done. Rest at a bonfire to return home.";
constexpr float QUEST_DONE_TOAST_TIME = 6.0f;  // seconds

// Village inventory slots of the two materials creatures give.
constexpr size_t INVENTORY_IRON_ORE = 2;
constexpr size_t INVENTORY_EMBER_SHARD = 6;
constexpr uint8_t BREW_LUCKY_STOUT = 1u << 3;  // twice the iron and ember shards
constexpr uint32_t FIRST_EMBER_SHARD_DEPTH = 4;  // shards are found past Depth III

// Loot pickup.
constexpr float LOOT_ATTRACT_AGE = 0.35f;   // seconds before a drop flies to the player
constexpr float LOOT_ATTRACT_RANGE = 4.5f;  // world units
constexpr float LOOT_MAX_SPEED = 14.0f;     // units per second
constexpr float LOOT_PICKUP_RANGE = 0.45f;  // world units
// A drop can be taken from 0.3 s but is pulled only after 0.35 s, so a player standing on a fresh
// drop takes it before it starts to fly.
constexpr float LOOT_PICKUP_AGE = 0.3f;     // seconds
constexpr float LOOT_RADIUS = 0.1f;         // world units, against the walls

bool leaves_no_corpse(uint8_t kind) { return kind == CREATURE_WRAITH || kind == CREATURE_SPIRIT_WOLF; }
bool leaves_no_stain(uint8_t kind) {
    return kind == CREATURE_WRAITH || kind == CREATURE_HOLLOW_KING || kind == CREATURE_SPIRIT_WOLF;
}

// ---- Frame steps ----

void ease_camera(WorldState& world, float dt) {
    PlayerState& p = world.player;
    // The share of the gap still left after dt. This form does not depend on the frame rate: at dt
    // 0.1 it is 0.37, and two steps of 0.05 leave just as much.
    const float e = std::exp(-10.0f * dt);
    const float sprint_target = (p.moving && p.sprinting) ? 1.0f : 0.0f;
    p.camera_fx[1] += (sprint_target - p.camera_fx[1]) * (1.0f - e);
    float fov_target = 5.0f * sprint_target;
    if (p.slide_timer > 0.0f) fov_target = 8.0f;
    else if (p.roll_timer > 0.0f) fov_target = 6.0f;
    p.camera_fx[2] += (fov_target - p.camera_fx[2]) * (1.0f - e);
    const bool bobbing = p.moving && p.jump_height <= 0.001f && p.roll_timer <= 0.0f && p.slide_timer <= 0.0f && !p.dead;
    const float bob_target = bobbing ? 1.0f - 0.5f * p.crouch_amount : 0.0f;
    p.camera_fx[0] += (bob_target - p.camera_fx[0]) * std::min(9.0f * dt, 1.0f);
}

// A timer at or below zero means no victory is pending. The frame that spends it raises the
// request, unless another request holds `action`; then the timer is rearmed so that a later frame
// asks again and nothing is overwritten. If the player is dead at that moment, neither happens.
void count_down_victory(WorldState& world, float dt) {
    if (!(world.victory_timer > 0.0f)) return;
    world.victory_timer -= dt;
    if (world.victory_timer > 0.0f || world.player.dead) return;
    if (world.action == REQUEST_NONE) world.action = REQUEST_VICTORY;
    else world.victory_timer = VICTORY_RETRY;
}

void refresh_map_queries(WorldState& world, float dt) {
    PlayerState& p = world.player;
    p.smooth_pos.x += (p.player_pos.x - p.smooth_pos.x) * std::min(7.0f * dt, 1.0f);
    p.smooth_pos.y += (p.player_pos.y - p.smooth_pos.y) * std::min(7.0f * dt, 1.0f);
    world.field_timer -= dt;
    if (world.field_timer <= 0.0f) {
        world.field_timer = FIELD_REFRESH;
        build_distance_field(world.map, p.player_pos.x, p.player_pos.y);
    }
    const float dx = p.player_pos.x - world.fov_pos.x;
    const float dy = p.player_pos.y - world.fov_pos.y;
    if (dx * dx + dy * dy > FOV_MOVE * FOV_MOVE) {
        // fov_pos is the place of the last recompute, not of the last frame, so slow movement adds
        // up: at 0.04 units a frame the view is refreshed on the third frame.
        world.fov_pos = p.player_pos;
        update_field_of_view(world.map, p.player_pos.x, p.player_pos.y);
    }
}

void set_off_pending_blasts(WorldState& world) {
    if (world.pending_blasts.empty()) return;
    std::vector<PendingBlast> blasts;
    // The world's list is emptied before the first explosion, so a blast queued while these go off
    // waits for the next call and cannot reallocate the vector being walked.
    blasts.swap(world.pending_blasts);
    for (const PendingBlast& b : blasts) explode_at(world, b.x, b.y, b.radius, b.damage);
}

// ---- Death step ----

void advance_quest(WorldState& world, uint8_t kind) {
    VillageState& v = world.village;
    if (!v.q_active) return;
    uint8_t goal = 0;
    uint32_t base_target = 0;
    if (!call_quest_goal(v.quest, goal, base_target)) return;
    // Each full round of ten quests adds the base amount to the kill target once more: quest 23
    // with a base of 15 is in cycle 2 and needs 45 kills.
    const uint64_t cycle = v.quest / 10;
    bool done = false;
    if (goal == GOAL_KILLS) {
        v.q_prog += 1;
        // Equality rather than >= makes the toast come once; kills past the target still raise
        // q_prog but announce nothing.
        done = static_cast<uint64_t>(v.q_prog) == static_cast<uint64_t>(base_target) * (cycle + 1);
    } else if ((goal == GOAL_BELL_WARDEN && kind == CREATURE_BELL_WARDEN) ||
               (goal == GOAL_HOLLOW_KING && kind == CREATURE_HOLLOW_KING)) {
        v.q_prog += 1;
        done = true;
    }
    if (!done) return;
    // A boss's death puts its own message on the line later in this same
    // death: the quest's waits behind it.
    if (is_boss_kind(kind)) {
        world.toast_next = QUEST_DONE_TOAST;
        world.toast_next_time = QUEST_DONE_TOAST_TIME;
    } else {
        world.toast = QUEST_DONE_TOAST;
        world.toast_time = QUEST_DONE_TOAST_TIME;
    }
}

// Bosses give fixed amounts without a draw, elites draw for the shard only, and other creatures
// draw for iron and then for the shard. The depth test stands before the shard draw, so at depths
// under 4 that draw is not made; swapping the two would shift later random results. Luck doubles
// the chance, 0.07 to 0.14, not the amount.
void give_materials(WorldState& world, const Creature& c) {
    uint32_t iron = 0, ember = 0;
    const float luck = (world.player.brew & BREW_LUCKY_STOUT) ? 2.0f : 1.0f;
    if (is_boss_kind(c.kind)) {
        iron = 3;
        ember = 2;
    } else if (c.elite) {
        iron = 1;
        if (world.depth >= FIRST_EMBER_SHARD_DEPTH && draw_random_unit(world.rng) < 0.3f * luck) ember = 1;
    } else {
        if (draw_random_unit(world.rng) < 0.07f * luck) iron = 1;
        if (world.depth >= FIRST_EMBER_SHARD_DEPTH && draw_random_unit(world.rng) < 0.035f * luck) ember = 1;
    }
    auto& inv = world.village.inv;
    if (iron > 0) {
        inv[INVENTORY_IRON_ORE] += iron;
        push_material_text(world.floating_texts, "+" + format_count(iron, "Iron Ore", "Iron Ore"), IRON_ORE_TEXT_COLOUR,
                           c.pos.x, c.pos.y - 0.4f);
    }
    if (ember > 0) {
        inv[INVENTORY_EMBER_SHARD] += ember;
        push_material_text(world.floating_texts, "+" + format_count(ember, "Ember Shard"),
                           EMBER_SHARD_TEXT_COLOUR, c.pos.x, c.pos.y - 0.4f);
    }
}

// Takes two draws, angle first and then speed. Bulb drops carry LOOT_SOULS as their kind too, so a
// reader must test bulb_flag before kind, as run_loot_step does.
void drop_loot(WorldState& world, const Creature& c, uint32_t amount, bool bulb, float base_speed, float spread) {
    const float theta = FULL_TURN * draw_random_unit(world.rng);
    const float speed = base_speed + spread * draw_random_unit(world.rng);
    LootDrop d;
    d.x = c.pos.x;
    d.y = c.pos.y;
    d.vx = std::cos(theta) * speed;
    d.vy = std::sin(theta) * speed;
    d.amount = amount;
    d.kind = LOOT_SOULS;
    d.bulb_flag = bulb ? 1 : 0;
    world.loot.push_back(d);
}

void drop_souls_and_bulbs(WorldState& world, const Creature& c) {
    const bool boss = is_boss_kind(c.kind);
    const float greed = 1.0f + 0.4f * static_cast<float>(world.player.boons[BOON_GRAVE_GREED]);
    const float souls = greed * static_cast<float>(c.souls);
    // As a float, 4294967295 rounds to 2^32, so the test catches the values too big for the cast,
    // which would be undefined. Negative values become 0 and fractions are cut off.
    const uint32_t n = souls >= 4294967295.0f ? 4294967295u : static_cast<uint32_t>(std::max(souls, 0.0f));
    if (n > 0) {
        // The first drop takes the remainder, so the parts add up exactly. With n = 11 an ordinary
        // creature gives two drops, 6 and 5; a boss with n = 100 gives one of 8 and 23 of 4.
        const uint32_t k = boss ? 24 : std::clamp<uint32_t>(n / 4, 1, 5);
        for (uint32_t i = 0; i < k; ++i)
            drop_loot(world, c, n / k + (i == 0 ? n % k : 0), false, 1.5f, boss ? 5.5f : 2.5f);
    }
    uint32_t bulbs = 0;
    if (boss) bulbs = 15;
    else if (c.elite) bulbs = 3;
    else if (c.souls != 0) bulbs = (c.kind != CREATURE_CRAWLER || draw_random_unit(world.rng) >= 0.5f) ? 1 : 0;
    for (uint32_t i = 0; i < bulbs; ++i) drop_loot(world, c, 1, true, 1.0f, boss ? 5.0f : 2.0f);
}

// `c` must not refer into world.creatures, because a boss's death changes that list;
// run_death_step passes a copy. The draws for materials, stain size and loot follow in that order,
// so moving a block changes what a given seed drops. In the village a kill still counts and drops
// souls.
void handle_death(WorldState& world, const Creature& c) {
    const bool boss = is_boss_kind(c.kind);
    world.kills += 1;
    if (!world.in_village) {
        advance_quest(world, c.kind);
        give_materials(world, c);
    }
    if (!leaves_no_corpse(c.kind)) {
        Corpse corpse;
        corpse.body = c;
        corpse.body.state = CREATURE_RECOVER;
        // age_corpses fades only the two poses, so hurt and burn would stay at their last values
        // on the corpse if they were not cleared here.
        corpse.body.hurt = 0.0f;
        corpse.body.burn = 0.0f;
        world.corpses.push_back(corpse);
    }
    world.sounds.push_back(SoundEvent{SOUND_DEATH, boss ? 1.0f : 0.6f});
    const Colour colour = death_colour(c.kind);
    push_plain_ring(world, c.pos.x, c.pos.y, 2.6f * c.radius, 0.28f, colour);
    const uint8_t glow = (c.kind == CREATURE_WRAITH || c.kind == CREATURE_HOLLOW_KING) ? 1 : 0;
    spawn_particles(world, c.pos.x, c.pos.y, boss ? 80 : 18, colour, boss ? 9.0f : 4.5f, glow);
    if (!leaves_no_stain(c.kind)) {
        GroundDecal decal;
        decal.color = colour_from_bytes(80, 8, 14);
        decal.color.a = 0.6f;
        decal.x = c.pos.x;
        decal.y = c.pos.y;
        decal.size = c.radius * (1.0f + 0.5f * draw_random_unit(world.rng));
        world.decals.push_back(decal);
        if (world.decals.size() > DECAL_LIMIT) world.decals.erase(world.decals.begin());
    }
    drop_souls_and_bulbs(world, c);
    PlayerState& p = world.player;
    const uint8_t leech = p.boons[BOON_LEECH_SIGIL];
    if (leech > 0 && !p.dead) p.health = std::min(p.health + 4.0f * static_cast<float>(leech), p.max_health);
    if (boss) apply_boss_death(world, c);
}

}  // namespace

Colour death_colour(uint8_t kind) {
    switch (kind) {
        case CREATURE_SKELETAL_ARCHER:
        case CREATURE_BONE_SPIDER:
        case CREATURE_SKELETON_KNIGHT:
            return colour_from_bytes(215, 210, 190);
        case CREATURE_WRAITH:
        case CREATURE_SPIRIT_WOLF:
            return colour_from_bytes(120, 220, 210);
        case CREATURE_HOLLOW_KING:
            return colour_from_bytes(190, 120, 255);
        case CREATURE_GNOME_WITCH:
            return colour_from_bytes(120, 200, 70);
        default:
            return colour_from_bytes(140, 18, 26);
    }
}

// With delay 0.5 and dt 0.2 a zone reaches 0.2, then 0.4, and lands on the third call at 0.6. The
// list is swapped out first, so zones placed while others land gather in the world's list; they
// join behind the waiting ones and are not aged in this call.
void land_slam_zones(WorldState& world, float dt) {
    if (world.slam_zones.empty()) return;
    std::vector<SlamZone> zones;
    zones.swap(world.slam_zones);
    size_t kept = 0;
    for (size_t i = 0; i < zones.size(); ++i) {
        SlamZone z = zones[i];
        z.elapsed += dt;
        if (z.elapsed < z.delay) {
            zones[kept++] = z;
            continue;
        }
        push_plain_ring(world, z.x, z.y, z.radius, 0.3f, colour_from_bytes(255, 120, 60));
        spawn_particles(world, z.x, z.y, 22, colour_from_bytes(150, 140, 130), 6.0f, 0);
        world.sounds.push_back(SoundEvent{SOUND_THUD, 0.9f});
        world.shake = std::max(world.shake, 0.4f);
        const PlayerState& p = world.player;
        const float dx = p.player_pos.x - z.x;
        const float dy = p.player_pos.y - z.y;
        // The blow reaches 0.2 beyond the drawn ring, and a jump height of 0.45 or more clears it.
        if (std::sqrt(dx * dx + dy * dy) < z.radius + 0.2f && p.jump_height < 0.45f)
            damage_player(world, z.damage, z.x, z.y);
    }
    zones.resize(kept);
    zones.insert(zones.end(), world.slam_zones.begin(), world.slam_zones.end());  // placed meanwhile
    world.slam_zones.swap(zones);
}

// Settles the dead and slides the living forward over them in one walk, which keeps the survivors
// in order. Health is read afresh at each index because handle_death can change creatures further
// on.
void run_death_step(WorldState& world) {
    std::vector<Creature>& list = world.creatures;
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].health > 0.0f) {
            if (kept != i) list[kept] = list[i];
            ++kept;
            continue;
        }
        // A boss's death zeroes every creature still in the list: those
        // after it die in this walk, those kept before it in the next frame.
        const Creature dead = list[i];
        handle_death(world, dead);
    }
    list.resize(kept);
    // The player's own hurt stains count toward the cap too, so that a long
    // fight does not grow the list without end.
    if (world.decals.size() > DECAL_LIMIT)
        world.decals.erase(world.decals.begin(), world.decals.end() - static_cast<std::ptrdiff_t>(DECAL_LIMIT));
}

// Gains are summed over the walk and paid afterwards, so a heap of drops taken in one frame makes
// at most one sound for each sort of gain. Distance is measured before the drop moves, so a drop
// that flies into reach is taken in the next frame at the earliest.
void run_loot_step(WorldState& world, float dt) {
    PlayerState& p = world.player;
    uint64_t bulbs = 0, souls = 0, healing = 0;
    for (LootDrop& d : world.loot) {
        const float dx = p.player_pos.x - d.x;
        const float dy = p.player_pos.y - d.y;
        const float dist = std::sqrt(dx * dx + dy * dy);
        d.age += dt;
        const bool near = d.age > LOOT_ATTRACT_AGE && dist < LOOT_ATTRACT_RANGE;
        if (near && !p.dead) {
            // Dividing by dist leaves only the direction of (dx, dy), so the pull does not grow
            // with distance: at age 1 it is 60 units per second squared, or 0.6 units per second
            // in a step of 0.01. The floor of 0.1 avoids a division by zero.
            const float pull = (30.0f + 30.0f * d.age) * dt / std::max(dist, 0.1f);
            d.vx += dx * pull;
            d.vy += dy * pull;
            const float speed = std::sqrt(d.vx * d.vx + d.vy * d.vy);
            if (speed > LOOT_MAX_SPEED) {
                d.vx *= LOOT_MAX_SPEED / speed;
                d.vy *= LOOT_MAX_SPEED / speed;
            }
        }
        const float damping = std::exp(-3.0f * dt);
        d.vx *= damping;
        d.vy *= damping;
        const float mx = d.vx * dt;
        const float my = d.vy * dt;
        if (near) {
            d.x += mx;
            d.y += my;
        } else {
            const float len = std::sqrt(mx * mx + my * my);
            // Splits the move into steps of at most 0.2 units, up to the cap, so walls are tested
            // along the way: a move of 0.5 becomes three steps of about 0.167. A move that is not
            // finite leaves the drop where it is.
            const int64_t n = std::isfinite(len)
                                  ? std::clamp<int64_t>(static_cast<int64_t>(std::ceil(len / 0.2f)), 1, 1 << 16)
                                  : 0;
            const float sx = n > 0 ? mx / static_cast<float>(n) : 0.0f;
            const float sy = n > 0 ? my / static_cast<float>(n) : 0.0f;
            for (int64_t i = 0; i < n; ++i) {
                if (circle_is_free(world.map, d.x + sx, d.y, LOOT_RADIUS)) d.x += sx;
                if (circle_is_free(world.map, d.x, d.y + sy, LOOT_RADIUS)) d.y += sy;
            }
        }
        if (dist < LOOT_PICKUP_RANGE && d.age > LOOT_PICKUP_AGE && !p.dead) {
            if (d.bulb_flag) bulbs += d.amount;
            else if (d.kind == LOOT_SOULS) souls += d.amount;
            else healing += d.amount;
            d.amount = 0;
            d.age = -1.0f;
        }
    }
    std::erase_if(world.loot, [](const LootDrop& d) { return d.age < 0.0f; });
    auto add_capped = [](uint32_t& purse, uint64_t gain) {
        purse = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{purse} + gain, 4294967295u));
    };
    if (bulbs > 0) {
        add_capped(p.bulbs, bulbs);
        world.sounds.push_back(SoundEvent{SOUND_SOULS, 0.6f});
    }
    if (souls > 0) {
        add_capped(p.souls, souls);
        if (draw_random_unit(world.rng) < 0.6f) world.sounds.push_back(SoundEvent{SOUND_SOULS, 0.5f});
    }
    if (healing > 0) {
        p.health = std::min(p.health + static_cast<float>(healing), p.max_health);
        world.sounds.push_back(SoundEvent{SOUND_DRINK, 0.4f});
        // The text gets the whole amount picked up even where the cap cuts it: 20 healing at 95 of
        // 100 health gives 100 health and a text for 20.
        push_healing_text(world.floating_texts, static_cast<uint32_t>(std::min<uint64_t>(healing, 4294967295u)),
                          p.player_pos.x, p.player_pos.y - 0.6f);
    }
}

void age_corpses(WorldState& world, float dt) {
    const float fade = std::exp(-8.0f * dt);
    for (Corpse& c : world.corpses) {
        c.clock += dt;
        c.body.windup_pose *= fade;
        c.body.lunge_pose *= fade;
    }
    std::erase_if(world.corpses, [](const Corpse& c) { return c.clock >= CORPSE_LIFETIME; });
}

// The player moves first, so the distance field and the view are built from the new position
// before the creatures step. Blasts, slams and projectiles come before the death step, so their
// kills are settled in the same frame, and the loot step already ages the new drops. A blast
// queued after set_off_pending_blasts waits for the next frame.
void update_world(WorldState& world, const PlayerCommand& command, float dt, uint8_t voice_spell) {
    if (!run_player_prologue(world, command, dt)) return;  // hit-stop: nothing else moves
    update_player(world, command, dt, voice_spell);
    ease_camera(world, dt);
    count_down_victory(world, dt);
    refresh_map_queries(world, dt);
    run_creature_step(world, dt);
    separate_creatures(world);
    check_boss_first_sight(world);
    set_off_pending_blasts(world);
    land_slam_zones(world, dt);
    step_projectiles(world, dt);
    run_death_step(world);
    run_loot_step(world, dt);
    step_particles(world.particles, dt);
    step_floating_texts(world.floating_texts, dt);
    age_effect_rings(world.rings, dt);
    age_corpses(world, dt);
    remove_finished_rings(world.rings);
    spawn_torch_embers(world, dt);
}
