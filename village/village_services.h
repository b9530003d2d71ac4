// The village's side of the services the player's update calls through
// game/village_services.h.
#pragma once

// Fills the game's village service table with the village's operations.
// Called once at start-up (and by tests that play in the village).
void install_village_services();
