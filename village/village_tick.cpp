/*
 * Moves the villagers one frame at a time and makes them bark, shoot, brawl and drink.
 * village_tick works out the shared factors once, then hands each villager to the goblin, archer
 * or gnome update, goblins being tested first. Goblins and gnomes steer by a stored target that
 * walk_towards_target follows and pick_new_target replaces, while archers stand and fire. Goblins
 * also keep a chase value: the index of a villager, -1 for nobody or -2 for the player. The player
 * is cleared of overlapping villagers after all have moved, then the raid and plot steps run,
 * outside the tavern.
 */
#include "village/village_tick.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "game/world.h"
#include "village/village_building.h"
#include "village/village_events.h"
#include "village/village_raid.h"
#include "game/scalar.h"

namespace {

constexpr float ARRIVED = 0.3f;              // world units from the target
constexpr float WALKER_RADIUS = 0.2f;        // world units
constexpr float SPOT_HALF_SIZE = 0.3f;       // free ground for a new target
constexpr float GNOME_SPEED = 1.1f;          // world units per second
constexpr float GNOME_RAID_SPEED = 2.6f;
constexpr float GNOME_NOTICE = 3.0f;         // gnomes turn to a player this close
constexpr float ARCHER_NOTICE = 6.0f;
constexpr float GOBLIN_EFFECT_RANGE = 18.0f; // sparks, drinking and launch sounds
constexpr float GOBLIN_VICTIM_RANGE = 12.0f;
constexpr float GOBLIN_TAUNT_RANGE = 8.0f;
// During a raid a goblin whose target lies farther than this from its home is sent home instead.
constexpr float GOBLIN_RAID_LEASH = 3.0f;
constexpr float BONK_HEARD = 14.0f;
constexpr float PUSH_OUT = 0.55f;            // villagers this close to the player step aside
// Slightly more than PUSH_OUT, so a villager just moved aside does not count as too close again on
// the next tick.
constexpr float PUSH_TO = 0.56f;

// The spot beside the Elder where gnomes gather during a raid.
constexpr float REFUGE_X = 59.5f, REFUGE_Z = 18.6f;

// Indexed by a goblin's effect, 1 to 9. Effect 0 means no brew is working, so entry 0 just keeps
// the numbering aligned.
constexpr std::array<std::string_view, 10> DRUNK_BARKS{{
    "", "I'M ENORMOUS!", "why is everyone so big...", "WHEEEEE!", "make it stoooop!", "I can see me own bones!",
    "BUURRRRP!", "GOTTA GO FAST!", "boing! boing! boing!", "ooooh... pretty colours..."}};
constexpr std::array<std::string_view, 5> CHASE_BARKS{{"OI!", "GET 'EM!", "Hehehe!", "MINE!", "Catch me if ya can!"}};
constexpr std::array<std::string_view, 3> GOSSIP{{"*hic*", "Fight! Fight!", "Who stole me mug?!"}};

constexpr Colour GREEN_BARK = colour_from_bytes(170, 255, 130, 255);
constexpr Colour ORANGE_BARK = colour_from_bytes(255, 200, 120, 255);
constexpr Colour HURT_BARK = colour_from_bytes(255, 160, 160, 255);
constexpr Colour FIREWORK_BARK = colour_from_bytes(255, 220, 120, 255);
constexpr Colour GOSSIP_BARK = colour_from_bytes(220, 220, 200, 255);

// Per-frame factors shared by every villager.
struct TickFactors {
    float dt;
    bool raid;
    float gnome_speed;
    float k4;  // gnome turn rate
    float k3;  // archer turn rate
};

float distance(float ax, float az, float bx, float bz) { return std::hypot(ax - bx, az - bz); }

// The player's position is a two-part vector whose y holds the world's z. Creatures, particles,
// projectiles and floating texts use the same layout, while villagers have a field named z.
float distance_to_player(const WorldState& world, float x, float z) {
    return distance(x, z, world.player.player_pos.x, world.player.player_pos.y);
}

// Turns by a fraction of the angle still missing, so the turn slows as it nears the goal. The
// difference is wrapped first, or a figure could take the long way round. Yaw 0 faces along +x.
void turn_towards(Villager& v, float x, float z, float rate) {
    v.yaw += rate * wrap_angle(std::atan2(z - v.z, x - v.x) - v.yaw);
}

Particle make_spark(float x, float z, float vx, float vz, float life, float size, Colour colour) {
    Particle p;
    p.x = x;
    p.y = z;
    p.vx = vx;
    p.vy = vz;
    p.life = p.full_life = life;
    p.size = size;
    p.color = colour;
    p.glow = 1;  // these sparks float up
    return p;
}

// Walks towards the target; returns false when the step was blocked.
// `d` is the distance to the target, at least ARRIVED.
bool walk_towards_target(WorldState& world, Villager& v, float d, float speed, float phase_rate, float dt) {
    // Direction times speed times time: at 1.1 units per second and a dt of 0.02 the step is 0.022
    // units long. Dividing by d relies on the caller having handled arrival first.
    const float sx = (v.target_x - v.x) / d * speed * dt;
    const float sz = (v.target_z - v.z) / d * speed * dt;
    const float old_x = v.x, old_z = v.z;
    bool moved = false;
    // The step is taken whole or not at all, with no sliding along walls. The walk phase grows
    // with the ground covered, so the gait keeps pace with the speed.
    if (circle_is_free(world.map, v.x + sx, v.z + sz, WALKER_RADIUS)) {
        v.x += sx;
        v.z += sz;
        v.walk_phase += phase_rate * std::hypot(sx, sz);
        moved = true;
    } else {
        // Giving up the target puts it at distance 0, which the next tick reads as arrival. That
        // is how a blocked walker comes to choose somewhere else, unless a raid or a chase sets
        // its target first.
        v.target_x = v.x;
        v.target_z = v.z;
    }
    const float fx = v.target_x - old_x, fz = v.target_z - old_z;
    if (fx != 0.0f || fz != 0.0f) v.yaw = std::atan2(fz, fx);  // a stopped figure keeps its facing
    return moved;
}

// Up to `tries` random targets within [min_r, min_r + span] of (cx, cz).
void pick_new_target(WorldState& world, Villager& v, int tries, float cx, float cz, float min_r, float span) {
    // The first free spot wins. If no try succeeds the old target stands, so a villager that has
    // arrived stays where it is and tries again on a later tick.
    for (int t = 0; t < tries; ++t) {
        const float angle = FULL_TURN * next_random_unit(world);
        const float r = min_r + span * next_random_unit(world);
        const float x = cx + r * std::cos(angle), z = cz + r * std::sin(angle);
        if (box_is_free(world.map, x, z, SPOT_HALF_SIZE)) {
            v.target_x = x;
            v.target_z = z;
            return;
        }
    }
}

void update_gnome(WorldState& world, Villager& v, const TickFactors& f) {
    // The raid target is set again on each tick, overriding any wait or stroll. The id spreads the
    // gnomes over five places half a unit apart: id 7 gives 7 % 5 = 2, so x = 59.5 + 1.0 = 60.5.
    if (f.raid) {
        v.target_x = REFUGE_X + 0.5f * float(v.id % 5);
        v.target_z = REFUGE_Z;
        v.wait = 0.0f;
    } else if (v.wait > 0.0f) {
        v.wait -= f.dt;
        if (distance_to_player(world, v.x, v.z) < GNOME_NOTICE)
            turn_towards(v, world.player.player_pos.x, world.player.player_pos.y, f.k4);
        return;
    }
    const float d = distance(v.x, v.z, v.target_x, v.target_z);
    if (d >= ARRIVED) {
        walk_towards_target(world, v, d, f.gnome_speed, 6.0f, f.dt);
        return;
    }
    // A rest of 2 to 6 seconds, then a spot 2 to 26 units from (60, 46). A gnome at the refuge
    // gets these too, but the raid branch discards them on the next tick; after the raid's last
    // tick they remain and send it back to strolling.
    v.wait = 2.0f + 4.0f * next_random_unit(world);
    pick_new_target(world, v, 12, 60.0f, 46.0f, 2.0f, 24.0f);
}

void update_archer(WorldState& world, Villager& v, const TickFactors& f) {
    // Counts down even with nothing in sight, so an archer idle for longer than the cooldown
    // shoots as soon as a creature appears.
    v.cooldown -= f.dt;
    const Creature* choice = nullptr;
    float choice_distance = 0.0f;
    // Finds the nearest living creature in range with a clear line; on equal distances the earlier
    // one stays. The line is tested last, just for creatures that would beat the present choice.
    // The negated comparisons also reject a distance or health that is not a number.
    for (const Creature& c : world.creatures) {
        if (!(c.health > 0.0f)) continue;
        const float d = distance(v.x, v.z, c.pos.x, c.pos.y);
        if (!(d <= ARCHER_RANGE)) continue;
        if (choice && !(d < choice_distance)) continue;
        if (!line_is_clear(world.map, v.x, v.z, c.pos.x, c.pos.y)) continue;
        choice = &c;
        choice_distance = d;
    }
    if (!choice) {
        if (distance_to_player(world, v.x, v.z) < ARCHER_NOTICE)
            turn_towards(v, world.player.player_pos.x, world.player.player_pos.y, f.k3);
        return;
    }
    // With the creature on the same spot there is no direction to normalise, so the shot goes
    // along +x instead of dividing by zero.
    float dx = 1.0f, dz = 0.0f;
    if (choice_distance >= 0.00001f) {
        dx = (choice->pos.x - v.x) / choice_distance;
        dz = (choice->pos.y - v.z) / choice_distance;
    }
    // The archer keeps facing its target while the next arrow is not ready yet.
    v.yaw = std::atan2(dz, dx);
    if (v.cooldown > 0.0f) return;
    Projectile arrow;
    // The arrow starts 0.4 units ahead of the archer. At 13 units per second for 2.5 seconds it
    // can cover 32.5 units, well past ARCHER_RANGE.
    arrow.x = v.x + 0.4f * dx;
    arrow.y = v.z + 0.4f * dz;
    arrow.vx = 13.0f * dx;
    arrow.vy = 13.0f * dz;
    arrow.radius = 0.12f;
    arrow.damage = archer_arrow_damage(world.village.quest);
    arrow.life = 2.5f;
    arrow.pierce = 0;
    arrow.friendly = 1;
    arrow.dying = 0;
    arrow.look = LOOK_ARROW;
    world.projectiles.push_back(std::move(arrow));
    queue_sound(world, SOUND_ARROW, 0.4f);
    v.cooldown = ARCHER_COOLDOWN;
}

void goblin_effect_sparks(WorldState& world, const Villager& g, float dt) {
    if (distance_to_player(world, g.x, g.z) > GOBLIN_EFFECT_RANGE) return;
    if (g.effect == 5) {
        // Scaling the chance by dt gives about four sparks a second at ordinary frame rates: with
        // a dt of 0.02 the chance is 0.08. At most one spark appears per tick.
        if (next_random_unit(world) < 4.0f * dt) {
            const float a = FULL_TURN * next_random_unit(world);
            world.particles.push_back(make_spark(g.x, g.z, 0.3f * std::cos(a), 0.3f * std::sin(a), 0.9f, 0.05f,
                                                 colour_from_bytes(140, 255, 110, 255)));
        }
    } else if (g.effect == 6) {
        if (next_random_unit(world) < 6.0f * dt) {
            // These sparks leave from in front of the face at 2 to 4 units per second along the
            // yaw, with a sideways scatter of 0.6.
            const float fx = std::cos(g.yaw), fz = std::sin(g.yaw);
            const float s = 2.0f + 2.0f * next_random_unit(world);
            const float a = FULL_TURN * next_random_unit(world);
            const float size = 0.06f + 0.06f * next_random_unit(world);
            world.particles.push_back(make_spark(g.x + 0.3f * fx, g.z + 0.3f * fz, s * fx + 0.6f * std::cos(a),
                                                 s * fz + 0.6f * std::sin(a), 0.5f, size,
                                                 colour_from_bytes(255, 150, 40, 255)));
        }
    }
}

// Chooses a goblin's next whim from one roll r. A band whose extra condition fails falls through
// to the later ones: with r = 0.65 and the player 10 units away the taunt is skipped and a
// firework follows if the particle limit allows, otherwise perhaps gossip.
void goblin_decide(WorldState& world, size_t index) {
    std::vector<Villager>& list = world.village.villagers;
    // Set before any branch returns, so the next decision is 3 to 9 seconds away whatever is
    // chosen now.
    list[index].decide_time = 3.0f + 6.0f * next_random_unit(world);
    const float r = next_random_unit(world);
    Villager& g = list[index];
    const float to_player = distance_to_player(world, g.x, g.z);

    if (r < 0.38f) {
        // The remainder 0 to 8 plus 1 gives an effect from 1 to 9, which keeps the bark lookup
        // within its ten entries. A new brew replaces one still working.
        g.effect = uint8_t(1 + next_random_output(world) % 9);
        spawn_speech_bubble(world, g.x, g.z, DRUNK_BARKS[g.effect], GREEN_BARK);
        g.effect_time = 6.0f + 6.0f * next_random_unit(world);
        if (to_player <= GOBLIN_EFFECT_RANGE) queue_sound(world, SOUND_DRINK, 0.25f);
        g.wait = 1.0f;
        return;
    }
    if (r < 0.62f && list.size() >= 2) {
        // Ten random draws, keeping the nearest visible villager that is neither this goblin nor a
        // guard. Drawing the same one twice changes nothing, as it is no nearer than itself. With
        // no pick the goblin does nothing new this time.
        int64_t pick = -1;
        float pick_distance = 0.0f;
        for (int t = 0; t < 10; ++t) {
            const size_t j = size_t(next_random_output(world) % list.size());
            if (j == index || list[j].guard != 0) continue;
            const float d = distance(g.x, g.z, list[j].x, list[j].z);
            if (d > GOBLIN_VICTIM_RANGE) continue;
            if (pick >= 0 && !(d < pick_distance)) continue;
            if (!line_is_clear(world.map, g.x, g.z, list[j].x, list[j].z)) continue;
            pick = int64_t(j);
            pick_distance = d;
        }
        if (pick >= 0) {
            spawn_speech_bubble(world, g.x, g.z, CHASE_BARKS[next_random_output(world) % CHASE_BARKS.size()],
                                ORANGE_BARK);
            g.chase = int32_t(pick);
        }
        return;
    }
    if (r < 0.7f && to_player <= GOBLIN_TAUNT_RANGE) {
        spawn_speech_bubble(world, g.x, g.z, "Oi, big 'un!", ORANGE_BARK);
        g.chase = -2;
        return;
    }
    if (r < 0.8f && world.village.village_particles.size() < FIREWORK_PARTICLE_LIMIT) {
        const float x = g.x, z = g.z;
        spawn_firework(world, x, z);
        if (to_player <= GOBLIN_EFFECT_RANGE) queue_sound(world, SOUND_BLAST, 0.3f);
        spawn_speech_bubble(world, x, z, is_outdoor(world.map) ? "FIREWORKS! Hehehe!" : "Sparklers! Hehehe!",
                            FIREWORK_BARK);
        return;
    }
    // The line is drawn before the 40% chance is rolled, so a silent goblin uses up the same
    // random numbers here as a talking one.
    const std::string_view line = GOSSIP[next_random_output(world) % GOSSIP.size()];
    if (next_random_unit(world) < 0.4f) spawn_speech_bubble(world, g.x, g.z, line, GOSSIP_BARK);
}

// The goblin at `index` bonks the villager at `victim`.
void bonk(WorldState& world, size_t index, size_t victim) {
    std::vector<Villager>& list = world.village.villagers;
    world.village.bonks = add_saturating(world.village.bonks, 1);
    Villager& g = list[index];
    Villager& v = list[victim];
    const float d = distance(g.x, g.z, v.x, v.z);
    float dx = 1.0f, dz = 0.0f;
    if (d >= 0.00001f) {
        dx = (v.x - g.x) / d;
        dz = (v.z - g.z) / d;
    }
    // Starts as the victim's own position, so a victim with no free spot in ten tries stays put.
    // Otherwise it flees roughly away from the goblin: the offset is 3 to 7 times a vector of
    // length 0.4 to 1.6.
    float cx = v.x, cz = v.z;
    for (int t = 0; t < 10; ++t) {
        const float a = FULL_TURN * next_random_unit(world);
        const float run = 3.0f + 4.0f * next_random_unit(world);
        const float x = v.x + run * (dx + 0.6f * std::cos(a)), z = v.z + run * (dz + 0.6f * std::sin(a));
        if (box_is_free(world.map, x, z, SPOT_HALF_SIZE)) {
            cx = x;
            cz = z;
            break;
        }
    }
    v.target_x = cx;
    v.target_z = cz;
    v.wait = 0.0f;
    // A goblin not already after a villager turns on its attacker, even if it was going for the
    // player, once it has stood for 0.8 seconds. The chase then overwrites the flight target set
    // above.
    if (v.goblin != 0 && v.chase < 0) {
        v.chase = int32_t(index);
        v.wait = 0.8f;
    }
    for (int k = 0; k < 8; ++k) {
        const float a = FULL_TURN * next_random_unit(world);
        world.particles.push_back(make_spark(v.x, v.z, 2.0f * std::cos(a), 2.0f * std::sin(a), 0.5f, 0.06f,
                                             colour_from_bytes(255, 240, 140, 255)));
    }
    spawn_speech_bubble(world, v.x, v.z, v.goblin != 0 ? "OW! Right, you're dead!" : "Eek! Goblins!", HURT_BARK);
    if (distance_to_player(world, v.x, v.z) <= BONK_HEARD) queue_sound(world, SOUND_THUD, 0.3f);
    g.wait = 1.0f;
    // With its own chase cleared, the attacker can take up a chase in turn when it is bonked back,
    // so two goblins may keep trading blows.
    g.chase = -1;
}

// Runs in a fixed order: brew effect, decision or raid rule, speed, then waiting or walking. A
// brew drunk in this tick therefore already counts for the speed and the pause.
void update_goblin(WorldState& world, size_t index, const TickFactors& f) {
    std::vector<Villager>& list = world.village.villagers;
    {
        Villager& g = list[index];
        g.effect_time -= f.dt;
        if (g.effect_time <= 0.0f) g.effect = 0;
        goblin_effect_sparks(world, g, f.dt);
        g.decide_time -= f.dt;
        // A raid ends chases and holds back new decisions, though the decision time runs on, so a
        // goblin may decide on the first tick after the raid.
        if (f.raid) {
            g.chase = -1;
            if (distance(g.target_x, g.target_z, g.home_x, g.home_z) > GOBLIN_RAID_LEASH) {
                g.target_x = g.home_x;
                g.target_z = g.home_z;
            }
        } else if (g.decide_time <= 0.0f) {
            goblin_decide(world, index);
        }
    }
    Villager& g = list[index];
    // The raid speed replaces the brew's speed. Chasing a villager adds 35%, so effect 7 reaches
    // 6.5 * 1.35 = 8.775 units per second; going for the player (-2) gets no such bonus.
    float speed = g.effect == 1 ? 1.5f : g.effect == 2 ? 2.8f : g.effect == 7 ? 6.5f : 2.2f;
    if (f.raid) speed = 3.2f;
    if (g.chase >= 0) speed *= 1.35f;

    if (g.wait > 0.0f) {
        g.wait -= f.dt;
    } else {
        bool walk = true;
        if (g.chase == -2) {
            PlayerState& p = world.player;
            g.target_x = p.player_pos.x;
            g.target_z = p.player_pos.y;
            const float d = distance(g.x, g.z, p.player_pos.x, p.player_pos.y);
            // Within reach the goblin shoves the player 0.45 units away from itself. If that spot
            // is blocked the player stays, but the tag still counts and the chase ends.
            if (d <= 0.8f) {
                float dx = 0.45f, dz = 0.0f;
                if (d >= 0.00001f) {
                    dx = 0.45f * (p.player_pos.x - g.x) / d;
                    dz = 0.45f * (p.player_pos.y - g.z) / d;
                }
                if (circle_is_free(world.map, p.player_pos.x + dx, p.player_pos.y + dz, 0.3f)) {
                    p.player_pos.x += dx;
                    p.player_pos.y += dz;
                }
                spawn_speech_bubble(world, g.x, g.z, "Hehehe! Tag, you're it!", GREEN_BARK);
                g.wait = 1.2f;
                queue_sound(world, SOUND_THUD, 0.3f);
                g.chase = -1;
                walk = false;
            }
        } else if (g.chase >= 0 && size_t(g.chase) >= list.size()) {
            g.chase = -1;
        } else if (g.chase >= 0) {
            const size_t victim = size_t(g.chase);
            g.target_x = list[victim].x;
            g.target_z = list[victim].z;
            if (distance(g.x, g.z, list[victim].x, list[victim].z) <= 0.65f) {
                bonk(world, index, victim);
                walk = false;
            }
        }
        if (walk) {
            Villager& w = list[index];
            const float d = distance(w.x, w.z, w.target_x, w.target_z);
            if (d >= ARRIVED) {
                // An obstacle ends a chase of either kind, as there is no path finding round it.
                if (!walk_towards_target(world, w, d, speed, 7.0f, f.dt)) w.chase = -1;
            } else {
                // Effect 7 allows no rest between walks; otherwise the pause is 0.5 to 3.5
                // seconds. The next spot lies between 0.5 and wander_radius from home.
                w.wait = w.effect == 7 ? 0.0f : 0.5f + 3.0f * next_random_unit(world);
                pick_new_target(world, w, 12, w.home_x, w.home_z, 0.5f, w.wander_radius - 0.5f);
            }
        }
    }
    Villager& s = list[index];
    // Added after the walking, because a step sets the yaw afresh. At 14 radians per second a
    // standing goblin spins a little over twice a second.
    if (s.effect == 4) s.yaw += 14.0f * f.dt;
}

void push_out_of_players_way(WorldState& world) {
    const Vec2 p = world.player.player_pos;
    for (Villager& v : world.village.villagers) {
        const float d = distance(v.x, v.z, p.x, p.y);
        if (!(d < PUSH_OUT)) continue;
        float x = p.x + PUSH_TO, z = p.y;
        if (d >= 0.00001f) {
            x = p.x + PUSH_TO * (v.x - p.x) / d;
            z = p.y + PUSH_TO * (v.z - p.y) / d;
        }
        // A villager with no free ground at the new spot is left overlapping the player rather
        // than pushed into a wall.
        if (circle_is_free(world.map, x, z, WALKER_RADIUS)) {
            v.x = x;
            v.z = z;
        }
    }
}

}  // namespace

float archer_arrow_damage(uint64_t quest) { return 14.0f + 2.0f * float(quest); }

void spawn_speech_bubble(WorldState& world, float x, float z, std::string_view text, Colour colour) {
    // Counts floating texts of any origin. Stored bubbles sit 0.3 below their speaker's z, which
    // shifts the spacing: a bubble from z = 14.2 is kept at 13.9, so a new one at z = 10 and the
    // same x is 3.9 away and is dropped.
    for (const FloatingText& t : world.floating_texts)
        if (distance(t.x, t.y, x, z) <= BUBBLE_SPACING) return;
    if (distance_to_player(world, x, z) > BUBBLE_HEARING || world.floating_texts.size() >= BUBBLE_LIMIT) return;
    FloatingText bubble;
    bubble.text = std::string(text);
    bubble.x = x;
    bubble.y = z - 0.3f;
    bubble.color = colour;
    bubble.life = BUBBLE_LIFE;
    bubble.emphasis = 0;
    world.floating_texts.push_back(std::move(bubble));
}

void village_tick(WorldState& world, float dt, bool interact) {
    VillageState& v = world.village;
    v.tipsiness = std::max(0.0f, v.tipsiness - dt);
    step_village_particles(world, dt);

    if (!v.villagers.empty()) {
        TickFactors f;
        f.dt = dt;
        // Read before step_raid runs, so a raid that starts or ends there reaches the villagers on
        // the next tick.
        f.raid = v.raid_wave != 0;
        f.gnome_speed = f.raid ? GNOME_RAID_SPEED : GNOME_SPEED;
        // Capped at 1 so that a long frame cannot turn a figure past its goal; the cap takes hold
        // above 0.25 seconds here and above a third of a second for archers.
        f.k4 = std::min(4.0f * dt, 1.0f);
        f.k3 = std::min(3.0f * dt, 1.0f);
        for (size_t i = 0; i < v.villagers.size(); ++i) {
            Villager& walker = v.villagers[i];
            if (walker.goblin != 0) update_goblin(world, i, f);
            else if (walker.guard != 0) update_archer(world, walker, f);
            else update_gnome(world, walker, f);
        }
        push_out_of_players_way(world);
    }
    // In the tavern the villagers and particles still move, but the raid and the plots stand
    // still. An open prompt holds back just the plots.
    if (v.in_tavern != 0) return;
    step_raid(world, dt);
    if (world.prompt) return;
    run_plot_interactions(world, interact);
}
