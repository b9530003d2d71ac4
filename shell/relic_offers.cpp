/*
 * Copies one boon roll into a fresh relic choice state, stopping at whichever runs out first, the
 * roll or the card slots.
 */
#include "shell/relic_offers.h"

#include "game/boons.h"
#include "game/world.h"
#include "shell/run_screen_rules.h"

ScreenState relic_choice_with_rolled_offers(WorldState& world) {
    const BoonOffers offers = roll_boon_offers(world);
    ScreenState next{Screen::RelicChoice, 0, {NO_OFFER, NO_OFFER, NO_OFFER}};
    for (size_t i = 0; i < offers.count && i < next.offers.size(); ++i) next.offers[i] = offers.boons[i];
    return next;
}
