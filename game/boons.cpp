#include "game/boons.h"

#include <vector>

#include "game/rng.h"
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
        eligible.erase(eligible.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return offers;
}
