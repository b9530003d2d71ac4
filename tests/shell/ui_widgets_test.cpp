// The widget rules, checked through the drawing layer's trace (no window).
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/system_fonts.h"
#include "shell/ui.h"

namespace {

namespace fs = std::filesystem;

// Records what the widgets ask the drawing layer to draw.
struct Trace {
    // Once the constructor has run, the drawing layer holds this vector's address. A Trace must
    // therefore stay where it was made: a copy would hold its own vector, which nothing fills.
    std::vector<DrawTraceEntry> entries;
    Trace() { set_draw_trace(&entries); }
    // Takes the pointer back before the vector dies, so later drawing does not write to freed
    // memory. The call names no particular trace, so the end of one Trace also stops the recording
    // of another that is still alive.
    ~Trace() { set_draw_trace(nullptr); }
    // Copies the text entries in the order they were drawn. The tests index by that order: where a
    // widget draws a shadow, it comes just before its text.
    std::vector<DrawTraceEntry> texts() const {
        std::vector<DrawTraceEntry> out;
        for (const DrawTraceEntry& e : entries)
            if (e.kind == TRACE_TEXT) out.push_back(e);
        return out;
    }
    std::vector<DrawTraceEntry> of(DrawTraceKind kind) const {
        std::vector<DrawTraceEntry> out;
        for (const DrawTraceEntry& e : entries)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
};

// Leaves alpha out, so a test that cares about opacity compares `a` separately.
bool same_rgb(Color c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b; }

TEST(UiText, SizeAndPositionRounding) {
    struct Case { float size, x, y; uint16_t want_size; float want_x, want_y; };
    const Case cases[] = {
        {2.5f, 10.5f, 20.4f, 4, 11, 20},
        {17.9f, -10.5f, -3.5f, 17, -11, -4},
        {20.0f, 0.49f, 0.5f, 20, 0, 1},
        {NAN, 1, 1, 4, 1, 1},
        {1e9f, 1, 1, 65535, 1, 1},
    };
    UiFonts ui;
    for (const Case& c : cases) {
        // A fresh Trace for each case keeps the count at one text and index 0 on the text just
        // drawn.
        Trace t;
        draw_ui_text(ui, "Ab", c.x, c.y, c.size, UiColor{1, 1, 1, 1}, false);
        auto texts = t.texts();
        ASSERT_EQ(texts.size(), 1u);
        const DrawTraceEntry& e = texts[0];
        EXPECT_EQ(e.size, c.want_size) << c.size;
        EXPECT_EQ(e.x, c.want_x) << c.x;
        EXPECT_EQ(e.y, c.want_y) << c.y;
        EXPECT_EQ(e.font, default_font().id);
    }
    Trace t;
    draw_ui_text(ui, "", 1, 1, 20, UiColor{1, 1, 1, 1}, true);
    EXPECT_TRUE(t.entries.empty());
    EXPECT_EQ(measure_ui_text(ui, "", 20, true), 0.0f);
}

// Measuring has to apply the same size rule as drawing. If 17.9 were measured as it stands but
// drawn at 17, right-aligned and centred text would land off its mark.
TEST(UiText, MeasureUsesTheDrawnSize) {
    UiFonts ui;
    EXPECT_EQ(measure_ui_text(ui, "Dadaziriv", 17.9f, false), measure_text("Dadaziriv", default_font(), 17).width);
    EXPECT_EQ(measure_ui_text(ui, "Dadaziriv", 2.5f, true), measure_text("Dadaziriv", default_font(), 4).width);
    EXPECT_GT(measure_ui_text(ui, "Dadaziriv", 30, false), measure_ui_text(ui, "Dadaziriv", 20, false));
}

// The scale is the smaller of height / 720 and width / 1050: 525 wide gives 0.5 although the
// height allows 1. A NaN width drops out and leaves the height to decide, 360 / 720 = 0.5.
TEST(UiScale, HeightOrWidthLimits) {
    EXPECT_FLOAT_EQ(ui_scale_for(1050, 720), 1.0f);
    EXPECT_FLOAT_EQ(ui_scale_for(2100, 720), 1.0f);
    EXPECT_FLOAT_EQ(ui_scale_for(525, 720), 0.5f);
    EXPECT_FLOAT_EQ(ui_scale_for(1050, 1440), 1.0f);
    EXPECT_FLOAT_EQ(ui_scale_for(NAN, 360), 0.5f);
    EXPECT_FLOAT_EQ(ui_outline(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(ui_outline(2.0f), 2.0f);
}

TEST(UiScale, OutlinesNeverThinnerThanOnePixel) {
    ScriptedInput input;
    input.resize(525, 720);
    UiFonts ui;
    Trace t;
    draw_ui_button(ui, "Music", "70%", 10, 10, 200, 40, true);
    draw_panel(ui, 10, 100, 200, 100, false);
    auto lines = t.of(TRACE_RECTANGLE_LINES);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FLOAT_EQ(lines[0].thickness, 1.0f);   // button
    EXPECT_FLOAT_EQ(lines[1].thickness, 2.0f);   // panel frame
    EXPECT_FLOAT_EQ(lines[2].thickness, 1.0f);   // panel inner line
    auto diamonds = t.of(TRACE_POLY);
    ASSERT_EQ(diamonds.size(), 4u);
    EXPECT_EQ(diamonds[0].sides, 4);
    EXPECT_FLOAT_EQ(diamonds[0].radius, 2.5f);   // 5s at s = 0.5
    // The last diamond sits on the panel's bottom right corner: 10 + 200 = 210 and 100 + 100 =
    // 200.
    EXPECT_FLOAT_EQ(diamonds[3].x, 210.0f);
    EXPECT_FLOAT_EQ(diamonds[3].y, 200.0f);
}

TEST(UiButtons, EdgesHoverAndDisabledButtonsNeverClick) {
    ScriptedInput input;
    input.resize(1050, 720);
    UiFonts ui;
    // The button takes its click from this flag and not from the scripted mouse button, and
    // drawing does not use it up: it stays set for the whole loop below.
    ui.clicked = true;
    struct Case { float mx, my; bool want; };
    // The button covers x 10 to 210 and y 10 to 50 with its edges included, so the misses lie just
    // half a pixel outside.
    const Case cases[] = {
        {210, 50, true},     // right and bottom edges
        {10, 10, true},      // top left corner
        {210.5f, 30, false},
        {100, 50.5f, false},
    };
    for (const Case& c : cases) {
        input.move_mouse(c.mx, c.my);
        EXPECT_EQ(draw_ui_button(ui, "Music", "70%", 10, 10, 200, 40, true), c.want) << c.mx << "," << c.my;
        EXPECT_FALSE(draw_ui_button(ui, "Music", "70%", 10, 10, 200, 40, false));
    }
    // The mouse is at the button's centre, so the missing click alone must make the result false.
    input.move_mouse(110, 30);
    ui.clicked = false;
    EXPECT_FALSE(draw_ui_button(ui, "Music", "70%", 10, 10, 200, 40, true));

    // A disabled centred button under a pressed mouse: no click, grey label.
    ui.clicked = true;
    input.move_mouse(300, 200);
    // Made after the draws above, so index 0 is the first thing this centred button draws.
    Trace t;
    EXPECT_FALSE(draw_centered_button(ui, "Continue descent", 300, 200, 240, 48, false));
    auto texts = t.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(same_rgb(texts[0].color, 0, 0, 0));
    EXPECT_EQ(texts[0].color.a, 204);            // shadow at 0.8
    EXPECT_TRUE(same_rgb(texts[1].color, 96, 90, 86));
    EXPECT_EQ(texts[1].size, 24);                // min(0.5h, 24s)
    EXPECT_TRUE(same_rgb(t.of(TRACE_RECTANGLE)[0].color, 21, 18, 25));
    // Enabled and hovered: the bright label and a click.
    Trace t2;
    // Recording has moved to t2, so its indexes start again at this button, while t keeps the
    // entries of the disabled one.
    EXPECT_TRUE(draw_centered_button(ui, "Continue descent", 300, 200, 240, 48, true));
    EXPECT_TRUE(same_rgb(t2.texts()[1].color, 255, 232, 180));
    EXPECT_TRUE(same_rgb(t2.of(TRACE_RECTANGLE)[0].color, 64, 46, 37));
}

TEST(UiButtons, ValueTextEndsAtTheRightMargin) {
    ScriptedInput input;
    UiFonts ui;
    Trace t;
    draw_ui_button(ui, "Master", "80%", 100, 50, 300, 40, true);
    auto texts = t.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].x, 116.0f);               // x + 0.4h
    EXPECT_EQ(texts[0].y, 77.0f);                // y + 0.675h
    float w = measure_ui_text(ui, "80%", 20, false);
    // The value's right end is 100 + 300 = 400 less the same 16 pixel margin as the label has on
    // the left. The expected x is rounded because text is drawn at whole pixels.
    EXPECT_EQ(texts[1].x, std::round(400.0f - 16.0f - w));
    EXPECT_TRUE(same_rgb(texts[1].color, 232, 190, 110));
}

TEST(UiSlider, DragValuesAndPercentText) {
    ScriptedInput input;
    input.resize(1050, 720);   // s = 1
    UiFonts ui;
    const float x = 100, y = 200, w = 300;
    // The level is (mx - 100) / 300 held to 0..1, so x + 75 gives 0.25. The zone that takes the
    // mouse reaches a little past the bar's ends: 5 pixels out still counts, 11 does not.
    struct Case { float mx; bool held; float want; };
    const Case cases[] = {
        {x - 5, true, 0.0f},        // 5s left of the bar
        {x + w + 5, true, 1.0f},    // 5s right of it
        {x + 75, true, 0.25f},
        {x + 75, false, 0.6f},      // not held: unchanged
        {x - 11, true, 0.6f},       // outside the zone
    };
    for (const Case& c : cases) {
        input.next_frame(1.0f / 60);
        input.move_mouse(c.mx, y + 5);
        if (c.held) input.click(MOUSE_LEFT); else input.unclick(MOUSE_LEFT);
        EXPECT_FLOAT_EQ(draw_level_slider(ui, "Music", x, y, w, 0.6f), c.want) << c.mx;
    }
    // Held from an earlier frame (not pressed this frame) still drags.
    input.next_frame(1.0f / 60);
    // Relies on the loop's last case leaving the button held; a case with `held` false put last
    // would break this check. The new level is 150 / 300 = 0.5.
    input.move_mouse(x + 150, y + 20);
    EXPECT_FLOAT_EQ(draw_level_slider(ui, "Music", x, y, w, 0.6f), 0.5f);
    // A bar of no width under a held button has no position to give: the level stays.
    input.move_mouse(x, y + 5);
    // With the mouse exactly at x and a width of 0, the position would be 0 / 0, a NaN that must
    // not reach the stored level.
    EXPECT_FLOAT_EQ(draw_level_slider(ui, "Music", x, y, 0, 0.6f), 0.6f);

    // Rounds to the nearest whole percent, 12.5 up to 13 and 0.4 down to 0. NaN reads as 0, and a
    // value too large for an int stops at the largest int.
    EXPECT_EQ(format_percent(0.125f), "13%");
    EXPECT_EQ(format_percent(0.004f), "0%");
    EXPECT_EQ(format_percent(1.0f), "100%");
    EXPECT_EQ(format_percent(NAN), "0%");
    EXPECT_EQ(format_percent(1e12f), "2147483647%");
    Trace t;
    // The mouse is still held at the bar's left end, yet the text must show the level passed in,
    // 0.125, and not the one being dragged to.
    draw_level_slider(ui, "Music", x, y, w, 0.125f);
    auto texts = t.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "13%");
    EXPECT_EQ(texts[1].x, std::round(x + w - measure_ui_text(ui, "13%", 18, false)));
}

TEST(UiToggle, StateTextAndColour) {
    ScriptedInput input;
    UiFonts ui;
    for (bool on : {true, false}) {
        Trace t;
        draw_toggle_row(ui, "Screen shake", 50, 50, 400, on);
        auto texts = t.texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].text, on ? "On" : "Off");
        EXPECT_TRUE(on ? same_rgb(texts[1].color, 150, 230, 160) : same_rgb(texts[1].color, 150, 140, 130));
    }
}

TEST(UiWrappedText, TwoWordsOnTwoLines) {
    UiFonts ui;
    const float size = 20;
    float whole = measure_ui_text(ui, "a b", size, false);
    // The limit used below lies halfway between the wider word and the whole text, so the line has
    // to break and each word still fits, whatever widths the font has.
    float word = std::max(measure_ui_text(ui, "a", size, false), measure_ui_text(ui, "b", size, false));
    ASSERT_LT(word, whole);
    Trace t;
    float end = draw_wrapped_text(ui, "a b", 300, 100, (word + whole) / 2, size, UiColor{1, 1, 1, 1});
    // Each line moves y down by 1.25 times the size, here 25: the second line is at 125 and the
    // returned y is 150, where the next text can go.
    EXPECT_FLOAT_EQ(end, 100 + 2.5f * size);
    auto texts = t.texts();
    ASSERT_EQ(texts.size(), 4u);   // shadow and text, two lines
    EXPECT_EQ(texts[1].text, "a");
    EXPECT_EQ(texts[1].y, 100.0f);
    EXPECT_EQ(texts[3].text, "b");
    EXPECT_EQ(texts[3].y, 125.0f);
    EXPECT_EQ(texts[1].x, std::round(300 - measure_ui_text(ui, "a", size, false) / 2));
    // The shadow's 1.2 pixel offset is added before rounding. Rounding the text's x first and then
    // adding could come out a pixel away.
    EXPECT_EQ(texts[0].x, std::round(300 - measure_ui_text(ui, "a", size, false) / 2 + 1.2f));
}

TEST(UiWrappedText, SeparatorsAndLongWords) {
    UiFonts ui;
    Trace t;
    // Runs of Unicode white space are one separator; a wide max keeps one line.
    float end = draw_wrapped_text(ui, "  the\t\n bell\xE2\x80\x83 tolls  ", 0, 10, 1e6f, 10, UiColor{1, 1, 1, 1});
    EXPECT_FLOAT_EQ(end, 22.5f);
    ASSERT_EQ(t.texts().size(), 2u);
    EXPECT_EQ(t.texts()[1].text, "the bell tolls");
    // A word wider than the limit stays whole on its own line.
    Trace t2;
    // The limit of 5 is narrower than the long word, so "x" goes to a second line: 2 x 1.25 x 10 =
    // 25.
    end = draw_wrapped_text(ui, "Incantation x", 0, 0, 5, 10, UiColor{1, 1, 1, 1});
    EXPECT_FLOAT_EQ(end, 25.0f);
    EXPECT_EQ(t2.texts()[1].text, "Incantation");
    // Nothing to draw: y comes back unchanged.
    Trace t3;
    EXPECT_FLOAT_EQ(draw_wrapped_text(ui, " \t ", 0, 42, 100, 10, UiColor{1, 1, 1, 1}), 42.0f);
    EXPECT_TRUE(t3.entries.empty());
}

TEST(UiOutlinedText, EightRingCopiesThenShadowThenText) {
    UiFonts ui;
    Trace t;
    // The ring is drawn first so that it lies beneath the shadow and the text. Its copies go round
    // in steps of 45 degrees at 5 pixels, which puts index 2 at 90 degrees; y grows downwards, so
    // that is 205.
    draw_outlined_text(ui, "ORVEK", 500, 200, 100, UiColor{1, 1, 1, 1}, UiColor{1, 0, 0, 0.5f});
    auto texts = t.texts();
    ASSERT_EQ(texts.size(), 10u);
    float x0 = 500 - measure_ui_text(ui, "ORVEK", 100, true) / 2;
    EXPECT_EQ(texts[0].x, std::round(x0 + 5));   // 0 degrees: right
    EXPECT_EQ(texts[2].y, 205.0f);               // 90 degrees: below
    // 0.22 x 0.5 x 255 = 28.05, so the ring's opacity follows the alpha of the colour passed in.
    EXPECT_EQ(texts[0].color.a, 28);             // 0.22 * 0.5
    EXPECT_EQ(texts[8].x, std::round(x0 + 4));   // shadow
    EXPECT_EQ(texts[8].color.a, 217);            // 0.85
    EXPECT_EQ(texts[9].x, std::round(x0));
}

TEST(UiFontsRecord, VignetteMask) {
    std::vector<uint8_t> v = make_vignette_image();
    ASSERT_EQ(v.size(), size_t(128 * 128 * 4));
    auto alpha = [&](int x, int y) { return v[(size_t(y) * 128 + size_t(x)) * 4 + 3]; };
    EXPECT_EQ(alpha(64, 64), 0);
    EXPECT_GE(alpha(0, 0), 254);
    EXPECT_GE(alpha(127, 127), 254);
    EXPECT_EQ(v[0], 255);
    // Walks the diagonal from the centre to the corner, where the mask may stay level but never
    // fade. Stopping at 126 keeps i + 1 inside the image.
    for (int i = 64; i < 127; ++i) EXPECT_LE(alpha(i, i), alpha(i + 1, i + 1));
}

// Points the font lookup at an empty folder of its own, so that the fonts installed on the machine
// cannot change the results.
class SystemFonts : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process share the name, so TearDown has to empty it.
        dir = fs::temp_directory_path() / ("orvek_fonts_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        set_system_font_folders_for_test(std::vector<std::string>{dir.string()});
    }
    void TearDown() override {
        set_system_font_folders_for_test(std::nullopt);
        fs::remove_all(dir);
    }
};

TEST_F(SystemFonts, NoFontsAtAllFallsBackToTheDefaultFont) {
    static constexpr std::array<std::string_view, 4> bold = {"palab.ttf", "georgiab.ttf", "timesbd.ttf",
                                                             "constanb.ttf"};
    EXPECT_FALSE(load_system_font(bold).has_value());
    UiFonts ui = build_ui_fonts();   // no layer open: no texture, fonts looked up all the same
    EXPECT_FALSE(ui.bold.has_value());
    EXPECT_FALSE(ui.regular.has_value());
    Trace t;
    draw_ui_text(ui, "Orvek", 10, 10, 20, UiColor{1, 1, 1, 1}, true);
    ASSERT_EQ(t.texts().size(), 1u);
    EXPECT_EQ(t.texts()[0].font, default_font().id);
    EXPECT_GT(measure_ui_text(ui, "Orvek", 20, true), 20.0f);
}

TEST_F(SystemFonts, FirstNameThatParsesWins) {
    std::optional<std::string> serif = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf");
    ASSERT_TRUE(serif.has_value()) << "fonts-dejavu-core is installed by scripts/install-deps.sh";
    // A file that exists but does not parse must be passed over like a missing one. The search
    // goes past this one and the absent georgiab.ttf to the third name.
    ASSERT_TRUE(write_file_replacing((dir / "palab.ttf").string(), "not a font at all, just text"));
    ASSERT_TRUE(write_file_replacing((dir / "timesbd.ttf").string(), *serif));
    static constexpr std::array<std::string_view, 4> bold = {"palab.ttf", "georgiab.ttf", "timesbd.ttf",
                                                             "constanb.ttf"};
    std::optional<Font> font = load_system_font(bold);
    ASSERT_TRUE(font.has_value());
    EXPECT_NE(font->id, default_font().id);
    UiFonts ui;
    ui.bold = font;
    // `regular` is left unset and falls back to the default font, so differing widths show that
    // the bold text really uses the loaded font.
    EXPECT_NE(measure_ui_text(ui, "Orvek Vorne", 40, true), measure_ui_text(ui, "Orvek Vorne", 40, false));
}

}  // namespace
