// Name plates, health bars and floating combat texts over the composite.
#include "render/scene_labels.h"

#include <algorithm>
#include <cmath>

#include "game/terrain.h"
#include "game/world.h"

namespace {

constexpr float REFERENCE_WIDTH = 1050.0f;   // logical pixels
constexpr float REFERENCE_HEIGHT = 720.0f;   // logical pixels
// Clip w is the divisor in project_label_point; below this limit it nears zero or turns negative,
// and the point would fly far off or land mirrored on the screen.
constexpr float NEAREST_CLIP_W = 0.1f;
constexpr float PLATE_TEXT = 15.0f;          // × u
constexpr float DAMAGE_TEXT = 21.0f;         // × u
constexpr float EMPHASIS_TEXT = 30.0f;       // × u
constexpr float TEXT_LIFT = 1.15f;           // world units above the ground
constexpr float TEXT_RISE = 0.5f;            // world units per second of age
constexpr float TEXT_FULL_LIFE = 0.7f;       // seconds: a damage number's life

// The four party colours (member_id & 3), RGB bytes.

Color label_rgb(int r, int g, int b, float alpha) { return color_from_floats(r / 255.0f, g / 255.0f, b / 255.0f, alpha); }

// The UI's text size rule: at least 4 pixels, truncated.
uint16_t text_pixels(float size) {
    // std::max would hand a NaN straight back, and converting that to an integer is undefined, so
    // it is replaced first.
    const float f = std::isnan(size) ? 4.0f : std::max(size, 4.0f);
    // The cap keeps the conversion within what uint16_t can hold; a size of 21.9 becomes 21.
    return uint16_t(std::min(f, 65535.0f));
}

// Goes through text_pixels just as text_at does, so the width used for centring belongs to the
// size that is drawn.
float measure(const LabelView& view, std::string_view text, float size) {
    if (text.empty()) return 0.0f;
    return measure_text(text, view.font, text_pixels(size)).width;
}

void text_at(const LabelView& view, std::string_view text, float x, float y, float size, Color colour) {
    if (text.empty()) return;
    draw_text(text, std::round(x), std::round(y), view.font, text_pixels(size), colour);
}

}  // namespace

// The smaller ratio wins, so the layout fits both ways: 2100 × 1080 gives min(1.5, 2.0) = 1.5. A
// NaN, infinite or negative ratio also ends as 0.
float label_scale(float width, float height) {
    const float u = std::min(height / REFERENCE_HEIGHT, width / REFERENCE_WIDTH);
    return std::isfinite(u) && u > 0.0f ? u : 0.0f;
}

// Multiplies by the column-major matrix but skips the clip z row, since labels need no depth.
std::optional<ScreenPoint> project_label_point(const Mat4& view_proj, Vec3 p, float width, float height) {
    const float* m = view_proj.m;
    const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // Written as a negated comparison so that a NaN w is rejected too.
    if (!(cw >= NEAREST_CLIP_W)) return std::nullopt;
    // Clip y points up and screen y down, hence the flip: cy / cw = 1 lands on y = 0, and -1 on y
    // = height.
    return ScreenPoint{(0.5f + 0.5f * cx / cw) * width, (1.0f - (0.5f + 0.5f * cy / cw)) * height};
}

// Tests the anchor, not the box, so a long name may still run past the left or right edge. The box
// starts 15u above the anchor, which leaves at least 5u free at the top.
bool name_plate_on_screen(ScreenPoint p, float width, float height, float u) {
    return p.x >= 0.0f && p.x < width && p.y >= 20.0f * u && p.y < height;
}

ScreenBox name_plate_box(ScreenPoint anchor, float text_width, float u) {
    const float w = text_width + 18.0f * u;
    return ScreenBox{anchor.x - w / 2.0f, anchor.y - 15.0f * u, w, 19.0f * u};
}

bool name_plate_clear_of(const ScreenBox& plate, std::span<const ScreenBox> panels) {
    for (const ScreenBox& panel : panels)
        if (boxes_meet(plate, panel)) return false;
    return true;
}

// With u = 1, distance 3 gives 30, distance 1 gives 90 cut to 70, and distance 10 gives 9 raised
// to 14.
float health_bar_width(float distance, float u) {
    const float d = std::max(distance, 1.0f);
    return std::min(std::max(90.0f * u / d, 14.0f * u), 70.0f * u);
}

// Life counts down. At 0.7 the text is 1.3 times its size, 1.15 up and opaque; at 0.2 it has
// normal size, has risen to 1.4 and its alpha is 0.5. The swelling is gone by 0.5 and fading
// starts below 0.4.
FloatingTextLook floating_text_look(float life, bool emphasis, float u) {
    const float pop = std::min(1.0f + 2.2f * std::max(life - 0.5f, 0.0f), 1.3f);
    return {TEXT_LIFT + TEXT_RISE * std::max(TEXT_FULL_LIFE - life, 0.0f),
            (emphasis ? EMPHASIS_TEXT : DAMAGE_TEXT) * u * pop, std::min(2.5f * life, 1.0f)};
}

void draw_scene_labels(const WorldState& world, const LabelView& view, std::span<const NamePlateAnchor> plates,
                       std::span<const HealthBarAnchor> bars) {
    const float W = view.width, H = view.height;
    const float u = label_scale(W, H);
    // The positions below are in logical pixels, so the 2D camera has to be set before the first
    // rectangle.
    set_default_camera();

    for (const NamePlateAnchor& plate : plates) {
        const std::optional<ScreenPoint> s = project_label_point(view.view_proj, plate.point, W, H);
        if (!s || !name_plate_on_screen(*s, W, H, u)) continue;
        const float size = PLATE_TEXT * u;
        const float w = measure(view, plate.name, size);
        const ScreenBox box = name_plate_box(*s, w, u);
        if (!name_plate_clear_of(box, view.panels)) continue;  // a panel would cut it
        draw_rectangle(box.x, box.y, box.w, box.h, label_rgb(14, 10, 17, 0.76f));
        // The mask keeps the index within the four colours: member 5 takes colour 1.
        const uint8_t* c = PARTY_COLOUR_BYTES[plate.member_id & 3];
        // The colour strip is u tall and ends 4u under the anchor, flush with the bottom of the
        // box.
        draw_rectangle(box.x, s->y + 3.0f * u, box.w, u, label_rgb(c[0], c[1], c[2], 1.0f));
        // The shadow is offset by 6% of the text size but at least one pixel, and is drawn first
        // so the name covers it.
        const float x = s->x - w / 2.0f, d = std::max(0.06f * size, 1.0f);
        text_at(view, plate.name, x + d, s->y + d, size, label_rgb(0, 0, 0, 0.8f));
        text_at(view, plate.name, x, s->y, size, label_rgb(239, 223, 198, 1.0f));
    }

    for (const HealthBarAnchor& bar : bars) {
        const Vec3 point{bar.x, bar.y, bar.z};
        const std::optional<ScreenPoint> s = project_label_point(view.view_proj, point, W, H);
        if (!s) continue;
        const float bw = health_bar_width(length(point - view.eye), u);
        const float x = s->x - bw / 2.0f;
        draw_rectangle(x - 1.0f, s->y - 1.0f, bw + 2.0f, 4.0f * u + 2.0f, label_rgb(0, 0, 0, 0.7f));
        // std::clamp lets a NaN through, so a fraction that is not finite is shown as an empty
        // bar.
        const float fraction = std::isfinite(bar.fraction) ? std::clamp(bar.fraction, 0.0f, 1.0f) : 0.0f;
        draw_rectangle(x, s->y, bw * fraction, 4.0f * u, bar.elite ? label_rgb(240, 180, 60, 1.0f) : label_rgb(190, 36, 44, 1.0f));
    }

    for (const FloatingText& text : world.floating_texts) {
        const FloatingTextLook look = floating_text_look(text.life, text.emphasis != 0, u);
        // The text's x and y are ground coordinates; its y becomes world z, and the height comes
        // from the terrain plus the rise.
        const Vec3 anchor{text.x, ground_height(world.map, text.x, text.y) + look.height, text.y};
        const std::optional<ScreenPoint> s = project_label_point(view.view_proj, anchor, W, H);
        if (!s) continue;
        const float w = measure(view, text.text, look.size);
        const float x = s->x - w / 2.0f, d = std::max(0.06f * look.size, 1.0f);
        text_at(view, text.text, x + d, s->y + d, look.size, color_from_floats(0, 0, 0, 0.8f * look.alpha));
        text_at(view, text.text, x, s->y, look.size,
                color_from_floats(text.color.r, text.color.g, text.color.b, look.alpha));
    }
}
