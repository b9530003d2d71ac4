/*
 * Prepares what the window needs before it opens, then runs the game in it. The icons are computed
 * pixel by pixel from shapes in unit coordinates, so one recipe serves the 16, 32 and 64 pixel
 * sizes. Saved settings and environment variables are combined into one configuration, and the
 * loop's exit code becomes the process status once the window closes.
 */
#include "shell/window_setup.h"
#include <cmath>
#include "platform/env.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shell/game_loop.h"
#include "shell/settings.h"

std::string window_title() { return std::string("Orvek Vorne | ") + RELEASE_NAME; }

namespace {

uint8_t clamp_byte(float v) {
    // Written as a negated test so that NaN also gives 0; converting NaN or an out-of-range float
    // to a byte is undefined.
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return uint8_t(v);  // truncates
}

// Top edge of the emblem: three points and two notches, y measured downwards.
float emblem_top(float x) {
    struct P { float x, y; };
    static const P pts[5] = {{0.18f, 0.30f}, {0.34f, 0.52f}, {0.50f, 0.20f}, {0.66f, 0.52f}, {0.82f, 0.30f}};
    // Picks the edge piece containing x, then interpolates along it. For x = 0.42 that is piece 1,
    // from (0.34, 0.52) to (0.50, 0.20); t is 0.5 and the height 0.36. The caller keeps x between
    // 0.18 and 0.82, so no piece is extended past its ends.
    int seg = x <= 0.34f ? 0 : x <= 0.50f ? 1 : x <= 0.66f ? 2 : 3;
    const P& a = pts[seg];
    const P& b = pts[seg + 1];
    float t = (x - a.x) / (b.x - a.x);
    return a.y + (b.y - a.y) * t;
}

}  // namespace

std::vector<uint8_t> make_window_icon(int n) {
    if (n <= 0) return {};
    std::vector<uint8_t> px(size_t(n) * n * 4, 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            float y = (float(i) + 0.5f) / float(n);
            float x = (float(j) + 0.5f) / float(n);
            float dx = x - 0.5f, dy = y - 0.5f;
            float d = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &px[(size_t(i) * n + j) * 4];
            if (d >= 0.5f) continue;  // transparent outside the badge
            // Shades the badge from its centre outwards: t falls from 1 to 0.4 at the edge, taking
            // red from 42 down to 21.
            float t = 1.0f - 1.2f * d;
            uint8_t r = uint8_t(8 + clamp_byte(34.0f * t));
            uint8_t g = uint8_t(6 + clamp_byte(20.0f * t));
            uint8_t b = uint8_t(10 + clamp_byte(30.0f * t));
            if (d > 0.46f) r = 120, g = 92, b = 50;  // gold rim
            if (x > 0.18f && x < 0.82f && y >= emblem_top(x) && y < 0.78f) {
                if (y > 0.64f && y < 0.74f) {
                    // The jewel's radius of 0.05 is half the band's height, so it just fits
                    // between 0.64 and 0.74.
                    float jx = x - 0.5f, jy = y - 0.69f;
                    if (std::sqrt(jx * jx + jy * jy) < 0.05f) r = 220, g = 50, b = 40;  // jewel
                    else r = 150, g = 108, b = 36;                                   // band
                } else {
                    // The gold darkens downwards: red is 236 at y = 0.2 and about 140 at y = 0.78.
                    float s = 1.0f - 0.7f * (y - 0.2f);
                    r = clamp_byte(236.0f * s);
                    g = clamp_byte(184.0f * s);
                    b = clamp_byte(70.0f * s);
                }
            }
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    }
    return px;
}

bool decide_fullscreen(bool settings_fullscreen, bool test_set, bool fs_set) {
    if (!test_set) return settings_fullscreen;
    // ORVEK_FS only lets the saved setting through; with fullscreen off in the settings, a harness
    // run stays windowed either way.
    return fs_set && settings_fullscreen;
}

int32_t read_window_dimension(const std::optional<std::string>& value, int32_t fallback) {
    if (!value) return fallback;
    auto v = parse_i32(*value);
    return v ? *v : fallback;
}

int open_game_window() {
    WindowConfig config;
    for (int n : {16, 32, 64}) config.icons.push_back(IconImage{n, make_window_icon(n)});
    Settings settings = load_settings();
    config.fullscreen = decide_fullscreen(settings.fullscreen, env_is_set("ORVEK_TEST"), env_is_set("ORVEK_FS"));
    config.title = window_title();
    config.width = read_window_dimension(env_text("ORVEK_W"), WINDOWED_WIDTH);
    config.height = read_window_dimension(env_text("ORVEK_H"), WINDOWED_HEIGHT);
    config.high_dpi = false;
    config.sample_count = 1;
    config.resizable = true;
    config.swap_interval = 1;
    config.continuous_redraw = true;
    config.default_filter = FILTER_LINEAR;
    config.batch_vertices = 10000;
    config.batch_indices = 5000;

    // Declared outside the callback, which holds it by reference, so the exit code can still be
    // read after the window has closed.
    GameLoop loop;
    if (!run_window(config, [&loop] { return run_game_loop(loop); })) return 1;
    return loop.exit_code;
}
