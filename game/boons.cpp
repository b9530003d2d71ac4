/*
 * Offers boons, grants them and keeps the player's limits in step. grant_boon adds a stack and
 * calls recompute_player_stats, which works the limits out from the stats each time instead of
 * adjusting the old ones, so running it twice changes nothing more.
 */
#include "game/boons.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/rng.h"
#include "game/sound_event.h"
#include "game/world.h"

BoonOffers roll_boon_offers(WorldState& world) {
    std::vector<uint64_t> eligible;
    eligible.reserve(BOON_KINDS);
    for (size_t i = 0; i < BOON_KINDS; ++i)
        if (world.player.boons[i] < BOON_CAPS[i]) eligible.push_back(i);

    BoonOffers offers;
    while (offers.count < offers.boons.size() && !eligible.empty()) {
        size_t pick = 0;
        if (eligible.size() >= 2) pick = draw_random_int(world.rng) % static_cast<uint32_t>(eligible.size());
        offers.boons[offers.count] = eligible[pick];
        offers.count += 1;
        // Erasing keeps the rest in index order; moving the last entry into the gap would change
        // later picks for the same seed.
        eligible.erase(eligible.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return offers;
}

void recompute_player_stats(PlayerState& p) {
    float m = 100.0f + 18.0f * p.vigor - 15.0f * p.boons[BOON_GLASS_BLADE];
    if (p.brew & BREW_TROLL_BLOOD_BIT) m += 40.0f;
    m = std::max(m, 30.0f);
    // Compared before max_health is overwritten: a rise from 100 to 118 turns 50 health into 68,
    // while a fall to 85 only cuts health above 85.
    if (m > p.max_health) p.health += m - p.max_health;
    p.max_health = m;
    p.health = std::min(p.health, p.max_health);

    p.max_stamina = 100.0f + 18.0f * p.endurance;

    const uint32_t flasks = 3u + p.vessel + p.boons[BOON_DEEP_FLASK];
    if (flasks > p.max_flasks) p.flasks += flasks - p.max_flasks;
    p.max_flasks = flasks;
}

void grant_boon(WorldState& world, size_t i) {
    if (i >= BOON_KINDS) return;
    // A stack count never wraps: a loaded run may already hold many.
    if (world.player.boons[i] < UINT8_MAX) world.player.boons[i] += 1;
    recompute_player_stats(world.player);
    world.sounds.push_back({SOUND_CHIME, 0.7f});
    world.toast = std::string(BOONS[i].name) + " \u2014 " + std::string(BOONS[i].description);
    world.toast_time = 4.0f;
}
