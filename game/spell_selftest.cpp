// The spell and reliquary self-test ("systems"): a reliquary opened twice,
// every spell cast on a fresh world with its cost and effect checked, the
// Skeleton Knight's frontal guard, and a voice cast through one world step.
#include <cmath>
#include <cstdio>

#include "game/damage.h"
#include "game/player.h"
#include "game/population.h"
#include "game/reliquaries.h"
#include "game/spells.h"
#include "game/world.h"
#include "game/world_update.h"
#include "platform/env.h"

namespace {

bool near(float a, float b, float tolerance = 0.0001f) { return std::fabs(a - b) <= tolerance; }

int owned_count(const PlayerState& p) {
    int n = 0;
    for (uint8_t o : p.owned) n += o ? 1 : 0;
    return n;
}

// Casts a spell from full focus with no cooldown; true when focus fell by its cost.
bool cast_from_full(WorldState& w, uint8_t spell, Vec2 aim) {
    w.player.focus = 100.0f;
    w.player.spell_cooldown = 0.0f;
    w.player.spell = spell;
    cast_spell(w, aim);
    return near(w.player.focus, 100.0f - SPELLS[spell].cost);
}

}  // namespace

SpellSelftest run_spell_selftest_checks() {
    SpellSelftest r;
    bool ok = true;
    WorldState a = new_game_state(7);
    PlayerState& p = a.player;
    const Vec2 p0 = p.player_pos;
    const Vec2 ahead{p0.x + 1.0f, p0.y};

    // 1-2. The reliquary: one weapon found, opened, the relic choice asked; once only.
    size_t reliquary = a.objects.size();
    for (size_t i = 0; i < a.objects.size(); ++i)
        if (a.objects[i].kind == OBJECT_RELIQUARY) {
            reliquary = i;
            break;
        }
    if (reliquary == a.objects.size()) return r;
    int owned_before = owned_count(p);
    open_reliquary(a, reliquary);
    ok &= owned_count(p) == owned_before + 1 && a.objects[reliquary].used == 1 &&
          a.objects[reliquary].opened.has_value() && a.action == REQUEST_RELIC_CHOICE;
    int owned_after = owned_count(p);
    size_t loot_after = a.loot.size();
    open_reliquary(a, reliquary);
    ok &= owned_count(p) == owned_after && a.loot.size() == loot_after;

    // 3. Soul Bolt.
    p.focus = 100.0f;
    p.spell = SPELL_SOUL_BOLT;
    size_t shots = a.projectiles.size();
    cast_spell(a, ahead);
    ok &= a.projectiles.size() > shots && near(p.focus, 80.0f);

    // 4. The cooldown refuses Witchfire Nova; then it burns a Hollow beside the player.
    p.spell = SPELL_WITCHFIRE_NOVA;
    cast_spell(a, p0);
    ok &= near(p.focus, 80.0f);
    p.spell_cooldown = 0.0f;
    spawn_creature(a, CREATURE_HOLLOW, p0.x + 0.35f, p0.y, false);
    size_t hollow = a.creatures.size() - 1;
    cast_spell(a, p0);
    ok &= near(p.focus, 45.0f) && a.creatures[hollow].health < a.creatures[hollow].max_health;

    // 5. Spells 2 to 7, each with its cost and its mark.
    shots = a.projectiles.size();
    ok &= cast_from_full(a, SPELL_CINDER_FAN, ahead) && a.projectiles.size() == shots + 5;
    p.health = 20.0f;
    ok &= cast_from_full(a, SPELL_MENDING_LIGHT, ahead) && p.health > 20.0f;
    ok &= cast_from_full(a, SPELL_GRAVE_LANCE, ahead) && !a.projectiles.empty() && a.projectiles.back().pierce > 2;
    size_t rings = a.rings.size();
    ok &= cast_from_full(a, SPELL_EMBER_SEAL, ahead) && a.rings.size() > rings;
    ok &= cast_from_full(a, SPELL_SILVER_WARD, ahead) && p.invuln_timer >= 2.0f;
    ok &= cast_from_full(a, SPELL_VEIL_STEP, ahead) && p.roll_timer > 0.0f;

    // 6. Two Hollows ahead for the flags.
    p.roll_timer = 0.0f;
    p.player_pos = p0;
    a.creatures.clear();
    spawn_creature(a, CREATURE_HOLLOW, p0.x + 1.2f, p0.y, false);
    spawn_creature(a, CREATURE_HOLLOW, p0.x + 2.2f, p0.y, false);
    r.chain = cast_from_full(a, SPELL_CHAIN_LIGHTNING, ahead);
    for (const Creature& c : a.creatures) r.chain &= c.health < c.max_health;
    r.frost = cast_from_full(a, SPELL_FROST_NOVA, ahead);
    for (const Creature& c : a.creatures)
        if (c.health > 0.0f) r.frost &= c.state == CREATURE_STUNNED;
    r.wisp = cast_from_full(a, SPELL_SUMMON_WISP, ahead) && p.wisp_time == WISP_TIME;
    p.health = p.max_health;
    cast_from_full(a, SPELL_BLOOD_PACT, ahead);
    r.pact = near(p.focus, 100.0f) && near(p.health, 0.8f * p.max_health, 0.01f);
    p.health = 0.2f * p.max_health;
    p.spell_cooldown = 0.0f;
    p.focus = 10.0f;
    p.spell = SPELL_BLOOD_PACT;
    cast_spell(a, ahead);
    r.refused = p.health == 0.2f * p.max_health && p.focus == 10.0f;

    // 7. The Skeleton Knight's shield halves a blow from the front.
    a.creatures.clear();
    spawn_creature(a, CREATURE_SKELETON_KNIGHT, p0.x + 3.0f, p0.y, false);
    Creature& knight = a.creatures.back();
    knight.look = Vec2{-1.0f, 0.0f};
    knight.aim = Vec2{-1.0f, 0.0f};
    knight.state = CREATURE_CHASE;
    float h0 = knight.health;
    damage_creature(knight, a.particles, a.floating_texts, a.rng, 20.0f, 1.0f, 0.0f, 0.0f, 0);
    float h1 = knight.health;
    damage_creature(knight, a.particles, a.floating_texts, a.rng, 20.0f, -1.0f, 0.0f, 0.0f, 0);
    r.knight = near(h0 - h1, 10.0f, 0.01f) && near(h1 - knight.health, 20.0f, 0.01f);

    // 9. A voice cast of Silver Ward through one step of the world.
    WorldState b = new_game_state(76);
    b.player.focus = 100.0f;
    update_world(b, PlayerCommand{}, 1.0f / 60.0f, SPELL_SILVER_WARD);
    ok &= b.player.last_spell == SPELL_SILVER_WARD && b.player.invuln_timer > 1.9f && near(b.player.focus, 69.0f, 1.0f);

    r.ok = ok && r.chain && r.frost && r.wisp && r.pact && r.refused && r.knight;
    return r;
}

bool run_spell_selftest() {
    SpellSelftest r = run_spell_selftest_checks();
    if (env_exists("ORVEK_SPELLDEBUG")) {
        auto tf = [](bool v) { return v ? "true" : "false"; };
        std::fprintf(stderr, "chain=%s frost=%s wisp=%s pact=%s refused=%s knight=%s\n", tf(r.chain), tf(r.frost),
                     tf(r.wisp), tf(r.pact), tf(r.refused), tf(r.knight));
    }
    return r.ok;
}
