// The label layout: the scale by window size, the projection with its
// behind-the-camera rule, plate placement, bar widths by distance and a
// floating text's rise, size and fade over its life; a plate left out where a
// panel drawn over the labels would cover it.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "game/world.h"
#include "render/scene_labels.h"

namespace {

TEST(SceneLabels, ScaleFollowsTheSmallerRatio) {
    struct Case { float w, h, u; };
    const Case cases[] = {{1050, 720, 1}, {2100, 1440, 2}, {2100, 720, 1}, {1050, 1440, 1}, {525, 720, 0.5f},
                          {0, 0, 0},     {0, 720, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(label_scale(c.w, c.h), c.u) << c.w << "x" << c.h;
}

TEST(SceneLabels, BarWidthShrinksWithDistanceBetweenItsBounds) {
    struct Case { float distance, u, width; };
    const Case cases[] = {
        {0.2f, 1, 70},    // nearer than 1 counts as 1: 90 capped at 70
        {1.0f, 1, 70},
        {1.5f, 1, 60},
        {3.0f, 1, 30},
        {6.0f, 1, 15},
        {9.0f, 1, 14},    // 10 raised to the minimum
        {1.0f, 2, 140},
        {9.0f, 2, 28},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(health_bar_width(c.distance, c.u), c.width) << c.distance;
}

TEST(SceneLabels, FloatingTextRisesPopsAndFades) {
    struct Case { float life; bool emphasis; float u, height, size, alpha; };
    const Case cases[] = {
        {0.7f, false, 1, 1.15f, 21 * 1.3f, 1},       // a new damage number
        {0.6f, false, 1, 1.2f, 21 * 1.22f, 1},
        {0.5f, false, 1, 1.25f, 21, 1},             // settled, 0.1 higher
        {0.2f, false, 1, 1.4f, 21, 0.5f},
        {0.0f, false, 1, 1.5f, 21, 0},
        {0.7f, true, 1, 1.15f, 30 * 1.3f, 1},        // emphasis: base 30
        {0.6f, true, 2, 1.2f, 2 * 30 * 1.22f, 1},    // "STAGGER" on a doubled window
        {1.5f, false, 1, 1.15f, 21 * 1.3f, 1},       // the pop is capped
    };
    for (const Case& c : cases) {
        const FloatingTextLook look = floating_text_look(c.life, c.emphasis, c.u);
        EXPECT_NEAR(look.height, c.height, 1e-5f) << c.life;
        EXPECT_NEAR(look.size, c.size, 1e-4f) << c.life;
        EXPECT_NEAR(look.alpha, c.alpha, 1e-6f) << c.life;
    }
}

TEST(SceneLabels, ProjectionAndPlateEdges) {
    // A plain perspective-like matrix: clip = (x, y, 0, z), the camera looking along +z.
    Mat4 m;
    for (float& v : m.m) v = 0.0f;
    m.m[0] = 1.0f;   // clip.x = x
    m.m[5] = 1.0f;   // clip.y = y
    m.m[11] = 1.0f;  // clip.w = z
    const std::optional<ScreenPoint> centre = project_label_point(m, {0, 0, 5}, 1050, 720);
    ASSERT_TRUE(centre);
    EXPECT_FLOAT_EQ(centre->x, 525.0f);
    EXPECT_FLOAT_EQ(centre->y, 360.0f);
    const std::optional<ScreenPoint> up_right = project_label_point(m, {1, 1, 2}, 1050, 720);
    ASSERT_TRUE(up_right);
    EXPECT_FLOAT_EQ(up_right->x, 0.75f * 1050.0f);
    EXPECT_FLOAT_EQ(up_right->y, 0.25f * 720.0f) << "y runs down the screen";
    EXPECT_FALSE(project_label_point(m, {0, 0, -1}, 1050, 720)) << "behind the camera";
    EXPECT_FALSE(project_label_point(m, {0, 0, 0.05f}, 1050, 720)) << "at the camera";
    EXPECT_TRUE(project_label_point(m, {0, 0, 0.1f}, 1050, 720));

    struct Case { float x, y, w, h, u; bool shown; };
    const Case cases[] = {
        {525, 360, 1050, 720, 1, true},  {525, 10, 1050, 720, 1, false},  // 10 below the top
        {525, 20, 1050, 720, 1, true},   {525, 30, 2100, 1440, 2, false},
        {-1, 360, 1050, 720, 1, false},  {1050, 360, 1050, 720, 1, false},
        {525, 720, 1050, 720, 1, false}, {0, 719, 1050, 720, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_plate_on_screen(ScreenPoint{c.x, c.y}, c.w, c.h, c.u), c.shown) << c.x << "," << c.y;
}

}  // namespace

namespace {

// The whole label step through the drawing layer's trace, without a window.
TEST(SceneLabels, DrawsPlatesBarsAndTextsInOrder) {
    WorldState world;
    world.map = new_map_grid(1);
    FloatingText hit;
    hit.text = "12";
    hit.x = 0.0f, hit.y = 5.0f;
    hit.color = {1, 0.5f, 0, 0.1f};  // the stored alpha is not used
    hit.life = 0.2f;
    world.floating_texts = {hit};

    LabelView view;
    for (float& v : view.view_proj.m) v = 0.0f;
    view.view_proj.m[0] = 1.0f;
    view.view_proj.m[5] = 1.0f;
    view.view_proj.m[11] = 1.0f;
    view.eye = {0, 0, 0};
    view.width = 2100.0f, view.height = 1440.0f;  // u = 2
    const NamePlateAnchor plates[] = {{{0, 0, 4}, "Ash", 1}, {{0, 0, -4}, "Behind", 2}};
    const HealthBarAnchor bars[] = {{0.0f, 0.0f, 3.0f, 0.5f, 1}, {0.0f, 0.0f, -3.0f, 0.5f, 0}};

    std::vector<DrawTraceEntry> trace;
    set_draw_trace(&trace);
    draw_scene_labels(world, view, plates, bars);
    set_draw_trace(nullptr);

    std::vector<DrawTraceEntry> rects, texts;
    for (const DrawTraceEntry& e : trace) (e.kind == TRACE_TEXT ? texts : rects).push_back(e);
    // One plate (backing, stripe), one bar (backing, fill).
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_NEAR(rects[0].h, 19.0f * 2, 1e-4f);
    EXPECT_NEAR(rects[1].h, 2.0f, 1e-4f);
    EXPECT_EQ(rects[1].color.r, 70);  // party colour of member 1
    EXPECT_NEAR(rects[0].y, 720.0f - 30.0f, 1e-3f);
    // The bar three units away: 90u / 3 = 60 at u = 2, half of it gold.
    EXPECT_NEAR(rects[2].w, 62.0f, 1e-3f);
    EXPECT_NEAR(rects[2].h, 10.0f, 1e-3f);
    EXPECT_NEAR(rects[3].w, 30.0f, 1e-3f);
    EXPECT_EQ(rects[3].color.r, 240);
    EXPECT_EQ(rects[3].color.g, 180);
    // Texts: plate shadow and name, then the number's shadow and number.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "Ash");
    EXPECT_EQ(texts[0].color.r, 0);
    EXPECT_EQ(texts[1].color.r, 239);
    EXPECT_EQ(texts[1].size, 30);
    EXPECT_EQ(texts[2].text, "12");
    EXPECT_EQ(texts[3].size, 42);               // 21u, settled
    EXPECT_EQ(texts[3].color.a, 128);           // alpha 0.5 at life 0.2
    EXPECT_EQ(texts[2].color.a, 102);           // shadow 0.8 × 0.5
    EXPECT_GT(texts[2].x, texts[3].x);          // the shadow down and right
    EXPECT_GT(texts[2].y, texts[3].y);
}

}  // namespace

namespace {

// A plate is drawn whole or not at all: the one plate of a frame beside
// panels the screen draws over the labels, each touching its box's edge
// (drawn) or reaching one pixel into it (left out, its stripe and name too).
TEST(SceneLabels, APlateThatWouldMeetAPanelIsLeftOut) {
    WorldState world;
    world.map = new_map_grid(1);
    LabelView view;
    for (float& v : view.view_proj.m) v = 0.0f;
    view.view_proj.m[0] = 1.0f;
    view.view_proj.m[5] = 1.0f;
    view.view_proj.m[11] = 1.0f;
    view.width = 2100.0f, view.height = 1440.0f;  // u = 2
    const NamePlateAnchor plates[] = {{{0, 0, 4}, "Host", 0}};
    std::vector<DrawTraceEntry> trace;
    const auto drawn = [&](std::span<const ScreenBox> panels) {
        view.panels = panels;
        trace.clear();
        set_draw_trace(&trace);
        draw_scene_labels(world, view, plates, {});
        set_draw_trace(nullptr);
        return trace;
    };

    const std::vector<DrawTraceEntry> alone = drawn({});
    ASSERT_EQ(alone.size(), 4u);  // backing, stripe, shadow, name
    const ScreenBox box{alone[0].x, alone[0].y, alone[0].w, alone[0].h};
    const ScreenBox given = name_plate_box(ScreenPoint{1050.0f, 720.0f}, box.w - 36.0f, 2.0f);
    EXPECT_FLOAT_EQ(given.x, box.x);
    EXPECT_FLOAT_EQ(given.y, box.y);
    EXPECT_FLOAT_EQ(given.w, box.w);
    EXPECT_FLOAT_EQ(given.h, box.h);
    EXPECT_FLOAT_EQ(box.y, 720.0f - 30.0f);  // 15u over the anchor
    EXPECT_FLOAT_EQ(box.h, 38.0f);           // to 4u under it

    struct Case {
        const char* name;
        ScreenBox panel;
        bool plate_drawn;
    };
    const float right = box.x + box.w, bottom = box.y + box.h;
    const Case cases[] = {
        {"left, touching", {box.x - 50, box.y, 50, 20}, true},
        {"left, one pixel in", {box.x - 50, box.y, 51, 20}, false},
        {"right, touching", {right, box.y + 10, 200, 200}, true},
        {"right, one pixel in", {right - 1, box.y + 10, 200, 200}, false},
        {"above, touching", {box.x, box.y - 30, 300, 30}, true},
        {"above, one pixel in", {box.x, box.y - 30, 300, 31}, false},
        {"below, touching", {box.x + 5, bottom, 10, 10}, true},
        {"below, one pixel in", {box.x + 5, bottom - 1, 10, 10}, false},
        {"over it all", {0, 0, 2100, 1440}, false},
        {"far off", {0, 0, 100, 100}, true},
    };
    for (const Case& c : cases) {
        const ScreenBox panels[] = {{1900, 1300, 50, 50}, c.panel};
        EXPECT_EQ(drawn(panels).size(), c.plate_drawn ? 4u : 0u) << c.name;
    }
}

}  // namespace
