// Build-time painter of the world's nine surface images.
//
// Paints six seamlessly tiling colour images (brick wall, cobbled flagstones
// with moss, grass and earth, wooden boards, woven fabric, bark) and three
// normal-map images that carry two maps each, one in the red-green pair and
// one in the blue-alpha pair (tangent-space x and y of the normal, green or
// alpha pointing up the image, -1..1 mapped to 0..255). The colour images are
// written as baseline JPEG, the normal maps as 8-bit RGBA PNG, and a C++
// source with every file's bytes is written beside them, so the game decodes
// them exactly as it would decode photographs.
//
// Usage: paint_textures OUTPUT_FOLDER OUTPUT_CPP
// Everything is a pure function of the pixel position: the same files every run.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// 32-bit integer hash of a lattice point and a channel.
uint32_t hash3(int32_t x, int32_t y, uint32_t salt) {
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ salt * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float unit_hash(int32_t x, int32_t y, uint32_t salt) { return float(hash3(x, y, salt) & 0xFFFFFF) / 16777216.0f; }

int wrap(int v, int period) { return ((v % period) + period) % period; }

float fade(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise on a lattice of `px` by `py` cells that repeats over the image:
// (u, v) in 0..1 of the image, so the picture tiles seamlessly.
float tiled_noise(float u, float v, int px, int py, uint32_t salt) {
    float x = u * float(px), y = v * float(py);
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = fade(x - float(x0)), fy = fade(y - float(y0));
    auto at = [&](int cx, int cy) { return unit_hash(wrap(cx, px), wrap(cy, py), salt); };
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Octaves of tiled noise, each doubling the lattice; result about 0..1.
float tiled_fbm(float u, float v, int px, int py, int octaves, uint32_t salt) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += tiled_noise(u, v, px << i, py << i, salt + uint32_t(i) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// Cellular noise over a wrapped grid of jittered points: distances (in cell
// units) to the nearest and second nearest point and the nearest one's id.
struct Cells { float f1, f2; uint32_t id; };
Cells tiled_cells(float u, float v, int px, int py, uint32_t salt) {
    float x = u * float(px), y = v * float(py);
    int cx = int(std::floor(x)), cy = int(std::floor(y));
    Cells out{1e9f, 1e9f, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            int wx = wrap(gx, px), wy = wrap(gy, py);
            float jx = 0.15f + 0.7f * unit_hash(wx, wy, salt), jy = 0.15f + 0.7f * unit_hash(wx, wy, salt + 7);
            float dx = float(gx) + jx - x, dy = float(gy) + jy - y;
            float d = std::sqrt(dx * dx + dy * dy);
            if (d < out.f1) {
                out.f2 = out.f1;
                out.f1 = d;
                out.id = hash3(wx, wy, salt + 13);
            } else if (d < out.f2) {
                out.f2 = d;
            }
        }
    return out;
}

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
float smooth(float e0, float e1, float x) { return fade(clamp01((x - e0) / (e1 - e0))); }
float mix(float a, float b, float t) { return a + (b - a) * t; }

struct Rgb { float r, g, b; };
Rgb mix(Rgb a, Rgb b, float t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }
Rgb scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// A painted surface: colour and height at (u, v) of the image, 0..1 each.
struct Surface {
    std::function<Rgb(float, float)> colour;
    std::function<float(float, float)> height;
};

// Red brick in courses: 8 courses of 8 bricks, every other course offset by half a brick.
float brick_height(float u, float v) {
    float row = v * 8.0f;
    int r = int(std::floor(row));
    float col = u * 8.0f + (r % 2 ? 0.5f : 0.0f);
    float fx = col - std::floor(col), fy = row - std::floor(row);
    float edge = smooth(0.0f, 0.035f, std::min(fx, 1 - fx)) * smooth(0.0f, 0.08f, std::min(fy, 1 - fy));
    float pits = tiled_fbm(u, v, 32, 16, 3, 11);
    return edge * (0.75f + 0.25f * pits);
}
Rgb brick_colour(float u, float v) {
    float row = v * 8.0f;
    int r = int(std::floor(row));
    float col = u * 8.0f + (r % 2 ? 0.5f : 0.0f);
    int c = wrap(int(std::floor(col)), 8);
    float id = unit_hash(c, r, 5);
    float h = brick_height(u, v);
    float grime = tiled_fbm(u, v, 8, 4, 4, 21);
    Rgb brick = mix(Rgb{0.55f, 0.20f, 0.13f}, Rgb{0.70f, 0.34f, 0.22f}, id);
    brick = scale(brick, 0.8f + 0.4f * tiled_fbm(u, v, 64, 32, 2, 3));
    brick = mix(brick, Rgb{0.30f, 0.22f, 0.19f}, 0.35f * smooth(0.55f, 0.8f, grime));
    Rgb mortar = scale(Rgb{0.62f, 0.58f, 0.52f}, 0.8f + 0.3f * grime);
    return mix(mortar, brick, smooth(0.2f, 0.5f, h));
}

// Grey cobbles with moss in the joints.
float cobble_height(float u, float v) {
    Cells c = tiled_cells(u, v, 6, 12, 31);
    float joint = smooth(0.02f, 0.16f, c.f2 - c.f1);
    float dome = 1.0f - 0.35f * c.f1;
    return joint * dome * (0.85f + 0.15f * tiled_fbm(u, v, 24, 48, 2, 33));
}
Rgb cobble_colour(float u, float v) {
    Cells c = tiled_cells(u, v, 6, 12, 31);
    float id = float(c.id & 0xFFFF) / 65535.0f;
    float joint = smooth(0.02f, 0.16f, c.f2 - c.f1);
    float grain = tiled_fbm(u, v, 48, 96, 3, 41);
    Rgb stone = scale(mix(Rgb{0.42f, 0.42f, 0.40f}, Rgb{0.62f, 0.60f, 0.56f}, id), 0.8f + 0.35f * grain);
    float moss_amount = tiled_fbm(u, v, 4, 8, 4, 47);
    Rgb moss = scale(Rgb{0.24f, 0.36f, 0.12f}, 0.7f + 0.6f * grain);
    Rgb dirt{0.22f, 0.19f, 0.15f};
    Rgb gap = mix(dirt, moss, smooth(0.35f, 0.6f, moss_amount));
    // Moss also creeps a little onto the stone edges.
    float creep = (1.0f - smooth(0.1f, 0.3f, c.f2 - c.f1)) * smooth(0.5f, 0.7f, moss_amount);
    stone = mix(stone, moss, 0.5f * creep);
    return mix(gap, stone, joint);
}

// Mossy grass and bare earth.
float earth_height(float u, float v) { return tiled_fbm(u, v, 8, 8, 6, 51); }
Rgb earth_colour(float u, float v) {
    float patches = tiled_fbm(u, v, 4, 4, 5, 53);
    float blades = tiled_fbm(u, v, 128, 128, 2, 55);
    float h = earth_height(u, v);
    Rgb grass = scale(mix(Rgb{0.20f, 0.33f, 0.10f}, Rgb{0.36f, 0.46f, 0.16f}, blades), 0.75f + 0.4f * h);
    Rgb earth = scale(mix(Rgb{0.30f, 0.22f, 0.14f}, Rgb{0.45f, 0.35f, 0.24f}, h), 0.8f + 0.3f * blades);
    float pebble = smooth(0.78f, 0.84f, tiled_fbm(u, v, 64, 64, 1, 57));
    earth = mix(earth, Rgb{0.55f, 0.52f, 0.47f}, pebble);
    return mix(earth, grass, smooth(0.42f, 0.58f, patches));
}

// Horizontal wooden boards with nail heads: 6 boards down the image.
float plank_height(float u, float v) {
    float row = v * 6.0f;
    int r = int(std::floor(row));
    float fy = row - float(r);
    float groove = smooth(0.0f, 0.05f, std::min(fy, 1 - fy));
    float shift = unit_hash(r, 0, 61);
    float fx = u * 2.0f + shift;
    fx -= std::floor(fx);
    float joint = smooth(0.0f, 0.008f, std::min(fx, 1 - fx));
    float grain = tiled_noise(u, v, 4, 96, 63 + uint32_t(r));
    // Nail heads near each board's ends.
    float nail = 0;
    for (float nx : {0.02f, 0.98f}) {
        float dx = (fx - nx) * 2.0f * 512.0f / 6.0f / 85.0f, dy = fy - 0.5f;
        nail = std::max(nail, 1.0f - smooth(0.04f, 0.07f, std::sqrt(dx * dx + dy * dy)));
    }
    return groove * joint * (0.8f + 0.2f * grain) + 0.15f * nail;
}
Rgb plank_colour(float u, float v) {
    float row = v * 6.0f;
    int r = int(std::floor(row));
    float fy = row - float(r);
    float shift = unit_hash(r, 0, 61);
    float fx = u * 2.0f + shift;
    fx -= std::floor(fx);
    // Two boards a row across the image: the one cut by the wrap is one board.
    float tone = unit_hash(r, wrap(int(std::floor(u * 2.0f + shift)), 2), 65);
    float grain = tiled_noise(u, v, 4, 96, 63 + uint32_t(r));
    float fine = tiled_fbm(u, v, 8, 192, 3, 67);
    Rgb wood = mix(Rgb{0.36f, 0.22f, 0.12f}, Rgb{0.55f, 0.37f, 0.21f}, tone);
    wood = scale(wood, 0.7f + 0.35f * grain + 0.2f * fine);
    float groove = smooth(0.0f, 0.05f, std::min(fy, 1 - fy)) * smooth(0.0f, 0.008f, std::min(fx, 1 - fx));
    wood = mix(Rgb{0.08f, 0.05f, 0.03f}, wood, groove);
    for (float nx : {0.02f, 0.98f}) {
        float dx = (fx - nx) * 2.0f * 512.0f / 6.0f / 85.0f, dy = fy - 0.5f;
        float nail = 1.0f - smooth(0.04f, 0.07f, std::sqrt(dx * dx + dy * dy));
        wood = mix(wood, Rgb{0.18f, 0.18f, 0.19f}, nail);
    }
    return wood;
}

// Fine woven fabric: 64 threads each way.
Rgb cloth_colour(float u, float v) {
    const float pi = 3.14159265f;
    float warp = std::sin(u * 64.0f * 2.0f * pi), weft = std::sin(v * 64.0f * 2.0f * pi);
    float over = std::sin((u + v) * 32.0f * 2.0f * pi);
    float thread = 0.5f + 0.5f * (over > 0 ? std::fabs(warp) : std::fabs(weft));
    float slub = tiled_fbm(u, v, 16, 16, 3, 71);
    Rgb base = mix(Rgb{0.52f, 0.47f, 0.40f}, Rgb{0.64f, 0.58f, 0.49f}, slub);
    return scale(base, 0.72f + 0.35f * thread);
}

// Rough bark: long vertical ridges with dark crevices.
float bark_height(float u, float v) {
    float ridges = tiled_fbm(u, v, 12, 2, 4, 81);
    float warp = tiled_fbm(u, v, 3, 3, 2, 83);
    float band = std::fabs(std::sin((u * 10.0f + 1.5f * warp) * 3.14159265f));
    return 0.55f * ridges + 0.45f * smooth(0.05f, 0.6f, band);
}
Rgb bark_colour(float u, float v) {
    float h = bark_height(u, v);
    float lichen = smooth(0.62f, 0.75f, tiled_fbm(u, v, 6, 6, 4, 85));
    Rgb bark = scale(mix(Rgb{0.16f, 0.11f, 0.08f}, Rgb{0.42f, 0.33f, 0.25f}, h), 0.85f + 0.3f * tiled_fbm(u, v, 64, 16, 2, 87));
    return mix(bark, Rgb{0.45f, 0.50f, 0.32f}, 0.6f * lichen * h);
}

uint8_t to_byte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

std::vector<uint8_t> paint_colour(int w, int h, const std::function<Rgb(float, float)>& colour) {
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c = colour((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
            size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
            rgb[i] = to_byte(c.r);
            rgb[i + 1] = to_byte(c.g);
            rgb[i + 2] = to_byte(c.b);
        }
    return rgb;
}

// Tangent-space normal (x, y) of a height field;
// `depth` is how far (in texels) a full 0..1 height rises.
void paint_normals(int w, int h, const std::function<float(float, float)>& height, float depth,
                   std::vector<uint8_t>& rgba, int channel) {
    std::vector<float> field(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            field[size_t(y) * size_t(w) + size_t(x)] = height((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
    auto at = [&](int x, int y) { return field[size_t(wrap(y, h)) * size_t(w) + size_t(wrap(x, w))]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (at(x + 1, y) - at(x - 1, y)) * 0.5f * depth;
            // Green points along growing v (the texture's own "up" in GL terms,
            // which the world shader maps to world up on walls).
            float dv = (at(x, y + 1) - at(x, y - 1)) * 0.5f * depth;
            float nx = -dx, ny = -dv, nz = 1.0f;
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(channel);
            rgba[i] = to_byte(0.5f + 0.5f * nx / len);
            rgba[i + 1] = to_byte(0.5f + 0.5f * ny / len);
        }
}

void append_bytes(std::string& cpp, const std::string& symbol, const std::vector<uint8_t>& bytes) {
    cpp += "const unsigned char " + symbol + "[] = {\n";
    char buf[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", unsigned(bytes[i]));
        cpp += buf;
        if (i % 32 == 31) cpp += '\n';
    }
    cpp += "\n};\n";
}

void collect(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: paint_textures OUTPUT_FOLDER OUTPUT_CPP\n");
        return 2;
    }
    const std::string folder = argv[1];

    struct ColourImage { const char* name; int w, h; std::function<Rgb(float, float)> colour; };
    const ColourImage colours[6] = {
        {"C0", 1024, 512, brick_colour},
        {"C1", 512, 1024, cobble_colour},
        {"C2", 512, 512, earth_colour},
        {"C3", 512, 512, plank_colour},
        {"C4", 512, 512, cloth_colour},
        {"C5", 512, 512, bark_colour},
    };
    // Two height fields per normal-map image: red-green, then blue-alpha.
    struct NormalImage { const char* name; std::function<float(float, float)> first, second; float d1, d2; };
    const NormalImage normals[3] = {
        {"P0", brick_height, cobble_height, 6.0f, 5.0f},
        {"P1", earth_height, plank_height, 8.0f, 5.0f},
        {"P2", bark_height, bark_height, 10.0f, 10.0f},
    };

    std::string cpp =
        "// Generated by assets/paint_textures at build time; do not edit.\n"
        "#include \"assets/embedded_images.h\"\n\n";
    std::string table;
    for (const ColourImage& c : colours) {
        std::vector<uint8_t> rgb = paint_colour(c.w, c.h, c.colour);
        std::vector<uint8_t> jpg;
        if (!stbi_write_jpg_to_func(collect, &jpg, c.w, c.h, 3, rgb.data(), 92)) return 1;
        if (!write_file(folder + "/" + c.name + ".jpg", jpg)) return 1;
        append_bytes(cpp, std::string("image_") + c.name, jpg);
        table += "    {\"" + std::string(c.name) + "\", image_" + c.name + ", sizeof image_" + c.name + "},\n";
    }
    // The normal maps are square and read at the same coordinates as their
    // colour images, so each covers one whole repeat of its pattern.
    for (const NormalImage& n : normals) {
        const int w = 512, h = 512;
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 255);
        paint_normals(w, h, n.first, n.d1, rgba, 0);
        paint_normals(w, h, n.second, n.d2, rgba, 2);
        std::vector<uint8_t> png;
        if (!stbi_write_png_to_func(collect, &png, w, h, 4, rgba.data(), w * 4)) return 1;
        if (!write_file(folder + "/" + n.name + ".png", png)) return 1;
        append_bytes(cpp, std::string("image_") + n.name, png);
        table += "    {\"" + std::string(n.name) + "\", image_" + n.name + ", sizeof image_" + n.name + "},\n";
    }
    cpp += "\nconst EmbeddedImage EMBEDDED_IMAGES[EMBEDDED_IMAGE_COUNT] = {\n" + table + "};\n";

    std::string tmp = std::string(argv[2]) + ".tmp";
    if (!write_file(tmp, std::vector<uint8_t>(cpp.begin(), cpp.end()))) return 1;
    return std::rename(tmp.c_str(), argv[2]) == 0 ? 0 : 1;
}
