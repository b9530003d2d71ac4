// Building on the plot: planning pieces and roofs, feeding them logs and
// stones, sleeping in a finished Bed, opening the Storage Chest, and taking
// pieces down again (the X key: demolish_ahead in game/interaction.h).
#pragma once
#include <cstdint>

struct WorldState;

// The grid cell 1.7 units ahead of the player.
struct PlotTile {
    int32_t column = 0;
    int32_t row = 0;
};

PlotTile build_target_tile(const WorldState& world);
bool on_plot(int32_t column, int32_t row);

// Places the selected piece (or plans a roof) on the target tile, or refuses
// with a toast.
void check_build_placement(WorldState& world);

// True when a finished piece of that row stands within 1.45 of the player.
bool near_built_piece(const WorldState& world, uint8_t kind);

// The plot's step of the village tick: adding logs and stones, sleeping and
// opening the chest; sets the prompt and acts on `interact`.
void run_plot_interactions(WorldState& world, bool interact);
