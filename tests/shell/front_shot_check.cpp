// Checks a harness screenshot of a menu screen (1280 x 720, UI scale 1) for
// what that screen must show. Usage: front_shot_check SCREEN FILE.png
// SCREEN is one of title, intro, help, credits, settings, and the screens of
// a run: pause, boon, boon2, boon1, bonfire, dead, victory, each taken with
// the ORVEK_STAGE world its check expects (a run part-way through; three, two
// or one known offers). Prints every check with its count and bound, and
// exits 1 when any fails.
//
// Counts of text pixels depend on the serif font the machine has (the game
// takes the first installed of P052, Liberation Serif, FreeSerif, Nimbus
// Roman, DejaVu Serif): the others cover a third fewer pixels fully than
// DejaVu Serif, down to 0.41 of them. A text count's bound is at most a
// third of the fewest any of those five fonts drew, and a frame drawn
// without any text has none of them (the intro's title box: 168 warm
// pixels, its tagline's 5). docs/testing.md tables each bound beside its
// counts.
#include <cmath>
#include <string>
#include "tests/shell/shot_image.h"

namespace {

constexpr int W = 1280, H = 720;

// Pixels in the box whose red channel is at least `min_red` and above blue:
// warm text whatever its fade.
int count_warm(const Shot& s, int x0, int y0, int x1, int y1, int min_red) {
    return s.count_if(x0, y0, x1, y1, [&](const uint8_t* p) { return p[0] >= min_red && p[0] > p[2]; });
}

// At least `min` pixels of the colour in the box.
void expect_colour(const Shot& s, const std::string& what, int x0, int y0, int x1, int y1, int r, int g, int b,
                   int min, int tol = 20) {
    int n = s.count(x0, y0, x1, y1, r, g, b, tol);
    check(n >= min, what + ": " + std::to_string(n) + " pixels of (" + std::to_string(r) + "," + std::to_string(g) +
                        "," + std::to_string(b) + "), want at least " + std::to_string(min));
}

// A menu picture has many colours and is not one flat field.
void expect_not_flat(const Shot& s) {
    const size_t colours = s.colour_count();
    check(colours > 200, std::to_string(colours) + " distinct colours, want more than 200");
}

// The edge of a button or row (normal palette) along its top, looked for in
// a band of rows around y since the edge may land on either row.
void expect_edge(const Shot& s, const std::string& what, float x, float y, float w) {
    int yi = int(std::floor(y));
    expect_colour(s, what + " edge", int(x) + 4, yi - 1, int(x + w) - 4, yi + 3, 78, 65, 61, int(w * 0.8f), 6);
}

const int LOGO[3] = {240, 224, 196};
const int GOLD[3] = {214, 168, 70};
const int AMBER[3] = {232, 190, 110};

void check_title(const Shot& s) {
    float cx = W / 2.0f - 233;  // the logo's centre line
    expect_colour(s, "emblem", int(cx) - 60, int(0.3f * H) - 45, int(cx) + 60, int(0.3f * H) + 35, GOLD[0], GOLD[1],
                  GOLD[2], 1500);
    expect_colour(s, "ORVEK", int(cx) - 220, int(0.48f * H) - 75, int(cx) + 220, int(0.48f * H), LOGO[0], LOGO[1],
                  LOGO[2], 2800);
    expect_colour(s, "VORNE", int(cx) - 220, int(0.59f * H) - 70, int(cx) + 220, int(0.59f * H) + 2, LOGO[0],
                  LOGO[1], LOGO[2], 2800);
    expect_colour(s, "rule", W / 2 - 351, int(0.63f * H) - 1, W / 2 - 115, int(0.63f * H) + 2, 155, 108, 60, 200);
    // Without a run file the column starts with "Enter Dadaziriv" at 0.32 H.
    float col = W / 2.0f + 278, y1 = 0.32f * H;
    const struct { const char* name; float cx, cy, w, h; } buttons[] = {
        {"Enter Dadaziriv", col, y1, 322, 48},          {"Multiplayer", col, y1 + 54, 322, 48},
        {"Combat Preview", col, y1 + 110, 322, 43},     {"Controls & Help", col, y1 + 160, 322, 43},
        {"Settings", col - 83, y1 + 210, 156, 43},      {"Quit", col + 83, y1 + 210, 156, 43},
        {"Credits", W - 94.0f, H - 58.0f, 140, 36},
    };
    for (const auto& b : buttons) {
        expect_edge(s, b.name, b.cx - b.w / 2, b.cy - b.h / 2, b.w);
        // Its label: the enabled colour, or the grey of the disabled "Combat Preview".
        bool disabled = std::string(b.name) == "Combat Preview";
        expect_colour(s, std::string(b.name) + " label", int(b.cx - b.w / 2), int(b.cy - b.h / 2),
                      int(b.cx + b.w / 2), int(b.cy + b.h / 2), disabled ? 96 : 214, disabled ? 90 : 200,
                      disabled ? 86 : 176, 20, 12);  // fewest 61: Combat Preview
    }
    const int above = s.count(int(col) - 160, int(y1 - 28 - 24), int(col) + 160, int(y1 - 28 - 22), 78, 65, 61, 6);
    check(above < 100, "no \"Continue descent\" button above the column without a run file: " +
                           std::to_string(above) + " edge pixels there, want fewer than 100");
    expect_colour(s, "version and release name", 20, H - 55, 200, H - 10, 191, 162, 119, 30, 30);
}

void check_intro(const Shot& s) {
    // At 2.2 s the centre has risen, the emblem is whole and the title is mostly in.
    float cy = H * (0.43f - 0.085f * 0.6483f);
    expect_colour(s, "emblem", W / 2 - 60, int(cy) - 50, W / 2 + 60, int(cy) + 40, GOLD[0], GOLD[1], GOLD[2], 1500);
    expect_colour(s, "dark disc", W / 2 - 72, int(cy) - 70, W / 2 + 72, int(cy) + 70, 12, 8, 17, 2000, 10);
    // The title and the tagline fade in; the capture frame's clock varies by
    // up to a frame, so they are looked for as warm light text.
    int title = count_warm(s, 250, int(0.6f * H) - 75, 1030, int(0.6f * H) + 5, 160);
    check(title > 3800, "title: " + std::to_string(title) + " warm light pixels, want more than 3800");
    int tagline = count_warm(s, 400, int(0.6f * H) + 30, 880, int(0.6f * H) + 55, 100);
    check(tagline > 290, "tagline: " + std::to_string(tagline) + " warm light pixels, want more than 290");
    // Nothing of the kind on either side of the title.
    int beside = count_warm(s, 0, int(0.6f * H) - 75, 240, int(0.6f * H) + 55, 160);
    check(beside < 300, "light text left of the title: " + std::to_string(beside) + ", want fewer than 300");
    expect_colour(s, "skip prompt", 520, H - 45, 760, H - 20, 162, 139, 118, 34, 25);
    // The warm glow: the lower middle is lit orange-red, red well above blue.
    long r = 0, b = 0;
    for (int x = 420; x < 560; ++x) {
        const uint8_t* p = s.at(x, H - 30);
        r += p[0];
        b += p[2];
    }
    check(r > b + 140 * 8, "the bottom glow is warm: red " + std::to_string(r) + ", blue " + std::to_string(b) +
                               ", want red over blue by more than " + std::to_string(140 * 8));
}

void check_help(const Shot& s) {
    expect_colour(s, "heading", W / 2 - 300, int(0.14f * H) - 45, W / 2 + 300, int(0.14f * H), LOGO[0], LOGO[1],
                  LOGO[2], 1600);
    for (int i = 0; i < 12; ++i) {
        int base = int(0.23f * H + 29.0f * float(i));
        std::string row = "help row " + std::to_string(i + 1);
        expect_colour(s, row + " keys", W / 2 - 480, base - 18, W / 2 - 248, base + 2, AMBER[0], AMBER[1], AMBER[2],
                      12, 20);
        expect_colour(s, row + " text", W / 2 - 222, base - 18, W / 2 + 500, base + 2, 206, 196, 178, 24, 20);
    }
    expect_colour(s, "advice", W / 2 - 380, int(0.23f * H + 12 * 29) - 2, W / 2 + 380, H - 100, 160, 150, 134, 300,
                  15);
    expect_edge(s, "Back", W / 2.0f - 110, H - 64.0f - 24, 220);
}

void check_credits(const Shot& s) {
    expect_colour(s, "emblem", W / 2 - 40, int(0.11f * H) - 30, W / 2 + 40, int(0.11f * H) + 25, GOLD[0], GOLD[1],
                  GOLD[2], 400, 30);
    expect_colour(s, "CREDITS", W / 2 - 200, int(0.24f * H) - 50, W / 2 + 200, int(0.24f * H), LOGO[0], LOGO[1],
                  LOGO[2], 1100, 30);
    // The panel's left edge from 0.29 H down 0.56 H.
    expect_colour(s, "panel edge", W / 2 - 362, int(0.29f * H) + 10, W / 2 - 357, int(0.85f * H) - 10, 92, 76, 58,
                  int(0.5f * H), 8);
    // Five section headings, each in its own band.
    float y = 0.29f * H + 40;
    const int entries[5] = {1, 1, 1, 2, 1};
    for (int i = 0; i < 5; ++i) {
        expect_colour(s, "credits heading " + std::to_string(i + 1), W / 2 - 120, int(y) - 13, W / 2 + 120,
                      int(y) + 2, 236, 176, 82, 19, 20);
        y += 24;
        for (int k = 0; k < entries[i]; ++k) {
            expect_colour(s, "credits entry", W / 2 - 300, int(y) - 15, W / 2 + 300, int(y) + 2, 226, 214, 194, 60,
                          20);
            y += 23;
        }
        y += 14;
    }
    expect_edge(s, "Back", W / 2.0f - 130, H - 52.0f - 24, 260);
}

void check_settings(const Shot& s) {
    float top = 0.19f * H, left = W / 2.0f - 490, right = W / 2.0f + 30;
    expect_colour(s, "title", W / 2 - 120, int(0.12f * H) - 38, W / 2 + 120, int(0.12f * H), LOGO[0], LOGO[1], LOGO[2],
                  470, 20);
    // Five sliders with their filled part; then three switch rows and three choice rows.
    const float sliders[5] = {top + 40, top + 80, top + 120, top + 206, top + 246};
    for (float y : sliders)
        expect_colour(s, "slider at " + std::to_string(int(y)), int(left), int(y) + 2, int(left) + 60, int(y) + 12,
                      196, 140, 66, 300, 6);
    for (int i = 0; i < 6; ++i)
        expect_edge(s, "left row " + std::to_string(i + 1), left, top + 271 + 39.0f * float(i), 420);
    expect_colour(s, "On of the switches", int(left) + 300, int(top + 310), int(left) + 420, int(top + 388), 150,
                  230, 160, 60, 20);
    // Sixteen binding rows, each with its label and its amber key label.
    for (int i = 0; i < 16; ++i) {
        float y = top + 16 + 25.0f * float(i);
        std::string row = "binding row " + std::to_string(i + 1);
        expect_edge(s, row, right, y, 460);
        expect_colour(s, row + " label", int(right) + 14, int(y) + 3, int(right) + 200, int(y) + 20, 214, 200, 176,
                      28, 20);
        // A key is often one letter: 16 pixels of it with P052.
        expect_colour(s, row + " key", int(right) + 300, int(y) + 3, int(right) + 446, int(y) + 20, AMBER[0],
                      AMBER[1], AMBER[2], 5, 20);
    }
    expect_edge(s, "Voice casting", right, top + 418, 460);
    expect_edge(s, "Co-op voice chat", right, top + 454, 460);
    expect_edge(s, "Reset Controls", W / 2.0f - 140 - 125, H - 44.0f - 23, 250);
    expect_edge(s, "Back", W / 2.0f + 140 - 125, H - 44.0f - 23, 250);
}

// ---- the screens of a run (harness scenes set up by the run set-ups) ----

const float SX0 = W / 2.0f - 439, SY0 = 0.22f * H;  // the pause menu's panel

void check_pause(const Shot& s) {
    expect_colour(s, "Paused", 500, 60, 780, 115, LOGO[0], LOGO[1], LOGO[2], 300, 30);
    expect_colour(s, "panel", int(SX0) + 300, int(SY0) + 300, int(SX0) + 500, int(SY0) + 390, 21, 18, 25, 10000, 10);
    expect_colour(s, "place line", int(SX0) + 18, int(SY0) + 12, int(SX0) + 400, int(SY0) + 36, 240, 222, 187, 150, 30);
    expect_colour(s, "run line", int(SX0) + 18, int(SY0) + 43, int(SX0) + 200, int(SY0) + 60, 189, 173, 151, 33, 30);
    expect_colour(s, "stat levels", int(SX0) + 30, int(SY0) + 95, int(SX0) + 480, int(SY0) + 122, 238, 201, 137, 80, 30);
    // Five boon rows out of seven held, and the scroll hint under them.
    for (int j = 0; j < 5; ++j) {
        int y = int(SY0) + 189 + 40 * j;
        expect_colour(s, "boon row " + std::to_string(j), int(SX0) + 18, y - 14, int(SX0) + 300, y + 2, 228, 190, 122,
                      40, 30);
    }
    expect_colour(s, "scroll hint", int(SX0) + 18, int(SY0) + 388, int(SX0) + 160, int(SY0) + 402, 176, 155, 129, 12,
                  35);
    const float bx = SX0 + 710 - 168;
    expect_edge(s, "Resume", bx, SY0 + 24 - 24, 336);
    expect_edge(s, "Settings", bx, SY0 + 82 - 23, 336);
    expect_edge(s, "Save & exit to title", bx, SY0 + 139 - 23, 336);
    expect_edge(s, "Save & quit game", bx, SY0 + 196 - 23, 336);
    expect_edge(s, "Credits", bx, SY0 + 254 - 21, 336);
}

// The emblem colours of Iron Vow, Emberbrand and Twin Sorrow, the cards the staged offers hold in that order.
const int CARD_COLOURS[3][3] = {{230, 190, 90}, {255, 120, 50}, {110, 190, 255}};

void check_boon(const Shot& s, int cards) {
    expect_colour(s, "A RELIC STIRS", 380, 90, 900, 150, LOGO[0], LOGO[1], LOGO[2], 500, 30);
    expect_colour(s, "what the reliquary gave", 450, 195, 830, 222, 230, 194, 116, 50, 30);
    for (int i = 0; i < cards; ++i) {
        int c = int(W / 2.0f + (float(i) - float(cards - 1) / 2) * 316);
        expect_colour(s, "card " + std::to_string(i + 1) + " emblem", c - 45, 290, c + 45, 395, CARD_COLOURS[i][0],
                      CARD_COLOURS[i][1], CARD_COLOURS[i][2], 80, 30);
        expect_colour(s, "card " + std::to_string(i + 1) + " title", c - 130, 405, c + 130, 440, 240, 214, 160, 100,
                      30);
    }
    // No card stands where a missing offer would be.
    for (int c : {324, 956}) {
        if (cards == 3) break;
        int n = 0;
        for (const auto& k : CARD_COLOURS) n += s.count(c - 45, 290, c + 45, 395, k[0], k[1], k[2], 30);
        check(n < 10, "no card emblem at x " + std::to_string(c) + " with " + std::to_string(cards) + " offer(s): " +
                          std::to_string(n) + " pixels of their colours, want fewer than 10");
    }
    expect_edge(s, "Replenish", W / 2.0f - 120, 0.89f * H - 21, 240);
}

void check_bonfire(const Shot& s) {
    expect_colour(s, "THE BONFIRE", 520, 60, 1010, 115, LOGO[0], LOGO[1], LOGO[2], 500, 30);
    expect_colour(s, "souls", 650, 160, 890, 195, 200, 235, 255, 100, 30);
    for (int r = 0; r < 5; ++r) {
        float y = 0.36f * H + 64 * r;
        expect_colour(s, "stat row " + std::to_string(r + 1) + " name", 466, int(y) + 12, 640, int(y) + 40, 240, 214,
                      160, 60, 30);
    }
    expect_colour(s, "Vessel at MAX, grey", 990, int(0.36f * H + 256) + 14, 1070, int(0.36f * H + 256) + 40, 110,
                  104, 100, 40, 20);
    expect_colour(s, "affordable price", 990, int(0.36f * H + 64) + 14, 1070, int(0.36f * H + 64) + 40, 200, 235,
                  255, 30, 30);
    const int flames = count_warm(s, 220, 380, 340, 535, 200);
    check(flames > 600, "the fire's flames: " + std::to_string(flames) + " warm pixels, want more than 600");
    expect_edge(s, "Return to Dadaziriv", 0.6f * W - 200, H - 122.0f - 23, 400);
    expect_edge(s, "Descend", 0.6f * W - 200, H - 62.0f - 27, 400);
}

void check_run_end(const Shot& s, bool victory) {
    if (!victory) {
        expect_colour(s, "ASHES TO ASHES", 200, 180, 1080, 250, 190, 40, 40, 1500, 30);
        expect_colour(s, "cause of the fall", 380, 265, 900, 295, 190, 176, 156, 100, 30);
        const int edges = count_warm(s, 0, 0, 40, 40, 40);
        check(edges > 1000,
              "red edges of the death screen: " + std::to_string(edges) + " warm pixels, want more than 1000");
    } else {
        expect_colour(s, "victory heading", 130, 230, 1150, 295, 255, 236, 190, 2000, 30);
        expect_colour(s, "the king's epilogue", 270, 310, 1010, 392, 196, 182, 158, 200, 30);
        const int crown = count_warm(s, 590, 80, 690, 160, 180);
        check(crown > 300, "the crown emblem: " + std::to_string(crown) + " warm pixels, want more than 300");
    }
    expect_colour(s, "summary line", 390, 395, 890, 422, 170, 160, 144, 100, 30);
    expect_colour(s, "A new deepest descent", 500, 430, 780, 456, 255, 214, 130, 100, 30);
    expect_edge(s, victory ? "Descend Further" : "Wake in Dadaziriv", W / 2.0f - 180 - 160, 0.76f * H - 27, 320);
    expect_edge(s, victory ? "Return to Dadaziriv" : "Return to Title", W / 2.0f + 180 - 160, 0.76f * H - 27, 320);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: front_shot_check SCREEN FILE.png\n");
        return 2;
    }
    std::string screen = argv[1];
    auto image = read_shot(argv[2], W, H);
    if (!image) return 1;
    Shot shot{std::move(*image)};
    expect_not_flat(shot);
    if (screen == "title") check_title(shot);
    else if (screen == "intro") check_intro(shot);
    else if (screen == "help") check_help(shot);
    else if (screen == "credits") check_credits(shot);
    else if (screen == "settings") check_settings(shot);
    else if (screen == "pause") check_pause(shot);
    else if (screen == "boon") check_boon(shot, 3);
    else if (screen == "boon2") check_boon(shot, 2);
    else if (screen == "boon1") check_boon(shot, 1);
    else if (screen == "bonfire") check_bonfire(shot);
    else if (screen == "dead") check_run_end(shot, false);
    else if (screen == "victory") check_run_end(shot, true);
    else {
        std::fprintf(stderr, "unknown screen %s\n", screen.c_str());
        return 2;
    }
    std::printf("%s: %s\n", screen.c_str(), shot_failures == 0 ? "all checks passed" : "checks failed");
    return shot_failures == 0 ? 0 : 1;
}
