/*
 * Supplies the backdrop's random numbers and builds the starting motes from a fixed seed.
 */
#include "shell/menu_motes.h"

float next_backdrop_float(uint64_t& s) {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    uint64_t out = s * 0x2545F4914F6CDD1Dull;
    // The top 24 bits over 2^24 fit a float exactly, so the result stays below 1.
    return float(out >> 40) * (1.0f / 16777216.0f);
}

std::vector<MenuMote> make_menu_motes() {
    std::vector<MenuMote> motes(MENU_MOTE_COUNT);
    uint64_t state = MOTE_CREATION_SEED;
    for (MenuMote& m : motes) {
        float u[6];
        for (float& v : u) v = next_backdrop_float(state);
        m.x = u[0];
        m.y = u[1];
        m.drift_x = 0.03f * u[2] - 0.01f;
        m.drift_y = 0.07f * u[3] - 0.09f;  // always negative: motes rise
        m.size = 1.0f + 2.2f * u[4];
        m.phase = 6.0f * u[5];
    }
    return motes;
}
