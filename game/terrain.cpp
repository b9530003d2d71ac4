// Terrain height and light level, in 32-bit float arithmetic with wrapping
// 32-bit hashes.
#include "game/terrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "game/arena.h"
#include "game/scalar.h"

namespace {

float smooth(float u) { return smooth01(u); }

// NaN gives 0 and values outside the 32-bit range saturate, because casting such a float to an
// integer is undefined. Flooring first makes -0.5 give cell -1, where a plain cast would give 0.
int32_t floor_to_i32(float v) {
    const float f = std::floor(v);
    if (std::isnan(f)) return 0;
    if (f >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

struct Peak {
    float x, y, r, h;
};
struct Hill {
    float cx, cy, rx, ry, weight;
};
// The exponent bends the mound's profile: at half strength, 0.69 lifts 0.5 to about 0.62 and makes
// a fuller mound, while 1.16 lowers it to about 0.45.
struct BiomeProfile {
    float band_scale;  // L, world units
    float amplitude;   // world units
    float exponent;
};

constexpr std::array<Peak, 14> ARENA_PEAKS{{
    {10, 13, 16, 47}, {60, 10, 18, 46}, {62, 42, 16, 33}, {9, 49, 19, 34},   {54, 67, 13, 18},
    {78, 55, 16, 41}, {84, 29, 15, 51}, {100, 42, 21, 43}, {107, 68, 17, 42}, {103, 11, 19, 54},
    {13, 88, 19, 35}, {70, 97, 23, 49}, {121, 97, 20, 51}, {91, 119, 23, 39},
}};

constexpr std::array<Hill, 6> ARENA_HILLS{{
    {20, 37, 9, 12, 12}, {48, 40, 9, 10, 10}, {20, 51, 7, 10, 13.5f},
    {51, 57, 10, 12, 11}, {27, 64, 7, 8, 9.5f}, {45, 71, 8, 10, 7},
}};

constexpr std::array<BiomeProfile, 4> BIOME_PROFILES{{
    {15.0f, 33.0f, 1.12f},
    {21.0f, 22.0f, 0.85f},
    {14.0f, 44.0f, 1.16f},
    {18.0f, 33.0f, 0.69f},
}};

constexpr float BAND_LENGTH = 24.0f;   // world units of border per mound
constexpr float BAND_REACH = 20.0f;    // mounds end this far in from the border
constexpr float LIGHT_STEP = 0.3f;     // occlusion sample spacing, world units

// Natural ground is built first from peaks, hills, ridge and banks, then pulled towards road_floor
// inside the hall and along the road. The variant shifts the wave phases, moves peaks and hills in
// opposite x directions and raises the road floor by 2.5 a step.
float arena_height(const DepthMap& map, float x, float y) {
    const uint64_t variant = map.arena_variant;
    const float v = static_cast<float>(variant);
    const float phi = 1.73f * v;

    float peaks = 0.0f;
    // Overlapping peaks combine by maximum, so neighbours merge without stacking; the hills below
    // are added together instead.
    for (const Peak& p : ARENA_PEAKS) {
        const float u = (x - p.x + phi) / p.r;
        const float w = (y - p.y) / (1.25f * p.r);
        const float s = u + 0.39f * w;
        const float q = std::sqrt(w * w + s * s);
        // The ripple is scaled by q, so it vanishes at the centre and the summit is exactly p.h.
        // Clamping must come before the power, since a negative base with a fractional exponent
        // gives NaN.
        const float g = clamp01(1.0f - q +
                                   q * (0.09f * std::cos(7.5f * u + 6.0f * w) +
                                        0.1f * std::fabs(std::sin(19.0f * u - 10.0f * w))));
        peaks = std::max(peaks, p.h * std::pow(g, 1.34f));
    }

    float hills = 0.0f;
    for (const Hill& h : ARENA_HILLS) {
        const float dx = (x - h.cx - phi) / h.rx;
        const float dy = (y - h.cy) / h.ry;
        const float s = dx + 0.46f * dy;
        const float e = clamp01(1.0f - std::sqrt(dy * dy + s * s));
        hills += h.weight * std::pow(e, 0.72f);
    }

    const float along = clamp01((y - 30.0f) / 82.5f);
    // The three descents span along 0 to 0.31, 0.33 to 0.67 and 0.69 to 1, which is y 30 to 55.6,
    // 57.2 to 85.3 and 86.9 to 112.5.
    const float road_floor = 27.0f + 2.5f * v - 0.85f * smooth(along / 0.31f) -
                             1.05f * smooth((along - 0.33f) / 0.34f) - 1.05f * smooth((along - 0.69f) / 0.31f);

    const float ridge_off = std::fabs(x - (35.5f + 3.6f * std::sin(0.13f * y + phi)));
    // The width stays between 19 and 34, as along is 0..1 and the cosine takes off at most 2, so
    // the division below cannot meet zero.
    const float ridge_width = 11.0f * along + 21.0f + 2.0f * std::cos(0.17f * y + phi);
    const float ridge = std::max(0.0f, 1.0f - std::pow(ridge_off / ridge_width, 1.42f));

    // The sign matters: aside and k3 shape the bank on the negative side of the road, b1 the drop
    // on the positive side.
    const float across = x - arena_road_centre(variant, y);  // D, signed
    const float a = smooth((20.0f - y) / 20.0f);
    const float aside = smooth((-4.8f - across) / 6.2f);
    const float b0 = smooth((y - 31.0f) / 13.0f);
    const float b1 = smooth((across - 5.6f) / 10.4f);
    const float k0 = smooth((y - 30.0f) / 5.0f);
    const float k1 = smooth((ridge_off - 6.0f) / 13.0f);
    const float k2 = smooth((y - 68.0f) / 20.0f);
    const float k3 = 1.0f - smooth((-16.0f - across) / 12.0f);

    const float bank_wave = std::fabs(std::sin(0.81f * x + 0.23f * y + phi));
    // The bank and the 21-unit drop share b0 and k2, so both come in over y 31 to 44 and go out
    // over y 68 to 88.
    const float sum = hills + (road_floor + 7.0f) * ridge * (1.0f - a) +
                      (16.5f + 4.3f * std::sin(0.32f * y + phi) - 4.0f * (bank_wave * bank_wave * bank_wave * bank_wave * bank_wave)) * b0 *
                          (1.0f - k2) * k3 * aside -
                      21.0f * b0 * b1 * (1.0f - k2);

    const float noise = 0.4f * std::sin(1.38f * x + 1.07f * y) + 1.1f * std::cos(0.65f * x - 0.29f * y) +
                        2.6f * std::sin(0.32f * x + 0.14f * y + phi);
    const float gully = std::fabs(std::sin(0.31f * x + 0.11f * y + phi));
    // The 13-unit drop applies after the maximum and so lowers peaks and hills alike. k1 brings
    // the gullies in from 6 to 19 units off the ridge line.
    const float ground = std::max(sum, peaks) - 13.0f + noise * (0.55f + 0.45f * ridge * (1.0f - a)) -
                         4.2f * (gully * gully * gully * gully) * k1;

    // The maximum of two edge distances is negative only where both are, which makes the mask a
    // region bounded by both edges; 7.5 is the width of its fade.
    const float hall = 1.0f - smooth(std::max(std::fabs(x - 36.0f) - 16.1f, 11.7f - y) / 7.5f);
    const float road = 1.0f - smooth(std::max(std::fabs(across) - 6.0f, y - 116.0f) / 4.8f);
    // k0 hands over from the hall mask to the road mask between y 30 and 35. A blend of 1 gives
    // road_floor itself, 0 leaves the ground as it was.
    const float blend = hall + (road - hall) * k0;
    return ground + (road_floor - ground) * blend;
}

// Each point is measured from its nearer vertical and nearer horizontal border. The higher mound
// wins, so corners do not add up two bands, and the rolling base is added afterwards. The edge
// number goes into the hash to give each border its own mounds.
float cave_height(const DepthMap& map, float x, float y) {
    const float w = static_cast<float>(map.width);
    const float h = static_cast<float>(map.height);
    const uint32_t seed = static_cast<uint32_t>(map.seed);
    const float phase = static_cast<float>(seed % 101u) * 0.062f;
    const float base = 1.55f * std::sin(0.065f * x + phase) + 1.35f * std::cos(0.081f * y - phase) +
                       1.23f * std::sin(0.053f * (x + y) + phase);
    const float m1 = band_mound_height(map.biome, seed, phase, std::min(x, w - x), y, x < w / 2.0f ? 1u : 2u);
    const float m2 = band_mound_height(map.biome, seed, phase, std::min(y, h - y), x, y < h / 2.0f ? 3u : 4u);
    return std::max(m1, m2) + base;
}

// The ramp starts at y 89, the same row at which ground_height switches to this function, and
// completes at 111; the two numbers must move together.
float village_hillside(float x, float y) {
    const float s = smooth((y - 89.0f) / 22.0f);
    const float ridge = std::fabs(std::sin(0.15f * x));
    const float c = std::cos(0.072f * x + 1.3f);
    return s * (12.0f * ridge * ridge * ridge + 7.0f + 13.0f * c * c + 1.7f * std::sin(0.64f * x - 0.48f * y));
}

float ripple(float x, float y) {
    return 0.3f * std::sin(0.21f * x) + 0.26f * std::sin(0.17f * y + 1.3f) + 0.36f * std::sin(0.09f * (x + y));
}

// Whether the straight line from a light to the query point is open: rock
// without a pillar blocks, a pillar blocks inside its circle.
bool light_reaches(const DepthMap& map, const PointLight& light, float x, float y, float dist,
                   int32_t query_cx, int32_t query_cy) {
    // Only points between the ends are sampled: a distance of 1 gives 4 steps and samples at a
    // quarter, half and three quarters. A zero distance runs no iteration, so nothing is divided
    // by zero and the light reaches.
    const float steps = std::ceil(dist / LIGHT_STEP);
    const int64_t n = steps >= 2147483647.0f ? 2147483647 : static_cast<int64_t>(steps);
    const float nf = static_cast<float>(n);
    for (int64_t i = 1; i < n; ++i) {
        const float t = static_cast<float>(i) / nf;
        const float sx = light.x + (x - light.x) * t;
        const float sy = light.y + (y - light.y) * t;
        const int32_t cx = floor_to_i32(sx);
        const int32_t cy = floor_to_i32(sy);
        // The query point's own cell never shadows it, so the surface of a solid cell can still be
        // lit.
        if (cx == query_cx && cy == query_cy) continue;
        if (cell_in_range(cx, cy)) {
            const size_t index = cell_index(cx, cy);
            if (map.floor[index] != 0 && map.blocked[index] != 1) continue;
        }
        // Cells outside the grid also arrive here. A solid cell without a pillar ends the walk at
        // once, while one with a pillar blocks only samples inside its radius, letting light past
        // its corners.
        const WallPillar pillar = wall_pillar_at(map, cx, cy);
        if (!pillar.present) return false;
        const float px = sx - pillar.x;
        const float py = sy - pillar.y;
        if (pillar.radius > std::sqrt(px * px + py * py)) return false;
    }
    return true;
}

}  // namespace

float band_mound_height(uint64_t biome, uint32_t seed, float phase, float lateral, float along, uint32_t edge) {
    const float c = lateral;
    const float d = along;
    // Written as a negated comparison so that a NaN distance also returns 0.
    if (!(c < BAND_REACH)) return 0.0f;
    const BiomeProfile& profile = BIOME_PROFILES[biome % BIOME_COUNT];
    const int64_t k = floor_to_i32(d / BAND_LENGTH);
    const float wobble = std::sin(0.67f * d + 0.97f * c + phase) * (0.11f + 0.055f * std::cos(0.21f * d));

    float best = 0.0f;
    // Mounds spill over their 24-unit slots, so both neighbours are tried too. At d = 50, k is 2
    // and slots 1 to 3 are tested, with centres starting at 29, 53 and 77 before the hash moves
    // each by up to 14.17.
    for (int64_t i = k - 1; i <= k + 1; ++i) {
        // Slot -1, tried near the start of a border, wraps to a large unsigned value and still
        // hashes consistently.
        const uint32_t a = cell_hash(static_cast<uint32_t>(i), edge, seed);

        const float b0 = d - (BAND_LENGTH * static_cast<float>(i) + 5.0f + 0.13f * static_cast<float>(a % 110u));
        // The side before the centre is stretched and the side after it shortened, so a mound is
        // lopsided along the border.
        const float flank = b0 < 0.0f ? 1.25f : 0.84f;
        const float b = b0 / ((0.16f * static_cast<float>((a >> 10) % 37u) + profile.band_scale) * flank);
        // The remainder becomes signed before 2 is taken off; in unsigned arithmetic 0 - 2 would
        // wrap instead of giving a lean of -2.
        const float lean = static_cast<float>(static_cast<int32_t>(a % 5u) - 2);
        const float e = (lean * b * 1.4f + c - (0.14f * static_cast<float>((a >> 12) % 31u) + 5.5f)) / 12.8f;
        const float eo = e - 0.16f;
        const float bo = b + 0.46f;
        // The shape is the higher of a main cone and a shoulder that peaks at 0.68, offset from
        // the centre.
        float g = std::max(1.0f - std::sqrt(e * e + b * b), 0.68f * (1.0f - std::sqrt(eo * eo + 1.55f * bo * bo)));
        // Scaling the wobble by 1 - g roughens the flanks and leaves a full summit alone; the
        // clamp keeps the base of the power non-negative.
        g = clamp01(g + (1.0f - g) * wobble);
        const float m = (0.62f + 0.009f * static_cast<float>((a >> 7) % 74u)) * profile.amplitude *
                        std::pow(g, profile.exponent);
        best = std::max(best, m);
    }
    // The fade's argument runs from 0 at 12 units in to 1 at 20, matching BAND_REACH, where the
    // early return takes over.
    return best * (1.0f - smooth((c - 12.0f) * 0.125f));
}

float ground_height(const DepthMap& map, float x, float y) {
    if (is_arena(map)) return arena_height(map, x, y);
    if (is_valley(map)) return cave_height(map, x, y);
    // This test must precede the general outdoor one, which would otherwise claim the hillside.
    if (y > 89.0f && is_outdoor(map) && map.seed == VILLAGE_MAP_SEED) return village_hillside(x, y);
    if (is_outdoor(map)) return ripple(x, y);
    return 0.0f;
}

float light_at(const DepthMap& map, std::span<const PointLight> lights, float x, float y) {
    if (lights.empty()) return 0.0f;
    const int32_t query_cx = floor_to_i32(x);
    const int32_t query_cy = floor_to_i32(y);
    float total = 0.0f;
    for (const PointLight& light : lights) {
        const float dx = light.x - x;
        const float dy = light.y - y;
        const float dist = std::sqrt(dx * dx + dy * dy);
        // Beyond reach, or a distance that is not a number: nothing to add.
        if (!(dist < light.radius)) continue;
        // The ray walk is the costly part, so it runs only for lights that passed the distance
        // test, which also guarantees a positive radius for the division below.
        if (!light_reaches(map, light, x, y, dist, query_cx, query_cy)) continue;
        total += light.intensity * smooth(1.0f - dist / light.radius);
    }
    // Overlapping lights add up before the cap: three contributions of 0.7 make 2.1 and return
    // 1.5.
    return std::min(total, 1.5f);
}
