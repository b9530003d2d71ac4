// The screen-space labels of a frame, drawn over the composite: the name
// plates of other party members, small health bars over hurt creatures and
// the rising combat texts of the world. Laid out in logical pixels and
// scaled by u = min(H / 720, W / 1050) against a 1050 × 720 window.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "mesh/screen_point.h"
#include "mesh/vec3.h"
#include "models/party_knight.h"
#include "platform/draw.h"
#include "platform/font.h"
#include "render/creature_pass.h"

struct WorldState;
struct FloatingText;


// What the labels know of the frame.
struct LabelView {
    Mat4 view_proj;              // column-major
    Vec3 eye;                    // world units
    float width = 0.0f;          // logical pixels
    float height = 0.0f;
    Font font;                   // the bold UI font
    std::span<const ScreenBox> panels;  // drawn over the labels later: no plate meets one
};

// The scale of every label size; 0 for a window of zero size.
float label_scale(float width, float height);

// Where a world point lands; none when it is behind or at the camera
// (clip w below 0.1).
std::optional<ScreenPoint> project_label_point(const Mat4& view_proj, Vec3 point, float width, float height);

// A plate is drawn only with its anchor on the screen and at least 20u below
// the top edge.
bool name_plate_on_screen(ScreenPoint p, float width, float height, float u);

// The plate's box around a name `text_width` wide at its anchor: 9u either
// side of the name, from 15u over the anchor to 4u under it (the name and
// its shadow inside it). A plate is drawn whole or not at all: not when
// this box meets one of the panels the screen draws over the labels.
ScreenBox name_plate_box(ScreenPoint anchor, float text_width, float u);
bool name_plate_clear_of(const ScreenBox& plate, std::span<const ScreenBox> panels);

// The bar's width at a 3D distance from the eye: 90u / distance (at least 1
// unit), kept between 14u and 70u.
float health_bar_width(float distance, float u);

// A floating text at its life: its rise above the ground point, its size
// and its alpha (the stored alpha is not used).
struct FloatingTextLook {
    float height = 0.0f;  // world units above the ground
    float size = 0.0f;    // logical pixels
    float alpha = 0.0f;
};
FloatingTextLook floating_text_look(float life, bool emphasis, float u);

// Plates, then bars, then floating texts, with the default 2D camera.
void draw_scene_labels(const WorldState& world, const LabelView& view, std::span<const NamePlateAnchor> plates,
                       std::span<const HealthBarAnchor> bars);
