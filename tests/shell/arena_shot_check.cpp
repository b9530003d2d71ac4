// Checks a harness screenshot of a boss depth ("boss", "king"): the arena is
// drawn from the road's start, the sky above a lit, textured ground, not a
// flat or empty picture. The boss itself stands in its hall far up the road,
// behind the crest; its place is checked on the scene's world
// (boss_scenes_test.cpp).
// Usage: arena_shot_check ARENA.png
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "tests/shell/shot_image.h"

namespace {

constexpr int W = 1280, H = 720;

struct Band {
    double mean = 0.0;    // luminance 0..255
    double spread = 0.0;  // standard deviation of the luminance
    double rgb[3] = {};   // mean colour
};

Band band(const DecodedImage& im, int x0, int y0, int x1, int y1) {
    double sum = 0.0, sum2 = 0.0, colour[3] = {};
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &im.rgba[(size_t(y) * W + size_t(x)) * 4];
            const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            for (int c = 0; c < 3; ++c) colour[c] += p[c];
            sum += l;
            sum2 += l * l;
            ++n;
        }
    Band b;
    b.mean = sum / n;
    b.spread = std::sqrt(std::max(sum2 / n - b.mean * b.mean, 0.0));
    for (int c = 0; c < 3; ++c) b.rgb[c] = colour[c] / n;
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: arena_shot_check ARENA.png\n");
        return 2;
    }
    const std::optional<DecodedImage> im = read_shot(argv[1], W, H);
    if (!im) return 1;
    // The sky fills the top, the road and the ground the bottom (the player
    // looks up the road, level).
    const Band sky = band(*im, 200, 60, 1080, 240);
    const Band ground = band(*im, 200, 540, 1080, 700);
    const Band road = band(*im, 520, 600, 760, 700);
    std::printf("sky %.1f±%.1f, ground %.1f±%.1f, road %.1f±%.1f\n", sky.mean, sky.spread, ground.mean,
                ground.spread, road.mean, road.spread);
    int failures = 0;
    const double dr = ground.rgb[0] - sky.rgb[0], dg = ground.rgb[1] - sky.rgb[1], db = ground.rgb[2] - sky.rgb[2];
    const double apart = std::sqrt(dr * dr + dg * dg + db * db);
    std::printf("sky and ground colours %.1f apart\n", apart);
    if (!(apart > 25.0)) {
        std::printf("FAIL: no ground of its own below the sky\n");
        ++failures;
    }
    if (!(ground.spread > 8.0)) {
        std::printf("FAIL: the ground is flat, not the arena's stones and terrain\n");
        ++failures;
    }
    if (!(road.mean > 40.0)) {
        std::printf("FAIL: no road in front of the player\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
