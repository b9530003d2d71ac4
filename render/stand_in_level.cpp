/*
 * Turns a level's cell map into static meshes with the light already baked into their vertices.
 * The fixed lights are gathered first, because floors, walls and ceilings sample them, and one
 * palette is chosen for the whole place. The cells are then walked chunk by chunk: open cells get
 * a floor, plus walls and a ceiling indoors, while solid cells are drawn only under open sky.
 * Heights come from the ground at the cell corners, which neighbouring cells share, so their
 * floors meet. Each chunk's batch is finished before the next begins.
 */
#include "render/stand_in_level.h"

#include <algorithm>

#include "game/world.h"
#include "mesh/primitives.h"
#include "render/place.h"

namespace {

constexpr float WALL_HEIGHT = 2.3f;  // world units
constexpr int32_t CHUNK = 8;         // cells a side

// Mixes cell and seed in unsigned arithmetic, where overflow wraps by definition and a negative
// seed is still valid. The result depends on nothing else, so rebuilding the same map gives the
// same rocks.
uint32_t cell_hash(int32_t x, int32_t y, int32_t seed) {
    uint32_t a = uint32_t(y) * 0x27D4EB2Fu ^ uint32_t(seed) * 0x85EBCA77u;
    uint32_t h = uint32_t(x) * 0x165667B1u ^ a;
    h = (h ^ (h >> 13)) * 0x4BF19F61u;
    return h ^ (h >> 16);
}

struct Palette { Colour floor, wall, ceiling; };

// Arenas are settled first, then depth 0, then the deeper levels by band. The black ceilings
// belong to places where the builder adds no ceiling.
Palette choose_palette(const DepthMap& map, uint32_t depth) {
    auto c = [](int r, int g, int b) { return colour_from_bytes(uint8_t(r), uint8_t(g), uint8_t(b)); };
    bool open_sky = place_is_open_sky(map);
    if (place_is_arena(map)) {
        switch (place_arena_variant(map)) {
            case 0: return {c(91, 83, 96), c(119, 104, 112), c(0, 0, 0)};
            case 1: return {c(105, 83, 79), c(139, 106, 97), c(0, 0, 0)};
            default: return {c(151, 174, 192), c(114, 139, 164), c(0, 0, 0)};
        }
    }
    if (depth == 0)
        return open_sky ? Palette{c(84, 114, 66), c(72, 52, 36), c(0, 0, 0)}
                        : Palette{c(160, 120, 84), c(170, 128, 92), c(90, 64, 44)};
    // Three depths share a band: 1 to 3 give 0, 4 to 6 give 1. Depth 0 has already returned, so
    // the unsigned subtraction can't wrap. Indoor colours repeat after nine depths, open-sky ones
    // after twelve.
    uint32_t b = (depth - 1) / 3;
    if (!open_sky) {
        switch (b % 3) {
            case 0: return {c(144, 125, 108), c(151, 129, 111), c(88, 66, 51)};
            case 1: return {c(105, 130, 118), c(118, 142, 123), c(57, 69, 63)};
            default: return {c(151, 105, 76), c(169, 121, 89), c(98, 58, 41)};
        }
    }
    switch (b % 4) {
        case 0: return {c(78, 93, 58), c(86, 61, 43), c(0, 0, 0)};
        case 1: return {c(60, 72, 54), c(74, 58, 49), c(0, 0, 0)};
        case 2: return {c(192, 205, 220), c(85, 61, 48), c(0, 0, 0)};
        default: return {c(143, 63, 36), c(49, 34, 30), c(0, 0, 0)};
    }
}

// Cells out of range count as rock, which closes the map's border with walls. The range test must
// come first, as it guards the index.
bool open_at(const DepthMap& map, int32_t x, int32_t y) {
    return cell_in_range(x, y) && map.floor[size_t(x + MAP_WIDTH * y)] != 0;
}

}  // namespace

std::vector<PointLight> level_fixed_lights(const WorldState& world) {
    std::vector<PointLight> lights;
    for (const Vec2& t : world.map.torches) lights.push_back({t.x, t.y, 7.0f, 0.95f});
    for (const LevelObject& o : world.objects) {
        switch (o.kind) {
            case 2: lights.push_back({o.x, o.y, 3.5f, 0.35f}); break;
            case 3: lights.push_back({o.x, o.y, 7.0f, 1.0f}); break;
            case 4: lights.push_back({o.x, o.y, 5.0f, 0.8f}); break;
            // Map y is world z, so this light stands 1.6 units towards +z from its object.
            case 5: lights.push_back({o.x, o.y + 1.6f, 8.0f, 1.0f}); break;
            case 6: case 7: case 8: case 9: lights.push_back({o.x, o.y, 5.5f, 0.85f}); break;
            default: break;
        }
    }
    return lights;
}

StandInLevel build_stand_in_level(const WorldState& world) {
    const DepthMap& map = world.map;
    StandInLevel level;
    level.lights = level_fixed_lights(world);
    level.seed = map.seed;
    level.revision = map.revision;
    // open_at indexes the full MAP_WIDTH grid, so a floor array of another size yields no meshes.
    // The lights, seed and revision are already filled in by then.
    if (map.floor.size() != size_t(MAP_CELLS)) return level;

    const Palette palette = choose_palette(map, world.depth);
    // Arenas are built as open-sky places here, even if place_is_open_sky alone says otherwise.
    const bool open_sky = place_is_open_sky(map) || place_is_arena(map);
    const float floor_kind = open_sky ? float(SURFACE_EARTH) : float(SURFACE_FLAGSTONES);
    // The minimum is taken in 64 bits before narrowing, so a huge width can't turn negative.
    const int32_t w = int32_t(std::min<uint64_t>(map.width, MAP_WIDTH));
    const int32_t h = int32_t(std::min<uint64_t>(map.height, MAP_HEIGHT));
    auto light = [&](float x, float z) { return light_at(map, level.lights, x, z); };
    auto ground = [&](float x, float z) { return ground_height(map, x, z); };

    // The last chunk may be narrower: a width of 20 starts chunks at 0, 8 and 16, the last
    // covering cells 16 to 19.
    for (int32_t y0 = 0; y0 < h; y0 += CHUNK)
        for (int32_t x0 = 0; x0 < w; x0 += CHUNK) {
            MeshBatch batch = make_mesh_batch(10);
            for (int32_t y = y0; y < std::min(y0 + CHUNK, h); ++y)
                for (int32_t x = x0; x < std::min(x0 + CHUNK, w); ++x) {
                    const bool open = open_at(map, x, y);
                    if (!open && !open_sky) {
                        // Indoors solid rock shows only as the walls of its open neighbours.
                        continue;
                    }
                    const float fx = float(x), fz = float(y);
                    Vec3 c0{fx, ground(fx, fz), fz}, c1{fx + 1, ground(fx + 1, fz), fz};
                    Vec3 c2{fx + 1, ground(fx + 1, fz + 1), fz + 1}, c3{fx, ground(fx, fz + 1), fz + 1};
                    float lights[4] = {0, 0, 0, 0};
                    if (open) {
                        // Light is sampled 0.15 inside each corner, so the four samples belong to
                        // this cell and not to the corner shared with its neighbours.
                        lights[0] = light(fx + 0.15f, fz + 0.15f);
                        lights[1] = light(fx + 0.85f, fz + 0.15f);
                        lights[2] = light(fx + 0.85f, fz + 0.85f);
                        lights[3] = light(fx + 0.15f, fz + 0.85f);
                    }
                    // The cross product of the +z edge and the +x edge points up; on flat ground
                    // it is (0, 1, 0).
                    Vec3 n = normalize_or_zero(cross(c3 - c0, c1 - c0));
                    if (open || !open_sky) {
                        add_quad(batch, c0, c3, c2, c1, palette.floor, lights, 0.0f, n, floor_kind);
                    } else {
                        // Open-sky rock: a boulder pillar where it borders open ground, rough ground elsewhere.
                        bool edge = open_at(map, x - 1, y) || open_at(map, x + 1, y) || open_at(map, x, y - 1) ||
                                    open_at(map, x, y + 1);
                        uint32_t hash = cell_hash(x, y, map.seed);
                        float rock_light[4] = {0.25f, 0.25f, 0.25f, 0.25f};
                        if (edge) {
                            // Heights run from 1.2 to 2.7 in steps of 0.25. A hash of 12 gives 12
                            // % 7 = 5, so 2.45, and its bit 8 is set, which picks stratified rock.
                            float tall = 1.2f + float(hash % 7) * 0.25f;
                            float ground_y = ground(fx + 0.5f, fz + 0.5f);
                            // The box takes its surface kind from the batch, unlike the quads,
                            // which pass their own. It is put back to 0 after the box so that
                            // later shapes don't inherit it.
                            batch.material = (hash & 8) ? float(SURFACE_STRATIFIED_ROCK) : float(SURFACE_FRACTURED_ROCK);
                            add_box_plain(batch, Vec3{fx + 0.5f, ground_y + 0.5f * tall, fz + 0.5f},
                                          Vec3{0.5f, 0, 0}, Vec3{0, 0.5f * tall, 0}, Vec3{0, 0, 0.5f}, palette.wall,
                                          0.3f, 0.0f);
                            batch.material = 0.0f;
                        } else {
                            // The lift equals the lowest pillar height. Raising all four corners
                            // alike leaves the slope unchanged, so n still holds.
                            Vec3 lift{0, 1.2f, 0};
                            add_quad(batch, c0 + lift, c3 + lift, c2 + lift, c1 + lift, palette.wall, rock_light, 0.0f, n,
                                     float(SURFACE_STRATIFIED_ROCK));
                        }
                    }
                    if (!open || open_sky) continue;
                    // Indoors: walls towards rock neighbours, and the ceiling.
                    struct Side { int32_t dx, dy; Vec3 a, b; Vec3 normal; };
                    // Each side runs from a to b so that the quad a, b, top_b, top_a winds
                    // anticlockwise seen from inside the cell, in agreement with its normal. The
                    // zero heights are filled in below.
                    const Side sides[4] = {
                        {-1, 0, {fx, 0, fz + 1}, {fx, 0, fz}, {1, 0, 0}},
                        {1, 0, {fx + 1, 0, fz}, {fx + 1, 0, fz + 1}, {-1, 0, 0}},
                        {0, -1, {fx, 0, fz}, {fx + 1, 0, fz}, {0, 0, 1}},
                        {0, 1, {fx + 1, 0, fz + 1}, {fx, 0, fz + 1}, {0, 0, -1}},
                    };
                    for (const Side& s : sides) {
                        if (open_at(map, x + s.dx, y + s.dy)) continue;
                        Vec3 a = s.a, b = s.b;
                        // Taking the ground at the same corners as the floor makes the wall's foot
                        // meet it, and adding WALL_HEIGHT makes its top meet the ceiling.
                        a.y = ground(a.x, a.z);
                        b.y = ground(b.x, b.z);
                        Vec3 top_a{a.x, a.y + WALL_HEIGHT, a.z}, top_b{b.x, b.y + WALL_HEIGHT, b.z};
                        // Sampled 0.15 in front of the wall: for dx = 1 the point is fx + 0.85.
                        // The top edge gets 70 % of this light.
                        float la = light(fx + 0.5f + 0.35f * float(s.dx), fz + 0.5f + 0.35f * float(s.dy));
                        float wall_lights[4] = {la, la, 0.7f * la, 0.7f * la};
                        add_quad(batch, a, b, top_b, top_a, palette.wall, wall_lights, 0.0f, s.normal,
                                 float(SURFACE_MASONRY));
                    }
                    Vec3 up{0, WALL_HEIGHT, 0};
                    float ceiling_lights[4] = {0.5f * lights[0], 0.5f * lights[1], 0.5f * lights[2], 0.5f * lights[3]};
                    // The corners run the opposite way round from the floor's, so this quad faces
                    // down.
                    add_quad(batch, c0 + up, c1 + up, c2 + up, c3 + up, palette.ceiling, ceiling_lights, 0.0f,
                             Vec3{0, -1, 0}, float(SURFACE_BARK));
                }
            append_static_meshes(level.meshes, take_meshes(batch));
        }
    return level;
}
