// Checks a harness screenshot of a village scene (1280 x 720, UI scale 1).
// Usage: village_shot_check SCENE FILE.png. The menu scenes (elder, smith,
// brews, folk, pack, stash) must show their title in its cream fill and
// green outline, the "Leave" button and the scene behind; the 3D scenes
// (portal, fireworks) what stands in them. Prints each failed check and
// exits 1 when any fails.
#include <algorithm>
#include <cmath>
#include <string>
#include "tests/shell/shot_image.h"

namespace {

constexpr int W = 1280, H = 720;

void expect_count(int n, int min, int max, const std::string& what) {
    check(n >= min && n <= max, what + ": " + std::to_string(n) + " pixels, want " + std::to_string(min) + " to " +
                                    std::to_string(max));
}

// Many colours in the picture: the scene behind the menu, not a flat field.
void expect_not_flat(const Shot& s, size_t min_colours) {
    const size_t colours = s.colour_count();
    check(colours >= min_colours,
          std::to_string(colours) + " distinct colours, want at least " + std::to_string(min_colours));
}

// The title: cream letters (240, 224, 196) with a green outline (120, 255,
// 120) on the line at 0.13 H, nothing of either above or below it.
void check_menu(const Shot& s, int min_title_width) {
    const int base = int(0.13f * H);  // baseline; 48 px letters rise above it
    const int x0 = W / 2 - min_title_width / 2 - 200, x1 = W / 2 + min_title_width / 2 + 200;
    const int fill = s.count(x0, base - 50, x1, base + 12, 240, 224, 196, 12);
    // The outline is eight faint green copies around the letters: green-tinted
    // pixels within 3 px of the cream fill.
    auto cream = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= W || y >= H) return false;
        const uint8_t* p = s.at(x, y);
        return std::abs(p[0] - 240) <= 12 && std::abs(p[1] - 224) <= 12 && std::abs(p[2] - 196) <= 12;
    };
    auto green_edge = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = s.at(x, y);
                if (!(p[1] > p[0] + 12 && p[1] > p[2] + 12)) continue;
                bool near = false;
                for (int dy = -3; dy <= 3 && !near; ++dy)
                    for (int dx = -3; dx <= 3 && !near; ++dx) near = cream(x + dx, y + dy);
                n += near;
            }
        return n;
    };
    const int outline = green_edge(x0, base - 50, x1, base + 12);
    expect_count(fill, 25 * min_title_width / 10, 200000, "title fill");
    expect_count(outline, min_title_width / 2, 200000, "title outline");
    // Centred: about as much of the fill left and right of the middle.
    const int left = s.count(0, base - 50, W / 2, base + 12, 240, 224, 196, 12);
    const int right = s.count(W / 2, base - 50, W, base + 12, 240, 224, 196, 12);
    check(std::abs(left - right) < (left + right) / 4 + 20, "title centred: " + std::to_string(left) + " left, " +
                                                              std::to_string(right) + " right");
    // "Leave": a button 240 x 48 centred at (640, 664) with its label.
    const int label = s.count_if(W / 2 - 100, H - 76, W / 2 + 100, H - 36,
                                 [](const uint8_t* p) { return p[0] > 180 && p[1] > 160 && p[0] >= p[2]; });
    expect_count(label, 60, 5000, "Leave label");
    expect_not_flat(s, 150);
}

// The view south down the path to the portal's clearing: the night sky over
// the mountains at the top, the portal's violet swirl in the middle, the grass
// and the path below (partly behind the hands and the HUD).
void check_portal(const Shot& s) {
    expect_not_flat(s, 2000);
    const int sky = s.count_if(0, 0, W, 40, [](const uint8_t* p) { return p[2] > p[0] && p[2] > p[1] && p[2] < 120; });
    expect_count(sky, W * 40 * 6 / 10, W * 40, "night sky along the top");
    const int grass = s.count_if(0, 2 * H / 3, W, H, [](const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; });
    expect_count(grass, W * H / 20, W * H, "grass in the lower third");
    const int swirl = s.count_if(W / 2 - 200, H / 6, W / 2 + 200, H / 2, [](const uint8_t* p) {
        return p[2] > 150 && p[0] > 90 && p[2] > p[1] + 40 && p[0] > p[1] + 20;
    });
    expect_count(swirl, 3000, W * H, "the portal's violet swirl in the middle");
    const int path = s.count_if(0, 2 * H / 3, W, H, [](const uint8_t* p) { return p[0] > p[1] && p[1] > p[2] && p[0] > 60; });
    expect_count(path, W * H / 60, W * H, "the earth path in the lower third");
}

void check_fireworks(const Shot& s) {
    expect_not_flat(s, 2000);
    // Bright sparks against the evening sky in the upper half.
    const int sparks = s.count_if(0, 0, W, H / 2, [](const uint8_t* p) {
        const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        return hi > 200 && hi - lo > 90;
    });
    expect_count(sparks, 30, W * H, "bright coloured sparks in the sky");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: village_shot_check SCENE FILE.png\n");
        return 2;
    }
    const std::string scene = argv[1];
    auto image = read_shot(argv[2], W, H);
    if (!image) return 1;
    Shot shot{std::move(*image)};
    // The rough width of each title at 48 px.
    if (scene == "elder") check_menu(shot, 450);
    else if (scene == "smith") check_menu(shot, 350);
    else if (scene == "brews") check_menu(shot, 400);
    else if (scene == "folk") check_menu(shot, 500);
    else if (scene == "pack") check_menu(shot, 90);
    else if (scene == "stash") check_menu(shot, 250);
    else if (scene == "portal") check_portal(shot);
    else if (scene == "fireworks") check_fireworks(shot);
    else {
        std::fprintf(stderr, "unknown scene %s\n", scene.c_str());
        return 2;
    }
    return shot_failures == 0 ? 0 : 1;
}
