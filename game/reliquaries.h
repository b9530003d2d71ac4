// Opening the rewarding objects of a depth: the reliquary (with Interact)
// and the breakable container (by a blow or a bolt), and the drops they
// throw out. The draw order of each is fixed: seeded runs replay it.
#pragma once
#include <cstddef>

struct WorldState;

// Opens the reliquary at index i of the world's objects (once): the world
// clock stamps `opened`, bulbs fly out (3 to 6 drops of 1), the player finds
// an unowned weapon, or with all five owned a firebomb or an elixir or
// nothing, and the relic choice is requested. A used one changes nothing.
void open_reliquary(WorldState& world, size_t i);

// Breaks the container at index i (once): a health orb of 10 or one to three
// soul drops of one to three souls. A used one changes nothing.
void open_container(WorldState& world, size_t i);
