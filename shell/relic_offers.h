// The relic choice screen a reliquary or the trader's blessing opens: the
// boons rolled for it become its cards.
#pragma once
#include "shell/screen.h"

struct WorldState;

// Rolls the offers (roll_boon_offers, which draws from the world's generator)
// and returns the relic choice carrying them. Fewer than three eligible
// boons give fewer cards; the slots left over hold NO_OFFER, so with every
// boon at its cap the screen offers Replenish alone.
ScreenState relic_choice_with_rolled_offers(WorldState& world);
