/*
 * Draws the moving lights of the tavern room and the two figures who entertain there. Fire,
 * embers, candle flames and halos are camera-facing sprites in the glow batch, while lamps and
 * figures are solid parts in the opaque batch. Motion is computed from the time passed in, with no
 * state kept between calls, so equal times give equal pictures.
 */
#include <cmath>

#include "game/terrain.h"
#include "models/village_parts.h"
#include "models/village_tavern_pass.h"
#include "models/village_villager.h"

namespace {

constexpr float HEARTH_X = 38.65f, HEARTH_Z = 45.5f;
// Lamp places (x, z), lamp 0 to 5.
constexpr float LAMPS[TAVERN_LAMP_COUNT][2] = {{41.5f, 43.6f}, {49.5f, 43.6f}, {41.5f, 48.6f},
                                               {49.5f, 48.6f}, {57.0f, 48.6f}, {49.5f, 51.1f}};
// One place is sampled for both entertainers, so they share a brightness although they stand some
// ten units apart.
constexpr float TAVERN_FOLK_LIGHT_X = 50.0f, TAVERN_FOLK_LIGHT_Z = 40.0f;
constexpr float FACING_PLUS_Z = 1.5708f;  // yaw, radians


}  // namespace

// Swings 0.04 to either side of the rest place, one swing taking about 7 seconds; the lamp number
// shifts the phase so the lamps do not move together. The index is not checked.
float tavern_lamp_sway_x(int lamp, float time) {
    return LAMPS[lamp][0] + 0.04f * std::sin(float(lamp) + 0.9f * time);
}

void draw_tavern_pass(const DepthMap& map, std::span<const PointLight> lights, std::span<const FlamePoint> flames,
                      MeshBatch& opaque, MeshBatch& glow, float time, Vec3 right, Vec3 up) {
    auto sprite = [&](Vec3 at, float half, Colour c) { add_billboard(glow, at, half, c, right, up, false); };

    // The product of the two waves stays within -1 to 1, so f flickers between 0.7 and 1.0 with an
    // uneven beat.
    const float f = 0.85f + 0.15f * std::sin(11.0f * time) * std::cos(23.0f * time);
    sprite({HEARTH_X, 0.75f, HEARTH_Z}, 2.6f * f, rgb(1.0f, 0.510f, 0.157f, 0.28f));
    sprite({HEARTH_X, 0.65f, HEARTH_Z}, 1.2f * f, rgb(1.0f, 0.745f, 0.314f, 0.85f));
    sprite({HEARTH_X, 0.5f, HEARTH_Z}, 0.6f, rgb(1.0f, 0.961f, 0.784f, 0.95f));

    const float ember_z[4] = {45.2f, 45.4f, 45.6f, 45.8f};
    for (int k = 0; k < 4; ++k) {
        // Embers start a quarter cycle apart, rise 1.2 and reach zero opacity just as they wrap to
        // the bottom.
        const float q = frac(0.7f * time + 0.25f * float(k));
        sprite({38.75f, 0.7f + 1.2f * q, ember_z[k]}, 0.04f, rgb(1.0f, 0.667f, 0.314f, 1.0f - q));
    }

    for (const FlamePoint& p : flames) {
        const Vec3 at{p.x, p.y, p.z};
        sprite(at, 0.05f * (0.85f + 0.15f * std::sin(p.phase + 13.0f * time)), rgb(1.0f, 0.863f, 0.549f));
        sprite(at, 0.3f, rgb(1.0f, 0.706f, 0.353f, 0.18f));
    }

    sprite({44.5f, 3.45f, 46.5f}, 3.4f, rgb(1.0f, 0.745f, 0.431f, 0.1f));
    sprite({54.0f, 3.45f, 46.5f}, 3.4f, rgb(1.0f, 0.745f, 0.431f, 0.1f));

    for (int i = 0; i < TAVERN_LAMP_COUNT; ++i) {
        const float x = LAMPS[i][0], z = LAMPS[i][1];
        const float sx = tavern_lamp_sway_x(i, time);
        // Light is sampled at the rest place, not at sx, so a lamp's brightness does not change as
        // it swings.
        const float li = light_at(map, lights, x, z) + 0.5f;
        opaque.material = float(SURFACE_METAL);
        // The upper end stays at x while the lower follows sx, so the rod tilts with the lamp.
        add_cylinder(opaque, {x, 4.05f, z}, {sx, 3.23f, z}, 0.008f, 0.008f, rgb(0.196f, 0.173f, 0.149f), li, 0.0f);
        add_cylinder(opaque, {sx, 2.89f, z}, {sx, 3.21f, z}, 0.11f, 0.08f, rgb(0.235f, 0.196f, 0.157f), li, 0.1f);
        opaque.material = float(SURFACE_PLAIN);
        add_sphere(opaque, {sx, 3.05f, z}, 0.085f, rgb(1.0f, 0.824f, 0.510f), 1.0f, 0.95f);
        sprite({sx, 3.05f, z}, 1.4f, rgb(1.0f, 0.706f, 0.353f, 0.2f));
    }

    const float folk_light = light_at(map, lights, TAVERN_FOLK_LIGHT_X, TAVERN_FOLK_LIGHT_Z) + 0.5f;
    const VillagerLook lute_player{rgb(0.549f, 0.196f, 0.431f), rgb(0.902f, 0.667f, 0.157f), GOBLIN_SKIN, 0.95f,
                                   STYLE_BARD, 1};
    draw_villager(opaque, glow, {54.6f, 2.69f, 38.9f}, FACING_PLUS_Z, folk_light, lute_player, time, 3.0f, 0.0f, right,
                  up);
    const VillagerLook drinker{rgb(0.314f, 0.235f, 0.353f), rgb(0.235f, 0.353f, 0.196f), rgb(0.376f, 0.549f, 0.275f),
                               0.9f, STYLE_DRINKER, 1};
    draw_villager(opaque, glow, {44.0f, 2.69f, 39.3f}, FACING_PLUS_Z, folk_light, drinker, time, 5.0f, 0.0f, right, up);
    opaque.material = float(SURFACE_PLAIN);
}
