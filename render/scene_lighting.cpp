/*
 * Picks the colour, density and ambient light of a place, and fills the light arrays of one frame.
 * The atmosphere depends on the map and depth alone, while the lights are gathered from the eye
 * position, the time and the world's current effects. Fixed lights are the nearest within reach.
 * Moving lights share one set of slots, which rings fill first and glowing projectiles then
 * complete. Both nearest-first choices go through the same small sorted buffer.
 */
#include "render/scene_lighting.h"

#include <algorithm>
#include <cmath>

#include "game/scalar.h"
#include "game/world.h"
#include "game/depth_map.h"

// An arena decides before the depth is looked at, then depth 0, then the depth band. Each `make`
// call lists a colour, a density and an ambient colour.
Atmosphere choose_atmosphere(const DepthMap& map, uint32_t depth) {
    auto make = [](float fr, float fg, float fb, float density, float ar, float ag, float ab) {
        return Atmosphere{{fr, fg, fb}, density, {ar, ag, ab}};
    };
    bool open_sky = is_outdoor(map);
    Atmosphere a;
    if (is_arena(map)) {
        switch (map.arena_variant) {
            case 0: a = make(0.21f, 0.15f, 0.36f, 0.023f, 0.55f, 0.55f, 0.74f); break;
            case 1: a = make(0.32f, 0.21f, 0.24f, 0.023f, 0.66f, 0.49f, 0.54f); break;
            default: a = make(0.29f, 0.38f, 0.50f, 0.023f, 0.56f, 0.67f, 0.85f); break;
        }
    } else if (depth == 0) {
        a = open_sky ? make(0.06f, 0.07f, 0.17f, 0.03f, 0.40f, 0.44f, 0.66f)
                     : make(0.08f, 0.05f, 0.03f, 0.02f, 0.86f, 0.64f, 0.42f);
    } else {
        // The looks repeat as bands go on, four under open sky and three indoors: band 5 takes
        // case 1 outside and the default inside.
        uint32_t b = depth_band(depth);
        if (open_sky) {
            switch (b % 4) {
                case 0: a = make(0.037f, 0.052f, 0.076f, 0.055f, 0.21f, 0.27f, 0.37f); break;
                case 1: a = make(0.041f, 0.077f, 0.064f, 0.078f, 0.18f, 0.28f, 0.23f); break;
                case 2: a = make(0.14f, 0.17f, 0.23f, 0.065f, 0.37f, 0.43f, 0.56f); break;
                default: a = make(0.118f, 0.049f, 0.025f, 0.069f, 0.32f, 0.18f, 0.12f); break;
            }
        } else {
            switch (b % 3) {
                case 0: a = make(0.055f, 0.038f, 0.052f, 0.076f, 0.25f, 0.19f, 0.23f); break;
                case 1: a = make(0.026f, 0.053f, 0.051f, 0.081f, 0.15f, 0.22f, 0.21f); break;
                default: a = make(0.077f, 0.035f, 0.022f, 0.08f, 0.26f, 0.15f, 0.10f); break;
            }
        }
    }
    // Applied on top of whichever look was chosen: ambient 0.40, 0.44, 0.66 becomes 0.47, 0.52,
    // 0.76, and density 0.03 becomes 0.0144.
    if (is_valley(map)) {
        a.ambient[0] += 0.07f;
        a.ambient[1] += 0.08f;
        a.ambient[2] += 0.10f;
        a.density *= 0.48f;
    }
    return a;
}

namespace {

// Keeps the `N` nearest items seen so far, nearest first; an item as far as
// one already kept goes after it, so equal distances keep the order seen.
// Fixed storage: choosing lights each frame touches no heap.
template <typename T, size_t N>
struct NearestFew {
    // The first `count` entries are valid and sorted by distance; `item` runs parallel to
    // `distance`.
    std::array<float, N> distance{};
    std::array<T, N> item{};
    size_t count = 0;

    // Insertion from the far end. With N = 3 holding 2, 5, 9, an offer of 4 finds pos 1, moves 5
    // over the 9 and leaves 2, 4, 5.
    void offer(float d, T value) {
        size_t pos = count;
        while (pos > 0 && distance[pos - 1] > d) --pos;
        // A full buffer with nothing farther than the newcomer drops it; this must come before the
        // writes, which would otherwise pass the end.
        if (pos >= N) return;
        size_t last = std::min(count, N - 1);
        for (size_t i = last; i > pos; --i) {
            distance[i] = distance[i - 1];
            item[i] = item[i - 1];
        }
        distance[pos] = d;
        item[pos] = value;
        count = std::min(count + 1, N);
    }
};

}  // namespace

// Measures on the ground plane, where a light's y is world z. Returns how many entries of `chosen`
// were written; the rest stay as the caller left them.
int choose_fixed_lights(std::span<const PointLight> lights, float eye_x, float eye_z,
                        std::array<uint32_t, FIXED_LIGHT_SLOTS>& chosen) {
    NearestFew<uint32_t, FIXED_LIGHT_SLOTS> near;
    for (size_t i = 0; i < lights.size(); ++i) {
        float dx = lights[i].x - eye_x, dz = lights[i].y - eye_z;
        float d = std::sqrt(dx * dx + dz * dz);
        if (d < FIXED_LIGHT_REACH) near.offer(d, uint32_t(i));
    }
    for (size_t i = 0; i < near.count; ++i) chosen[i] = near.item[i];
    return int(near.count);
}

// Each slot takes four floats in the position array: x, height, z and radius. Slots left unfilled
// keep the values LightUniforms starts with.
LightUniforms gather_light_uniforms(const WorldState& world, std::span<const PointLight> lights, Vec3 eye,
                                    float t) {
    LightUniforms u;
    const DepthMap& map = world.map;

    std::array<uint32_t, FIXED_LIGHT_SLOTS> chosen{};
    int count = choose_fixed_lights(lights, eye.x, eye.z, chosen);
    for (int slot = 0; slot < count; ++slot) {
        uint32_t j = chosen[size_t(slot)];
        const PointLight& l = lights[j];
        // The flicker phase comes from the light's index in the whole list, not its slot, so it
        // does not jump when the eye moves and the nearest-first order changes.
        float fj = float(j);
        // The sine and cosine product stays within -1 and 1, so the factor runs from 0.8 to 1.0: a
        // radius of 5 varies between 4 and 5.
        float flicker = 0.9f + 0.1f * std::sin(9.0f * t + 1.7f * fj) * std::cos(fj + 17.0f * t);
        float* p = &u.fixed_pos[size_t(slot) * 4];
        p[0] = l.x;
        p[1] = ground_height(map, l.x, l.y) + 1.35f;
        p[2] = l.y;
        p[3] = l.radius * flicker;
        float* c = &u.fixed_col[size_t(slot) * 4];
        c[0] = l.intensity * 1.12f;
        c[1] = l.intensity * 0.69f;
        c[2] = l.intensity * 0.36f;
    }

    // Counts on through both loops below, so projectiles continue where the rings stopped.
    int slot = 0;
    // Rings are taken in list order, without regard to distance, until the slots run out.
    for (const EffectRing& ring : world.rings) {
        if (slot == MOVING_LIGHT_SLOTS) break;
        float* p = &u.moving_pos[size_t(slot) * 4];
        p[0] = ring.x;
        p[1] = ground_height(map, ring.x, ring.y) + 0.6f;
        p[2] = ring.y;
        p[3] = ring.end_radius + 3.0f;
        // Brightness falls from 1.2 at age 0 to 0.6 halfway and 0 at the end. A duration of zero
        // would divide by zero, so it gives black.
        float fade = ring.duration > 0.0f ? 1.2f * (1.0f - ring.age / ring.duration) : 0.0f;
        float* c = &u.moving_col[size_t(slot) * 4];
        c[0] = fade * ring.color.r;
        c[1] = fade * ring.color.g;
        c[2] = fade * ring.color.b;
        ++slot;
    }
    if (slot < MOVING_LIGHT_SLOTS) {
        // Holds pointers into world.projectiles, good only while that list is unchanged, as it is
        // during this call.
        NearestFew<const Projectile*, MOVING_LIGHT_SLOTS> glowing;
        for (const Projectile& p : world.projectiles) {
            if (p.look == 0) continue;
            float dx = p.x - eye.x, dz = p.y - eye.z;
            glowing.offer(std::sqrt(dx * dx + dz * dz), &p);
        }
        for (size_t k = 0; k < glowing.count; ++k) {
            // The buffer can hold a full set of projectiles, but rings may already have used some
            // slots; the farthest ones are then left out.
            if (slot == MOVING_LIGHT_SLOTS) break;
            const Projectile& g = *glowing.item[k];
            float* p = &u.moving_pos[size_t(slot) * 4];
            p[0] = g.x;
            p[1] = ground_height(map, g.x, g.y) + 0.72f;
            p[2] = g.y;
            p[3] = 3.6f;
            float rgb[3];
            switch (g.look) {
                case 1: rgb[0] = 0.9f, rgb[1] = 0.45f, rgb[2] = 0.135f; break;
                case 2:
                case 3: rgb[0] = 0.315f, rgb[1] = 0.585f, rgb[2] = 0.9f; break;
                case 4: rgb[0] = 0.63f, rgb[1] = 0.27f, rgb[2] = 0.9f; break;
                default: rgb[0] = 0.9f, rgb[1] = 0.765f, rgb[2] = 0.45f; break;
            }
            float* c = &u.moving_col[size_t(slot) * 4];
            c[0] = rgb[0];
            c[1] = rgb[1];
            c[2] = rgb[2];
            ++slot;
        }
    }
    return u;
}
