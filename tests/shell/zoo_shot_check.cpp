// Checks a harness screenshot of the "play" scene: every creature of the
// zoo group must stand where its place in the arc puts it on the screen,
// unlike the background there. The background is learnt from the columns of
// the same picture that no creature stands in: a pixel of a creature's window
// counts when no background pixel of nearby rows has a like colour.
// Usage: zoo_shot_check GROUP ZOO.png
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/creature.h"
#include "game/creature_zoo.h"
#include "platform/files.h"
#include "platform/image.h"

namespace {

constexpr int W = 1280, H = 720;
// The default view: 80° vertical field of view at 16:9, so a direction at
// angle a off the view axis lands tan(a) / (16/9 · tan 40°) of the half width
// from the middle, lower arc angles to the left.
constexpr float HALF_VIEW = 1.7777778f * 0.83909963f;
constexpr float VIEW_ANGLE = 0.9f;  // the zoo turns the player to the arc's middle
constexpr int HALF_WINDOW = 40;     // pixels either side of a creature's column
// Where the creatures' bodies are, above the hands and the held weapon and
// shield, whose colours must not count as background.
constexpr int BAND_TOP = 200, BAND_BOTTOM = 480;
constexpr int FREE_DISTANCE = 100;  // background columns lie this far from every creature's column
constexpr int BAND_ROWS = 60;       // rows that share one background colour set
constexpr int MIN_UNLIKE = 600;     // unlike pixels a creature's window must hold

std::optional<DecodedImage> load(const char* path) {
    auto bytes = read_file(path);
    if (!bytes) return std::nullopt;
    auto image = decode_image(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    if (!image || image->width != W || image->height != H) return std::nullopt;
    return image;
}

// Colours quantised to 64 levels a channel.
constexpr int LEVELS = 64, SHIFT = 2;
int bin(int r, int g, int b) { return (r * LEVELS + g) * LEVELS + b; }
int bin(const uint8_t* p) { return bin(p[0] >> SHIFT, p[1] >> SHIFT, p[2] >> SHIFT); }

struct Background {
    std::vector<std::vector<bool>> seen;  // per band of rows, per colour bin
    bool like(int band, const uint8_t* p) const {
        const int r = p[0] >> SHIFT, g = p[1] >> SHIFT, b = p[2] >> SHIFT;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dg = -1; dg <= 1; ++dg)
                for (int db = -1; db <= 1; ++db) {
                    const int rr = r + dr, gg = g + dg, bb = b + db;
                    if (rr < 0 || gg < 0 || bb < 0 || rr >= LEVELS || gg >= LEVELS || bb >= LEVELS) continue;
                    if (seen[size_t(band)][size_t(bin(rr, gg, bb))]) return true;
                }
        return false;
    }
};

const uint8_t* pixel(const DecodedImage& im, int x, int y) { return &im.rgba[(size_t(y) * W + size_t(x)) * 4]; }

// The bosses stand in the column of the reliquary and the gnome trader's
// stall that the zoo puts beside the player (wood, gold and a red roof, all
// unlike the forest), so unlike pixels alone cannot show them. Their own
// colours can: the King's robe and the Warden's plate are blue, far bluer
// than red or green, which neither the objects nor the lit forest are (the
// blue-purple night sky is background). A boss's window must also hold
// MIN_OWN such pixels unlike the background.
constexpr int BLUE_MARGIN = 24;  // of 255, blue over both red and green
constexpr int MIN_OWN = 600;
bool blue(const uint8_t* p) { return p[2] >= p[0] + BLUE_MARGIN && p[2] >= p[1] + BLUE_MARGIN; }
bool shown_in_blue(uint8_t kind) { return kind == CREATURE_BELL_WARDEN || kind == CREATURE_HOLLOW_KING; }

}  // namespace


int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zoo_shot_check GROUP ZOO.png\n");
        return 2;
    }
    const ZooGroup group = zoo_group(std::string_view(argv[1]));
    const auto zoo = load(argv[2]);
    if (!zoo) {
        std::printf("FAIL: the picture is not a %dx%d PNG\n", W, H);
        return 1;
    }
    std::vector<int> columns;
    for (uint8_t i = 0; i < group.count; ++i) {
        const float off = (float(i) - 0.5f * float(group.count - 1)) * group.spacing;
        columns.push_back(int(std::lround(0.5f * W * (1.0f + std::tan(off) / HALF_VIEW))));
    }
    const int bands = (BAND_BOTTOM - BAND_TOP + BAND_ROWS - 1) / BAND_ROWS;
    Background background{std::vector<std::vector<bool>>(size_t(bands), std::vector<bool>(size_t(LEVELS * LEVELS * LEVELS), false))};
    size_t free_pixels = 0;
    for (int x = 0; x < W; ++x) {
        bool free = true;
        for (int c : columns) free = free && std::abs(x - c) > FREE_DISTANCE;
        if (!free) continue;
        for (int y = BAND_TOP; y < BAND_BOTTOM; ++y) {
            // A pixel teaches its own band and the neighbouring ones.
            const int band = (y - BAND_TOP) / BAND_ROWS;
            for (int b = std::max(band - 1, 0); b <= std::min(band + 1, bands - 1); ++b)
                background.seen[size_t(b)][size_t(bin(pixel(*zoo, x, y)))] = true;
            ++free_pixels;
        }
    }
    int failures = 0;
    if (free_pixels < 20000) {
        std::printf("FAIL: too little background to compare with (%zu pixels)\n", free_pixels);
        ++failures;
    }
    for (uint8_t i = 0; i < group.count; ++i) {
        int unlike = 0, own = 0;
        for (int y = BAND_TOP; y < BAND_BOTTOM; ++y)
            for (int x = std::max(columns[i] - HALF_WINDOW, 0); x < std::min(columns[i] + HALF_WINDOW, W); ++x) {
                const uint8_t* p = pixel(*zoo, x, y);
                if (background.like((y - BAND_TOP) / BAND_ROWS, p)) continue;
                ++unlike;
                if (blue(p)) ++own;
            }
        const std::string_view name = creature_kind_row(group.kinds[i]).name;
        const bool in_blue = shown_in_blue(group.kinds[i]);
        std::printf("%.*s at x=%d: %d pixels unlike the background", int(name.size()), name.data(), columns[i], unlike);
        if (in_blue) std::printf(", %d of them blue", own);
        std::printf("\n");
        if (unlike < MIN_UNLIKE || (in_blue && own < MIN_OWN)) {
            std::printf("FAIL: the %.*s is not at its place\n", int(name.size()), name.data());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
