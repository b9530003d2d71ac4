// Moon, stars, fireflies and dust motes, and the weather of the depths.
#include "render/ambient_extras.h"

#include <cmath>

#include "game/terrain.h"
#include "game/world.h"
#include "mesh/primitives.h"
#include "render/effects_pass.h"

namespace {

// Each effect mixes its index with a constant of its own, so star n, light n and fleck n are not
// placed from the same hash input.
constexpr uint32_t STAR_STREAM = 0x844D8EBCu;
constexpr uint32_t LIGHT_STREAM = 0x8C029604u;
constexpr uint32_t WEATHER_STREAM = 0x2BBCEF56u;
constexpr float STAR_DISTANCE = 100.0f;   // world units from the eye
constexpr float LIGHT_WINDOW = 20.0f;     // world units: the square of floating lights
constexpr float WEATHER_WINDOW = 16.0f;   // world units across
constexpr float WEATHER_HEIGHT = 6.0f;    // world units

// Weather by biome band b = ((depth − 1) / 3) & 3.
constexpr Weather WEATHERS[4] = {
    {0, 0.0f, {}},
    {60, -0.12f, {0.588235f, 1, 0.666667f, 0.45f}},
    {170, -1.5f, {1, 1, 1, 0.85f}},
    {100, 0.8f, {1, 0.588235f, 0.196078f, 0.9f}},
};

// Everything here is placed as an offset from the eye, so walking never brings the moon or the
// stars any closer.
void draw_sky_lights(const CreaturePassView& view, MeshBatch& glow) {
    const Vec3 e = view.eye;
    add_billboard(glow, e + Vec3{40.49798f, 44.997753f, -66.59667f}, 6.0f, Colour{0.882353f, 0.909804f, 1, 0.95f},
                  view.right, view.up, true);
    // The faint halo lies in the same direction as the disc but at 89 units instead of 90, just in
    // front of it.
    add_billboard(glow, e + Vec3{40.048f, 44.497776f, -65.85671f}, 20.0f, Colour{0.588235f, 0.666667f, 0.901961f, 0.16f},
                  view.right, view.up, true);
    for (uint32_t n = 0; n < STAR_COUNT; ++n) {
        const StarPlacement s = star_placement(n);
        const Vec3 dir{std::cos(s.elevation) * std::cos(s.azimuth), std::sin(s.elevation),
                       std::cos(s.elevation) * std::sin(s.azimuth)};
        // Brightness swings between 0.2 and 0.8; adding n to the phase keeps the stars from
        // pulsing together.
        add_billboard(glow, e + STAR_DISTANCE * dir, s.half_size,
                      Colour{0.862745f, 0.882353f, 1, 0.5f + 0.3f * std::sin(1.5f * view.time + float(n))}, view.right,
                      view.up, true);
    }
}

void draw_floating_lights(const WorldState& world, const CreaturePassView& view, MeshBatch& glow, bool outdoor) {
    const float t = view.time;
    const DepthMap& map = world.map;
    for (uint32_t n = 0; n < FLOATING_LIGHT_COUNT; ++n) {
        const EffectHash h = effect_hash_of(effect_key(n), LIGHT_STREAM);
        const uint32_t v = h.hash;
        const float phi = float(h.product >> 20) * 0.01f;
        // The hash picks a home on a 20-unit square in steps of 0.02, and the sine adds a slow
        // sway of up to 0.6.
        const float hx = float(v % 1000u) * 0.02f + 0.6f * std::sin(phi + 0.25f * t);
        const float hz = float((v >> 10) % 1000u) * 0.02f + 0.6f * std::cos(phi + 0.2f * t);
        // Wrapping repeats the pattern every 20 units, so a light keeps its world position while
        // the eye moves. With hx = 5 and the eye at 50, −45 wraps to 15 and x is 55; with the eye
        // at 51, −46 wraps to 14 and x is again 55. Only a light that leaves the window jumps to
        // the opposite side.
        const float x = view.eye.x + wrap_positive(hx - view.eye.x, LIGHT_WINDOW) - 0.5f * LIGHT_WINDOW;
        const float z = view.eye.z + wrap_positive(hz - view.eye.z, LIGHT_WINDOW) - 0.5f * LIGHT_WINDOW;
        const float fx = std::floor(x), fz = std::floor(z);
        // Written as a negated range test so that a NaN position is skipped too, before the casts
        // to integer.
        if (!(fx >= 0.0f && fx < float(MAP_WIDTH) && fz >= 0.0f && fz < float(MAP_HEIGHT))) continue;
        const size_t cell = cell_index(int32_t(fx), int32_t(fz));
        if (cell >= map.floor.size() || map.floor[cell] == 0) continue;
        if (cell < map.blocked.size() && map.blocked[cell] != 0) continue;  // a feature stands there
        // The light hovers between 0.4 and about 1.7 above the ground, with a bob of 0.15 on top.
        const float y = ground_height(map, x, z) + 0.4f + 1.3f * float((v >> 5) % 100u) / 100.0f +
                        0.15f * std::sin(phi + 0.6f * t);
        const float twinkle = 0.5f + 0.5f * std::sin(2.0f * t + 3.0f * phi);
        // Outdoors a small core and a wider halo share one twinkle and can fade out completely;
        // indoors the alpha stays between 0.25 and 0.45.
        if (outdoor) {
            add_billboard(glow, {x, y, z}, 0.035f, Colour{0.784314f, 1, 0.470588f, 0.9f * twinkle}, view.right, view.up,
                          false);
            add_billboard(glow, {x, y, z}, 0.12f, Colour{0.666667f, 1, 0.392157f, 0.22f * twinkle}, view.right, view.up,
                          false);
        } else {
            add_billboard(glow, {x, y, z}, 0.02f, Colour{0.901961f, 0.862745f, 0.784314f, 0.25f + 0.2f * twinkle},
                          view.right, view.up, false);
        }
    }
}

void draw_weather(const WorldState& world, const CreaturePassView& view, MeshBatch& glow) {
    const Weather w = weather_for_depth(world.depth);
    for (uint32_t n = 0; n < w.flecks; ++n)
        add_billboard(glow, weather_fleck(n, w, view.eye, view.time), 0.03f, w.colour, view.right, view.up, false);
}

}  // namespace

StarPlacement star_placement(uint32_t n) {
    const uint32_t v = effect_hash(effect_key(n), STAR_STREAM);
    // The azimuth runs from 0 to 6.282, just under a full turn. The elevation runs from 0.12 to
    // about 1.31, so no star sits on the horizon or straight overhead. The half size is 0.22, 0.30
    // or 0.38.
    return {float(v % 6283u) / 1000.0f, float((v >> 13) % 100u) / 100.0f * 1.2f + 0.12f, 0.22f + 0.08f * float(v % 3u)};
}

Weather weather_for_depth(uint32_t depth) {
    // Handled first because depth is unsigned: 0 − 1 would wrap round to a huge number and pick
    // some other band.
    if (depth == 0) return WEATHERS[0];
    // Depths 1 to 3 give entry 0, 4 to 6 entry 1, 7 to 9 entry 2 and 10 to 12 entry 3; depth 13
    // starts again at entry 0.
    return WEATHERS[((depth - 1) / 3) & 3];
}

Vec3 weather_fleck(uint32_t n, const Weather& w, Vec3 eye, float t) {
    const EffectHash h = effect_hash_of(effect_key(n), WEATHER_STREAM);
    const uint32_t v = h.hash;
    const float fn = float(n);
    const float hx = float(v % 1000u) * 0.016f + 0.3f * std::sin(fn + 0.5f * t) + 0.4f * t;
    const float hz = float((v >> 10) % 1000u) * 0.016f + 0.3f * std::cos(0.4f * t + 1.3f * fn);
    // Unlike x and z, the height is not taken relative to the eye before wrapping, so flecks
    // follow the eye up and down but stay put in the world sideways.
    const float hy = float((h.product >> 20) % 1000u) * 0.006f + w.speed * t;
    return {eye.x + wrap_positive(hx - eye.x, WEATHER_WINDOW) - 0.5f * WEATHER_WINDOW,
            eye.y - 2.0f + wrap_positive(hy, WEATHER_HEIGHT),
            eye.z + wrap_positive(hz - eye.z, WEATHER_WINDOW) - 0.5f * WEATHER_WINDOW};
}

float wrap_positive(float d, float k) {
    // std::fmod keeps the sign of d: for d = −3 and k = 16 it gives −3, which becomes 13. A result
    // that is not finite, as from an infinite d or a zero k, is returned as 0.
    float r = std::fmod(d, k);
    if (r < 0.0f) r += k;
    return std::isfinite(r) ? r : 0.0f;
}

void draw_ambient_extras(const WorldState& world, const CreaturePassView& view, MeshBatch& glow) {
    const bool outdoor = is_outdoor(world.map);
    if (outdoor) draw_sky_lights(view, glow);
    draw_floating_lights(world, view, glow, outdoor);
    if (outdoor) draw_weather(world, view, glow);
}
