/*
 * Advances the player by one frame in two stages. run_player_prologue handles what must go on
 * during a hit pause: the clock, mouse look, jump flight, messages and the input buffers; it
 * returns false while the pause lasts. update_player then builds a MoveIntents from the command or
 * the autopilot and passes it through the steps in a fixed order. The steps share PlayerState, and
 * its timers decide which actions exclude each other, so moving a step changes what the later ones
 * see. Movement comes after the actions, and interaction last, from the settled position.
 */
#include "game/player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/boons.h"
#include "game/damage.h"
#include "game/depth_map.h"
#include "game/interaction.h"
#include "game/melee.h"
#include "game/particles.h"
#include "game/rng.h"
#include "game/spell_book.h"
#include "game/spells.h"
#include "game/village_services.h"
#include "game/world.h"
#include "platform/input.h"
#include "game/fixed_keys.h"
#include "platform/keys.h"
#include "game/scalar.h"

namespace {

// Boon slots read here.

constexpr uint8_t BREW_STAMINA = 1 << 2;  // stamina regeneration × 1.4, speed × 1.15

float length2(Vec2 v) { return v.x * v.x + v.y * v.y; }
float distance(Vec2 a, Vec2 b) { return length(Vec2{a.x - b.x, a.y - b.y}); }

Vec2 normalised(Vec2 v) {
    float l = length(v);
    // A zero vector stays zero, so callers need no check of their own before using it as a
    // direction.
    return l > 0.0f ? Vec2{v.x / l, v.y / l} : Vec2{};
}

MoveIntents intents_from_command(const WorldState& world, const PlayerCommand& c) {
    const PlayerState& p = world.player;
    MoveIntents in;
    Vec2 fwd{std::cos(p.yaw), std::sin(p.yaw)};
    Vec2 sum{};
    if (c.forward) sum = Vec2{sum.x + fwd.x, sum.y + fwd.y};
    if (c.back) sum = Vec2{sum.x - fwd.x, sum.y - fwd.y};
    // The sideways vectors are forward turned a quarter. At yaw 0 forward is (1, 0), left is (0,
    // -1) and right is (0, 1).
    if (c.left) sum = Vec2{sum.x + fwd.y, sum.y - fwd.x};
    if (c.right) sum = Vec2{sum.x - fwd.y, sum.y + fwd.x};
    // Normalising keeps diagonals from being faster. The threshold treats the rounding residue of
    // opposite keys as no movement.
    in.move = length2(sum) > 1e-12f ? normalised(sum) : Vec2{};
    in.attack = c.attack;
    in.attack_pressed = c.attack_pressed;
    in.cast = c.cast;
    in.roll = c.roll;
    in.flask = c.flask;
    in.interact = c.interact;
    in.sprint = c.sprint;
    in.jump = c.jump;
    in.crouch = c.crouch;
    in.shield = c.guard;
    in.aim_point = Vec2{p.player_pos.x + AIM_DISTANCE * fwd.x, p.player_pos.y + AIM_DISTANCE * fwd.y};
    return in;
}

// The harness autopilot: fight the nearest creature, or walk to the next
// unused reliquary or saint, else the way down.
MoveIntents intents_from_autopilot(WorldState& world) {
    PlayerState& p = world.player;
    MoveIntents in;
    if (!world.creatures.empty()) {
        size_t best = 0;
        float best_d = distance(p.player_pos, world.creatures[0].pos);
        for (size_t i = 1; i < world.creatures.size(); ++i) {
            float d = distance(p.player_pos, world.creatures[i].pos);
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        Vec2 target = world.creatures[best].pos;
        // A far or hidden target is reached by placing the player directly on a free spot 1.2 to 3
        // units from it. If twelve tries find none, the position stays as it was.
        if (best_d > 9.0f || !line_is_clear(world.map, p.player_pos.x, p.player_pos.y, target.x, target.y)) {
            for (int attempt = 0; attempt < 12; ++attempt) {
                float a = FULL_TURN * draw_random_unit(world.rng);
                float r = 1.2f + 1.8f * draw_random_unit(world.rng);
                Vec2 spot{target.x + r * std::cos(a), target.y + r * std::sin(a)};
                if (box_is_free(world.map, spot.x, spot.y, 0.3f)) {
                    p.player_pos = spot;
                    break;
                }
            }
        }
        Vec2 to{target.x - p.player_pos.x, target.y - p.player_pos.y};
        float d = length(to);
        Vec2 dir = d > 0.00001f ? Vec2{to.x / d, to.y / d} : Vec2{1.0f, 0.0f};
        p.yaw = std::atan2(dir.y, dir.x);
        // Closes in until 1.3 units away, then moves at right angles to the target, which circles
        // it.
        in.move = d > 1.3f ? dir : Vec2{-dir.y, dir.x};
        in.attack = true;
        in.cast = draw_random_unit(world.rng) < 0.04f;
        in.roll = draw_random_unit(world.rng) < 0.03f;
        if (p.health < 0.5f * p.max_health) in.flask = draw_random_unit(world.rng) < 0.1f;
        in.aim_point = target;
        return in;
    }
    // The exit is the default. Each match below overwrites the target, so the last one in list
    // order wins.
    Vec2 target = world.map.exit;
    for (const LevelObject& o : world.objects)
        if ((o.kind == OBJECT_RELIQUARY || o.kind == OBJECT_WEEPING_SAINT) && o.used == 0)
            target = Vec2{o.x, o.y + 0.8f};
    if (distance(p.player_pos, target) > 0.5f) p.player_pos = target;
    in.interact = true;
    in.aim_point = Vec2{target.x + 1.0f, target.y};
    return in;
}

void run_firebomb(WorldState& world) {
    PlayerState& p = world.player;
    if (!is_key_pressed(FIREBOMB_KEY) || p.bombs == 0) return;
    p.bombs -= 1;
    // The landing point comes from the same helper other code can call, and the ring uses the
    // blast's own 2.8 radius so the two match on screen.
    Vec2 at = firebomb_landing_point(world);
    explode_at(world, at.x, at.y, 2.8f, 75.0f);
    push_plain_ring(world, at.x, at.y, 2.8f, 0.5f, colour_from_bytes(255, 120, 40));
    queue_sound(world, SOUND_THUD, 1.0f);
    queue_sound(world, SOUND_BLAST, 0.9f);
    world.shake = std::max(world.shake, 0.5f);
}

void run_elixir(WorldState& world) {
    PlayerState& p = world.player;
    // At full health the key does nothing, so an elixir is not wasted.
    if (!is_key_pressed(ELIXIR_KEY) || p.elixirs == 0 || !(p.health < p.max_health)) return;
    p.elixirs -= 1;
    p.health = p.max_health;
    p.focus = 100.0f;
    queue_sound(world, SOUND_DRINK, 0.9f);
    spawn_particles(world, p.player_pos.x, p.player_pos.y, 24, colour_from_bytes(140, 255, 160), 3.5f, 1);
}

void run_roll(WorldState& world, const MoveIntents& in) {
    PlayerState& p = world.player;
    // A press during a roll returns before the buffer is cleared, so it can still start the next
    // roll if the buffer has not run out.
    if (!in.roll || p.roll_timer > 0.0f) return;
    // Cleared even when stamina is too low; otherwise the refusal sound would repeat on each frame
    // the buffer lasts.
    p.roll_buffer = 0.0f;
    if (p.stamina < ROLL_STAMINA_NEEDED) {
        queue_sound(world, SOUND_REFUSE, 0.4f);
        return;
    }
    p.slide_timer = 0.0f;
    // Without movement input the roll goes the way the player faces.
    p.roll_dir = length(in.move) > 0.1f ? in.move : Vec2{std::cos(p.facing), std::sin(p.facing)};
    p.roll_timer = ROLL_TIME;
    // The larger value is kept so that a roll never shortens a longer protection already running.
    p.invuln_timer = std::max(p.invuln_timer, 0.3f);
    p.stamina = std::max(p.stamina - ROLL_STAMINA_COST, 0.0f);
    p.stamina_delay = 0.55f;
    // run_melee_step comes later in the same frame and would otherwise finish the swing.
    cancel_swing(world);
    // Rolling interrupts a drink. The flask was already taken when drinking began, so it is lost
    // without healing.
    p.drink_timer = 0.0f;
    queue_sound(world, SOUND_ROLL, 0.6f);
    if (uint8_t n = p.boons[BOON_WRAITHSTEP]; n > 0)
        explode_at(world, p.player_pos.x, p.player_pos.y, 2.0f, 20.0f * static_cast<float>(n));
}

void run_flask(WorldState& world, const MoveIntents& in, float dt) {
    PlayerState& p = world.player;
    // The buffer is cleared only once the player can act, so a press made slightly early, such as
    // late in a swing, still works.
    if (in.flask && player_is_free(world) && p.swing_timer <= 0.0f) {
        p.flask_buffer = 0.0f;
        if (p.flasks > 0 && p.health < p.max_health) {
            p.flasks -= 1;
            p.drink_timer = 0.65f;
            queue_sound(world, SOUND_DRINK, 0.7f);
        } else {
            queue_sound(world, SOUND_REFUSE, 0.4f);
        }
    }
    if (p.drink_timer > 0.0f) {
        p.drink_timer -= dt;
        // Healing comes when the 0.65 s drink ends, not when it starts. With two Deep Flask stacks
        // h is 45 × 1.5 = 67.5.
        if (p.drink_timer <= 0.0f) {
            float h = 45.0f * (1.0f + 0.25f * static_cast<float>(p.boons[BOON_DEEP_FLASK]));
            p.health = std::min(p.health + h, p.max_health);
            spawn_particles(world, p.player_pos.x, p.player_pos.y, 16, colour_from_bytes(255, 190, 90), 3.0f, 1);
            push_healing_text(world.floating_texts, static_cast<uint32_t>(h), p.player_pos.x, p.player_pos.y - 0.6f);
        }
    }
}

void run_movement(WorldState& world, const MoveIntents& in, float dt) {
    PlayerState& p = world.player;
    bool on_ground = p.jump_height <= 0.001f;

    // Slide start: the sprint flag of the previous frame gates it.
    float mv = length(p.move_vel);
    // Crouching clears sprinting further down, so this test must come before that update. The
    // speed test also keeps the division by mv below away from zero.
    if (in.crouch && p.slide_timer <= 0.0f && p.sprinting && p.roll_timer <= 0.0f && on_ground &&
        p.stamina >= 6.0f && mv > 3.0f) {
        p.slide_timer = 0.62f;
        // A full sprint of 5.55 starts the slide at about 7.5; slower starts count as 5.5 and give
        // about 7.4.
        float s = std::max(mv, 5.5f) * 1.35f;
        p.slide_vel = Vec2{p.move_vel.x / mv * s, p.move_vel.y / mv * s};
        p.stamina = std::max(p.stamina - 6.0f, 0.0f);
        p.stamina_delay = std::max(p.stamina_delay, 0.4f);
        queue_sound(world, SOUND_ROLL, 0.5f);
    }

    float crouch_target = p.dead ? 0.0f : ((in.crouch || p.slide_timer > 0.0f) ? 1.0f : 0.0f);
    // The cap of 1 stops a frame longer than 1/12 s from overshooting the target.
    p.crouch_amount += (crouch_target - p.crouch_amount) * std::min(12.0f * dt, 1.0f);

    p.sprinting = in.sprint && !p.guard_up && !in.crouch && on_ground && p.slide_timer <= 0.0f &&
                  length(in.move) > 0.1f && p.stamina > 1.0f && p.swing_timer <= 0.0f && p.roll_timer <= 0.0f &&
                  p.drink_timer <= 0.0f;

    if (on_ground && (in.jump || p.jump_buffer > 0.0f) && p.roll_timer <= 0.0f && p.stamina >= 7.0f) {
        p.jump_buffer = 0.0f;
        // Jumping out of a slide keeps the slide's speed as ordinary velocity, which the weak air
        // control then preserves.
        if (p.slide_timer > 0.0f) {
            p.move_vel = p.slide_vel;
            p.slide_timer = 0.0f;
        }
        p.sprinting = false;
        // Just above the 0.001 ground limit, so the rest of this frame already treats the player
        // as airborne. The prologue takes over from the next frame; 5.4 against gravity 16 rises
        // about 0.9 units and lasts about 0.68 s.
        p.jump_height = 0.002f;
        p.jump_speed = 5.4f;
        p.stamina = std::max(p.stamina - 7.0f, 0.0f);
        p.stamina_delay = std::max(p.stamina_delay, 0.3f);
        queue_sound(world, SOUND_ROLL, 0.35f);
    }

    float speed = p.sprinting ? 5.55f : (in.crouch ? 1.85f : 3.7f);
    speed *= 1.0f + 0.08f * static_cast<float>(p.boons[BOON_DAWN_LANTERN]);
    if (p.brew & BREW_STAMINA) speed *= 1.15f;

    Vec2 v;
    if (p.roll_timer > 0.0f) {
        p.roll_timer -= dt;
        float t = std::clamp(p.roll_timer / ROLL_TIME, 0.0f, 1.0f);
        // Starts near 14.5 units a second and falls evenly to 5 as the timer runs out.
        v = Vec2{p.roll_dir.x * (5.0f + 9.5f * t), p.roll_dir.y * (5.0f + 9.5f * t)};
        // Ordinary velocity is cleared, so the player accelerates from rest when the roll ends.
        p.move_vel = Vec2{};
    } else if (p.slide_timer > 0.0f) {
        p.slide_timer -= dt;
        float s = std::max(length(p.slide_vel) - 7.5f * dt, 0.0f);
        Vec2 sv = normalised(p.slide_vel);
        // Input only bends the direction; the speed is set apart from it and falls by 7.5 a
        // second. From 7.5 it is still about 2.8 when the 0.62 s run out.
        Vec2 dir = normalised(Vec2{sv.x + in.move.x * 1.8f * dt, sv.y + in.move.y * 1.8f * dt});
        p.slide_vel = Vec2{dir.x * s, dir.y * s};
        p.move_vel = p.slide_vel;
        v = p.slide_vel;
        if (s < 2.0f) p.slide_timer = 0.0f;
    } else {
        // The first match wins, so the slowdowns never multiply together.
        float f = p.swing_timer > 0.0f ? 0.35f : (p.drink_timer > 0.0f ? 0.4f : (p.guard_up ? 0.58f : 1.0f));
        // Quick response on the ground, weak steering in the air, and almost no braking there
        // without input, so a jump keeps its momentum.
        float rate = p.jump_height <= 0.001f ? 14.0f : (length2(in.move) >= 0.01f ? 3.0f : 0.7f);
        float k = 1.0f - std::exp(-rate * dt);
        p.move_vel.x += (in.move.x * speed * f - p.move_vel.x) * k;
        p.move_vel.y += (in.move.y * speed * f - p.move_vel.y) * k;
        v = p.move_vel;
    }

    // Knockback, which includes the melee lunge, is added on top of whatever motion was chosen.
    Vec2 d{dt * (v.x + p.knock_vel.x), dt * (v.y + p.knock_vel.y)};
    float damp = std::exp(-9.0f * dt);
    p.knock_vel = Vec2{p.knock_vel.x * damp, p.knock_vel.y * damp};

    // Sub-steps of at most 0.2 units, x then y, each only onto free ground.
    Vec2 start = p.player_pos;
    float dl = length(d);
    // A move of 0.5 becomes three steps of 0.167, which keeps a fast roll from jumping over a thin
    // wall. A length that is not finite gives no steps, so the position stays intact.
    int n = std::isfinite(dl) ? std::max(static_cast<int>(std::ceil(dl / 0.2f)), 1) : 0;
    bool blocked = !std::isfinite(dl);
    Vec2 pos = p.player_pos;
    for (int i = 0; i < n; ++i) {
        float nx = pos.x + d.x / static_cast<float>(n);
        // Testing the axes separately lets the player glide along a wall when only one of them is
        // blocked.
        if (circle_is_free(world.map, nx, pos.y, PLAYER_RADIUS)) pos.x = nx;
        else blocked = true;
        float ny = pos.y + d.y / static_cast<float>(n);
        if (circle_is_free(world.map, pos.x, ny, PLAYER_RADIUS)) pos.y = ny;
        else blocked = true;
    }
    p.player_pos = pos;
    Vec2 done{pos.x - start.x, pos.y - start.y};
    if (blocked) {
        if (p.slide_timer > 0.0f) {
            p.slide_timer = 0.0f;
            p.move_vel = Vec2{p.move_vel.x * 0.3f, p.move_vel.y * 0.3f};
        }
        // Only the axis that fell short loses its speed. The negated comparison also catches
        // values that are not numbers.
        if (!(std::fabs(done.x - d.x) <= 0.001f)) p.move_vel.x = 0.0f;
        if (!(std::fabs(done.y - d.y) <= 0.001f)) p.move_vel.y = 0.0f;
    }

    if (length2(in.move) > 0.01f || length2(p.move_vel) > 0.04f)
        p.moving = length2(done) > (0.15f * dt) * (0.15f * dt);
    else
        p.moving = false;

    if (p.moving && p.jump_height <= 0.001f && p.roll_timer <= 0.0f && p.slide_timer <= 0.0f) {
        float before = std::floor(p.stride / HALF_TURN);
        p.stride += length(done) * 2.7f;
        // A step sounds each time the stride passes a multiple of half a turn, about every 1.16
        // units at 2.7 radians per unit.
        if (std::floor(p.stride / HALF_TURN) > before)
            queue_sound(world, SOUND_FOOTSTEP, p.sprinting ? 0.54f : (in.crouch ? 0.17f : 0.32f));
    }

    // Sprinting in place against a wall costs nothing. The short delay set here holds back
    // regeneration while stamina is draining.
    if (p.sprinting && p.moving) {
        p.stamina = std::max(p.stamina - 15.0f * dt, 0.0f);
        p.stamina_delay = std::max(p.stamina_delay, 0.25f);
    }
}

void push_out_of_objects(WorldState& world) {
    PlayerState& p = world.player;
    for (const LevelObject& o : world.objects) {
        // The radius is compared with the player's centre, so it has to allow for the player's own
        // width.
        float r = object_solid_radius(o.kind, o.variant, o.used);
        if (r <= 0.0f) continue;
        Vec2 off{p.player_pos.x - o.x, p.player_pos.y - o.y};
        float d = length(off);
        // At the exact centre there is no direction to push in, and dividing by d would fail.
        if (d > 0.001f && d < r) {
            Vec2 c{o.x + off.x / d * r, o.y + off.y / d * r};
            // A push into a wall is skipped. Later objects in the list test against the position
            // left by earlier ones.
            if (circle_is_free(world.map, c.x, c.y, PLAYER_RADIUS)) p.player_pos = c;
        }
    }
}

void add_dust(WorldState& world) {
    PlayerState& p = world.player;
    if (!(p.roll_timer > 0.0f || p.slide_timer > 0.0f)) return;
    // Roughly three frames in five leave a puff during a roll or slide; at other times no number
    // is drawn.
    if (!(draw_random_unit(world.rng) < 0.6f)) return;
    float a = FULL_TURN * draw_random_unit(world.rng);
    Particle d;
    d.x = p.player_pos.x;
    d.y = p.player_pos.y;
    d.vx = 0.5f * std::cos(a);
    d.vy = 0.5f * std::sin(a);
    d.life = 0.3f;
    d.full_life = 0.3f;
    d.size = 0.16f;
    d.color = colour_from_bytes(120, 120, 140, 128);
    d.drag = 2.0f;
    d.glow = 0;
    world.particles.push_back(d);
}

}  // namespace

float object_solid_radius(uint8_t kind, uint8_t variant, uint8_t used) {
    switch (kind) {
        case OBJECT_RELIQUARY: return 0.62f;
        // Breaking a container opens the way through it.
        case OBJECT_CONTAINER: return used ? 0.0f : 0.5f;
        case OBJECT_WEEPING_SAINT: return 0.68f;
        case OBJECT_BRAZIER: return 0.6f;
        case OBJECT_GNOME_TRADER: return 1.06f;
        case OBJECT_ELDER: return 1.96f;
        case OBJECT_FORGE:
        case OBJECT_OVEN:
        case OBJECT_POST: return 1.21f;
        case OBJECT_YARD_PIECE: return 1.46f;
        case OBJECT_VILLAGE_FOLK: return 0.61f;
        case OBJECT_FIXTURE:
            switch (variant) {
                case 0: return 1.81f;
                case 1: return 2.16f;
                case 2: return 2.86f;
                case 4: return 1.26f;
                case 5: return 1.36f;
                case 9: return 0.58f;
                default: return 0.0f;  // tavern door, lamps and other open fixtures
            }
        default: return 0.0f;
    }
}

bool player_is_free(const WorldState& world) {
    const PlayerState& p = world.player;
    // A running swing is not part of this test, so run_flask checks the swing timer itself.
    return p.roll_timer <= 0.0f && !p.guard_up && p.drink_timer <= 0.0f;
}

Vec2 firebomb_landing_point(const WorldState& world) {
    const PlayerState& p = world.player;
    Vec2 step{0.3f * std::cos(p.yaw), 0.3f * std::sin(p.yaw)};
    Vec2 at = p.player_pos;
    // Thirteen steps of 0.3 give a throw of up to 3.9 units. It ends at the last point in an open
    // cell, or at the player's feet if the first step is blocked.
    for (int i = 0; i < 13; ++i) {
        Vec2 next{at.x + step.x, at.y + step.y};
        if (!cell_is_open(world.map, cell_of(next.x), cell_of(next.y))) break;
        at = next;
    }
    return at;
}

bool run_player_prologue(WorldState& world, const PlayerCommand& command, float dt) {
    PlayerState& p = world.player;
    world.clock += dt;

    if (command.cursor_grabbed && !p.autopilot && !p.dead) {
        float w = static_cast<float>(screen_width());
        float h = static_cast<float>(std::max(screen_height(), 1));
        // Normalised -1..1 across the window: one pixel is 2/W across, 2/H down.
        float dx = -command.look_dx * 2.0f / std::max(w, 1.0f);
        float dy = -command.look_dy * 2.0f / h;
        // A bigger jump within one frame is dropped whole instead of being clamped.
        if (std::sqrt(dx * dx + dy * dy) < MOUSE_JUMP_LIMIT) {
            float k = 1.15f * p.look_speed;
            // The w / h factor cancels the width, so a pixel turns the view equally far sideways
            // and up or down. Ten pixels at height 1080 and look speed 1 give about 0.021 radians.
            p.yaw -= dx * k * w / h;
            p.pitch = std::clamp(p.pitch + dy * k, -PITCH_LIMIT, PITCH_LIMIT);
        }
    }

    if (command.jump && !p.autopilot) p.jump_buffer = JUMP_BUFFER_TIME - dt;
    else p.jump_buffer -= dt;

    p.landing_dip -= dt;

    // The speed test lets a player on the ground with upward speed take off too.
    if (p.jump_height > 0.0f || p.jump_speed > 0.0f) {
        p.jump_speed += -16.0f * dt;
        p.jump_height += dt * p.jump_speed;
        if (p.jump_height <= 0.0f) {
            // A normal jump lands at about -5.4 and gets the dip and thud; a very short drop stays
            // silent.
            if (p.jump_speed < -3.0f) {
                p.landing_dip = 0.2f;
                queue_sound(world, SOUND_THUD, 0.25f);
            }
            p.jump_height = 0.0f;
            p.jump_speed = 0.0f;
        }
    }

    world.toast_time -= dt;
    // One message can wait behind the current one and is shown with its own time.
    if (world.toast_time <= 0.0f && !world.toast_next.empty()) {
        world.toast.swap(world.toast_next);
        world.toast_next.clear();
        world.toast_time = world.toast_next_time;
    }
    world.shake = std::max(world.shake - 1.6f * dt, 0.0f);
    p.roll_buffer -= dt;
    p.cast_buffer -= dt;
    p.flask_buffer -= dt;
    p.interact_buffer -= dt;
    if (!p.autopilot) {
        // Set after the countdown above, so a fresh press gets its whole time. This happens before
        // the pause check, so a press during a hit pause is remembered.
        if (command.roll) p.roll_buffer = ACTION_BUFFER_TIME;
        if (command.cast) p.cast_buffer = ACTION_BUFFER_TIME;
        if (command.flask) p.flask_buffer = ACTION_BUFFER_TIME;
        if (command.interact) p.interact_buffer = ACTION_BUFFER_TIME;
    }

    // Everything above has already run when this returns, but run_time and the death timer stand
    // still during the pause.
    if (world.hitstop > 0.0f) {
        world.hitstop -= dt;
        return false;
    }

    if (p.dead) {
        p.death_timer -= dt;
        // The request is made only when no other is pending, so it does not replace one.
        if (p.death_timer <= 0.0f && world.action == REQUEST_NONE) world.action = REQUEST_DEATH;
    } else {
        world.run_time += dt;
    }
    return true;
}

void update_player(WorldState& world, const PlayerCommand& command, float dt, uint8_t voice_spell) {
    PlayerState& p = world.player;
    if (p.dead) return;
    // An out-of-range value becomes the no-spell marker before the cast step receives it.
    if (voice_spell >= SPELL_COUNT) voice_spell = NO_VOICE_SPELL;

    MoveIntents in = p.autopilot ? intents_from_autopilot(world) : intents_from_command(world, command);

    // Receives the intents by reference before the other steps, so it can change them. The
    // buffered actions are written afterwards and replace those fields.
    if (world.in_village && !p.autopilot) run_build_controls(world, in);

    if (p.autopilot) {
        in.crouch = std::sin(0.9f * world.clock) > 0.93f;
    } else {
        in.roll = p.roll_buffer > 0.0f;
        in.cast = p.cast_buffer > 0.0f;
        in.flask = p.flask_buffer > 0.0f;
        in.interact = p.interact_buffer > 0.0f;
        // Interact is used up at once, whether or not something was in reach; the roll and flask
        // steps clear their own buffers.
        p.interact_buffer = 0.0f;
    }

    p.combo_lock -= dt;
    p.combo_window -= dt;
    p.invuln_timer -= dt;
    p.pact_flash -= dt;
    p.spell_cooldown -= dt;
    p.focus = std::min(p.focus + 7.0f * dt, 100.0f);

    run_wisp_step(world, dt);

    p.stamina_delay -= dt;
    // The shown health trails behind a loss, but max makes it jump up at once with healing, so it
    // is never below the real value.
    p.health_shown = std::max(p.health, p.health_shown + (p.health - p.health_shown) * std::min(3.0f * dt, 1.0f));
    if (p.stamina_delay <= 0.0f) {
        // Endurance 2 gives 40 a second, or 56 with the brew.
        float regen = (34.0f + 3.0f * static_cast<float>(p.endurance)) * ((p.brew & BREW_STAMINA) ? 1.4f : 1.0f);
        p.stamina = std::min(p.stamina + regen * dt, p.max_stamina);
    }

    // Facing is frozen during a swing or roll, so turning the view does not twist the body halfway
    // through the action.
    if (p.swing_timer <= 0.0f && p.roll_timer <= 0.0f && distance(in.aim_point, p.player_pos) > 0.05f)
        p.facing = std::atan2(in.aim_point.y - p.player_pos.y, in.aim_point.x - p.player_pos.x);

    // The book comes first because the shield and weapon keys test book_open.
    if (!p.autopilot) run_book_controls(world, in, dt);
    run_shield_step(world, in, dt);
    if (!p.autopilot) {
        run_weapon_keys(world);
        run_firebomb(world);
        run_elixir(world);
    }
    run_roll(world, in);
    run_melee_step(world, in, dt);
    run_cast_step(world, in, voice_spell);
    run_flask(world, in, dt);
    run_movement(world, in, dt);
    // Follows the movement so that its result is corrected before dust and interaction use the
    // position.
    push_out_of_objects(world);
    add_dust(world);
    run_interaction_step(world, dt, in.interact);
}
