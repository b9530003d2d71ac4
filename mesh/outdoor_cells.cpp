#include "mesh/outdoor_cells.h"

#include <algorithm>
#include <cmath>

#include "game/terrain.h"
#include "mesh/primitives.h"
#include "mesh/scenery_prop.h"

namespace {

constexpr Vec3 UP{0.0f, 1.0f, 0.0f};
constexpr float SNOW_R = 0.77f, SNOW_G = 0.84f, SNOW_B = 0.92f;

Colour path_colour(uint32_t b) {
    switch (b) {
        case 0: return colour_from_bytes(111, 90, 65);
        case 1: return colour_from_bytes(89, 86, 67);
        case 2: return colour_from_bytes(155, 173, 198);
        default: return colour_from_bytes(89, 54, 48);
    }
}

Colour rim_rock_colour(uint32_t b) {
    switch (b) {
        case 0: return colour_from_bytes(92, 104, 117);
        case 1: return colour_from_bytes(89, 103, 97);
        case 2: return colour_from_bytes(128, 149, 174);
        default: return colour_from_bytes(118, 82, 67);
    }
}

Colour biome_stone_colour(uint32_t b) {
    switch (b) {
        case 0: return colour_from_bytes(94, 142, 86);
        case 1: return colour_from_bytes(110, 138, 89);
        case 2: return colour_from_bytes(169, 196, 216);
        default: return colour_from_bytes(129, 91, 75);
    }
}

Colour blossom_colour(uint32_t index) {
    switch (index) {
        case 0: return colour_from_bytes(255, 90, 160);
        case 1: return colour_from_bytes(120, 200, 255);
        default: return colour_from_bytes(255, 230, 110);
    }
}

float cap1(float v) { return std::min(1.0f, v); }

Vec3 along(float angle) { return {std::cos(angle), 0.0f, std::sin(angle)}; }
Vec3 across(float angle) { return {-std::sin(angle), 0.0f, std::cos(angle)}; }

// Far meshes draw rounded boxes plain: the detail below the rounded box's least.
void far_detail(const LevelBuild& build, MeshBatch& batch) {
    if (build.far) batch.detail = FAR_DETAIL;
}

void build_rim_cell(const LevelBuild& build, const LevelCell& cell, uint32_t b, MeshBatch& batch) {
    const auto& c = cell.corner;
    Vec3 n = normalize_or_zero(cross(c[3] - c[0], c[1] - c[0]));
    Colour rock = rim_rock_colour(b);
    float shade = 0.54f * std::max(0.0f, 0.55f * n.z - 0.43f * n.x + 0.71f * n.y);
    Colour colours[4];
    for (int k = 0; k < 4; ++k) {
        float a = 0.15f * c[k].y + 0.51f * c[k].z + 0.73f * c[k].x;
        float w = std::sin(a) + std::cos(a);
        float s = 0.0f;
        if (b == 2) s = std::clamp((2.1f * w + c[k].y - 14.0f) * 0.0625f, 0.0f, 1.0f) * (0.52f * n.y + 0.43f);
        float tone = 0.055f * w + 0.73f + shade;
        colours[k] = {cap1(tone * (rock.r + s * (SNOW_R - rock.r))), cap1(tone * (rock.g + s * (SNOW_G - rock.g))),
                      cap1(tone * (rock.b + s * (SNOW_B - rock.b))), 1.0f};
    }
    add_quad_corners(batch, c[0], c[1], c[2], c[3], colours, {0.55f, 0.55f, 0.55f, 0.55f}, n,
                     SURFACE_STRATIFIED_ROCK);

    if (cell.hash % 23 == 7 && n.y > 0.29f && n.y < 0.79f && !build.distant) {
        Vec3 u = normalize_or_zero({-n.z, 0.0f, n.x});
        Vec3 v = normalize_or_zero(cross(u, n));
        Vec3 m = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        batch.material = SURFACE_STRATIFIED_ROCK;
        far_detail(build, batch);
        add_rounded_box(batch, m + n * 0.08f, u * 0.64f, v * 0.21f, n * 0.18f, scale_colour(colours[0], 0.87f),
                        0.47f, 0.0f);
        add_rounded_box(batch, m + n * 0.12f + v * 0.31f, u * 0.41f, v * 0.14f, n * 0.13f,
                        scale_colour(colours[2], 1.09f), 0.45f, 0.0f);
        batch.material = SURFACE_PLAIN;
        batch.detail = 10;
    }
}

void build_ground_sheet(const LevelBuild& build, const LevelCell& cell, uint32_t b, MeshBatch& batch) {
    const DepthMap& map = build.map;
    Colour floor = build.palette.floor;
    Colour path = path_colour(b);
    Colour colours[4];
    for (int k = 0; k < 4; ++k) {
        int32_t cx = static_cast<int32_t>(cell.corner[k].x);
        int32_t cy = static_cast<int32_t>(cell.corner[k].z);
        int paths = (path_at(map, cx - 1, cy - 1) != 0) + (path_at(map, cx, cy - 1) != 0) +
                    (path_at(map, cx - 1, cy) != 0) + (path_at(map, cx, cy) != 0);
        float p = static_cast<float>(paths) / 4.0f;
        float tone = static_cast<float>(cell_hash(cx, cy, map.seed) % 33) / 100.0f + 0.86f;
        colours[k] = {cap1(tone * (floor.r + p * (path.r - floor.r))), cap1(tone * (floor.g + p * (path.g - floor.g))),
                      cap1(tone * (floor.b + p * (path.b - floor.b))), 1.0f};
    }
    bool on_path = path_at(map, cell.x, cell.y) != 0;
    float kind = (b == 3 && !on_path) ? SURFACE_GLOWING_VEINS : SURFACE_EARTH;
    const auto& l = cell.light;
    add_quad_corners(batch, cell.corner[0], cell.corner[1], cell.corner[2], cell.corner[3], colours,
                     {l[0], l[1], l[2], l[3]}, UP, kind);
}

// The distant meshes keep only the big stone.
void build_boulders(MeshBatch& batch, Vec3 p, float s, float theta, float L, bool distant) {
    add_rounded_box(batch, p + Vec3{0, 0.25f * s, 0}, along(theta) * (0.42f * s), {0, 0.3f * s, 0},
                    across(theta) * (0.34f * s), colour_from_bytes(96, 100, 104), L, 0.0f);
    if (distant) return;
    float turned = 0.7f * theta;
    add_rounded_box(batch, p + Vec3{0.2f, 0.5f * s, 0.1f}, along(turned) * (0.22f * s), {0, 0.16f * s, 0},
                    across(turned) * (0.2f * s), colour_from_bytes(80, 96, 80), L, 0.0f);
}

void build_stone_marker(const LevelBuild& build, MeshBatch& batch, Vec3 p, float s, float L) {
    Colour stone = colour_from_bytes(81, 83, 97);
    batch.material = SURFACE_BARK;
    uint64_t saved_detail = batch.detail;
    far_detail(build, batch);
    add_rounded_box(batch, p + Vec3{0, 0.19f, 0}, Vec3{0.9838437f, 0, 0.17902958f} * (0.3f * s), {0, 0.2f * s, 0},
                    Vec3{-0.17902958f, 0, 0.9838437f} * (0.28f * s), stone, L, 0.0f);
    add_rounded_box(batch, p + Vec3{0, 0.68f * s, 0}, Vec3{0.98722726f, 0, -0.15931821f} * (0.19f * s),
                    {0, 0.49f * s, 0}, Vec3{0.15931821f, 0, 0.98722726f} * (0.19f * s), stone, L, 0.0f);
    batch.material = SURFACE_PLAIN;
    batch.detail = build.far ? FAR_DETAIL : 12;
    Colour glow = colour_from_bytes(114, 151, 216);
    Vec3 base = p + Vec3{0, 1.1f * s, 0};
    add_capped_lathe(batch, base, UP, {0.105f * s, 0.0f}, {0.022f, 0.24f * s}, glow, 0.8f, 0.64f);
    batch.detail = saved_detail;
}

void build_solid_cell(LevelBuild& build, const LevelCell& cell, uint32_t b, MeshBatch& batch) {
    const DepthMap& map = build.map;
    uint32_t h = cell.hash;
    bool near = near_walkable(map, cell.x, cell.y);
    if (h % 3 != 0 && !near) return;
    float L = level_light(build, cell.x + 0.5f, cell.y + 0.5f);
    float px = cell.x + 0.5f + static_cast<float>(h % 60) / 100.0f - 0.3f;
    float pz = cell.y + 0.5f + static_cast<float>((h >> 6) % 60) / 100.0f - 0.3f;
    Vec3 p{px, level_height(build, px, pz) - 0.05f, pz};
    float s = static_cast<float>((h >> 12) % 70) / 100.0f + 0.85f;
    float theta = static_cast<float>(h);  // the hash read as an angle, radians
    bool boulders = (h >> 3) % 7 == 0;
    Colour wall = build.palette.wall;
    const uint64_t saved_detail = batch.detail;
    far_detail(build, batch);

    if (!near) {
        if (boulders) build_boulders(batch, p, s, theta, L, build.distant);
        else if (build.distant) draw_distant_scenery_prop(batch, p, s, h, b, wall, L);
        else if (build.far) draw_far_scenery_prop(batch, p, s, h, b, wall, L);
        else draw_scenery_prop(batch, p, s, h, b, wall, L, false);
        batch.detail = saved_detail;
        return;
    }
    if (h % 41 == 0) {
        build_stone_marker(build, batch, p, s, L);
        batch.detail = saved_detail;
        return;
    }
    if (boulders) {
        build_boulders(batch, p, s, theta, L, build.distant);
        batch.detail = saved_detail;
        return;
    }
    if (build.distant) draw_distant_scenery_prop(batch, p, s, h, b, wall, L);
    else if (build.far) draw_far_scenery_prop(batch, p, s, h, b, wall, L);
    else draw_scenery_prop(batch, p, s, h, b, wall, L, true);
    far_detail(build, batch);
    if (is_valley(map) && h % 19 == 3 && !build.distant) {
        batch.material = SURFACE_STRATIFIED_ROCK;
        add_rounded_box(batch, p + Vec3{0, 0.085f, 0}, along(theta) * (0.2f * s), {0, 0.11f * s, 0},
                        across(theta) * (0.15f * s), biome_stone_colour(b), 0.45f, 0.0f);
        batch.material = SURFACE_PLAIN;
    }
    batch.detail = saved_detail;
}

void build_grass(LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    const DepthMap& map = build.map;
    Colour floor = build.palette.floor;
    const auto& l = cell.light;
    float light = (l[0] + l[2]) / 2.0f;
    uint32_t x = static_cast<uint32_t>(cell.x);
    uint32_t y = static_cast<uint32_t>(cell.y);
    uint32_t seed_part = (static_cast<uint32_t>(map.seed) ^ 0x5Bu) * 0x85EBCA77u;
    for (uint32_t k = 0; k < 2; ++k) {
        uint32_t g = mix_hash((5 * y - k) * 0x27D4EB2Fu ^ (3 * x + k) * 0x165667B1u ^ seed_part);
        float qx = cell.x + static_cast<float>(g % 100) / 100.0f;
        float qz = cell.y + static_cast<float>((g >> 7) % 100) / 100.0f;
        Vec3 q{qx, level_height(build, qx, qz), qz};
        float theta = static_cast<float>(g);
        Vec3 d = along(theta);
        Vec3 d2 = across(theta);
        Colour blade_one{0.8f * floor.r, 1.5f * floor.g, 0.8f * floor.b, 1.0f};
        add_triangle(batch, q - d * 0.045f, q + d * 0.045f,
                     q + Vec3{0, static_cast<float>(g % 12) * 0.01f + 0.16f, 0}, blade_one, light, 0.0f, UP);
        add_triangle(batch, q + d2 * 0.045f, q - d2 * 0.045f, q + Vec3{0, 0.2f, 0}, scale_colour(floor, 1.05f),
                     light, 0.0f, UP);
        if (g % 11 == 0)
            add_rounded_box(batch, q + Vec3{0, 0.2f, 0}, d * 0.03f, {0, 0.03f, 0}, d2 * 0.03f,
                            blossom_colour((g >> 4) % 3), 0.8f, 0.7f);
    }
    uint32_t h = cell.hash;
    if (h % 9 != 0) return;
    float cx = cell.x + 0.5f;
    float cz = cell.y + 0.5f;
    Vec3 c{cx, level_height(build, cx, cz), cz};
    for (int i = 0; i < 6; ++i) {
        float phi = FULL_TURN * static_cast<float>(i) / 6.0f + static_cast<float>(h % 127);
        Vec3 d = along(phi);
        Vec3 d2 = across(phi);
        add_quad(batch, c, c + d * 0.12f + d2 * 0.047f + Vec3{0, 0.16f, 0}, c + d * 0.24f + Vec3{0, 0.14f, 0},
                 c + d * 0.12f - d2 * 0.047f + Vec3{0, 0.16f, 0}, colour_from_bytes(54, 94, 67),
                 {l[0], l[0], l[0], l[0]}, 0.0f, UP, SURFACE_EARTH);
    }
}

void build_mushroom(LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    uint32_t h = cell.hash;
    float px = cell.x + 0.5f + static_cast<float>((h >> 4) % 50) / 100.0f - 0.25f;
    float pz = cell.y + 0.5f + static_cast<float>((h >> 9) % 50) / 100.0f - 0.25f;
    Vec3 p{px, level_height(build, px, pz), pz};
    float s = static_cast<float>((h >> 14) % 60) / 100.0f + 0.6f;
    uint64_t saved_detail = batch.detail;
    batch.detail = build.far ? FAR_DETAIL : 12;

    Colour stem_colour = colour_from_bytes(200, 200, 240);
    add_capped_lathe(batch, p, UP, {0.07f * s, 0.0f}, {std::max(0.05f * s, 0.001f), 0.28f * s}, stem_colour, 0.5f,
                     0.25f);
    batch.material = SURFACE_GLOWING_VEINS;
    Colour cap_colour = colour_from_bytes(220, 40, 60);
    Vec3 cap_base = p + Vec3{0, 0.26f * s, 0};
    add_capped_lathe(batch, cap_base, UP, {0.3f * s, 0.0f}, {std::max(0.06f * s, 0.001f), 0.16f * s}, cap_colour,
                     0.6f, 0.2f);
    batch.material = SURFACE_PLAIN;
    batch.detail = saved_detail;
}

}  // namespace

bool outdoor_rim_cell(const DepthMap& map, int32_t x, int32_t y) {
    int64_t W = static_cast<int64_t>(std::min<uint64_t>(map.width, MAP_WIDTH));
    int64_t H = static_cast<int64_t>(std::min<uint64_t>(map.height, MAP_HEIGHT));
    int64_t d = std::min({int64_t{x}, W - x - 1, int64_t{y}, H - y - 1});
    if (is_valley(map) && d < 20) return true;
    return map.seed == VILLAGE_MAP_SEED && y >= 89;
}

void build_outdoor_cell(LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    const DepthMap& map = build.map;
    uint32_t b = build.biome % 4;
    if (outdoor_rim_cell(map, cell.x, cell.y)) {
        build_rim_cell(build, cell, b, batch);
        return;
    }
    build_ground_sheet(build, cell, b, batch);
    bool open = floor_at(map, cell.x, cell.y) != 0;
    if (!open) {
        build_solid_cell(build, cell, b, batch);
        return;
    }
    bool on_path = path_at(map, cell.x, cell.y) != 0;
    if (!on_path && b <= 1 && !build.far) build_grass(build, cell, batch);  // ground cover: near only
    if (cell.hash % 31 == 0 && b == 0 && !build.distant) build_mushroom(build, cell, batch);
}
