/*
 * Builds the furnished inside of a tavern into one mesh batch and returns the points where its
 * flames burn. A single TavernBuild passes through the drawing functions, carrying the batch, the
 * floor light sampler and the growing flame list. The room covers x 38 to 60 and z 38 to 53, and
 * the pieces are placed by fixed coordinates that depend on one another, so moving one often means
 * moving its neighbours. Each function sets the surface kind before its pieces, because the batch
 * keeps the last one set.
 */
#include "mesh/tavern_interior.h"

#include <algorithm>
#include <cmath>

#include "mesh/primitives.h"

namespace {

const Colour DARK_WOOD = colour_from_bytes(60, 41, 27);
const Colour CANDLE_WAX = colour_from_bytes(240, 232, 210);
const Colour SCONCE_IRON = colour_from_bytes(60, 50, 40);
const Colour RUG_BORDER = colour_from_bytes(199, 153, 87);
const Colour RUG_MEDALLION{0.5384706f, 0.414f, 0.2354118f, 1.0f};  // the border × 0.69

constexpr float CEILING_Y = 4.35f;  // world units above the floor

// The batch and the light sampler, with shorthand for the room's pieces.
struct TavernBuild {
    // Held by reference, so the pieces go straight into the caller's batch, which has to outlive
    // this object.
    MeshBatch& batch;
    FloorLight light;
    std::array<FlamePoint, TAVERN_FLAME_COUNT> flames{};
    size_t flame_count = 0;

    // The light of a group lit from the floor point (x, z).
    float lit(float x, float z) const { return light.at(x, z) + 0.5f; }

    void kind(SurfaceKind k) { batch.material = k; }

    void box(Vec3 centre, Vec3 half, Colour colour, float light_level, float emissive = 0.0f) {
        add_rounded_box(batch, centre, {half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}, colour,
                        light_level, emissive);
    }
    void box_axes(Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Colour colour, float light_level,
                  float emissive = 0.0f) {
        add_rounded_box(batch, centre, a, b, c, colour, light_level, emissive);
    }
    void egg(Vec3 centre, Vec3 half, Colour colour, float light_level, float emissive = 0.0f) {
        add_ellipsoid(batch, centre, {half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}, colour,
                      light_level, emissive);
    }
    void tube(Vec3 p0, Vec3 p1, float r0, float r1, Colour colour, float light_level,
              float emissive = 0.0f) {
        add_cylinder(batch, p0, p1, r0, r1, colour, light_level, emissive);
    }
    void flame(Vec3 base, float phase) {
        // A flame beyond the array's size is dropped, though its candle is still drawn; unused
        // entries stay zero. The room registers 4 on the mantel, 20 on chandeliers, 6 on side
        // walls and 4 on the south wall, 34 in all.
        if (flame_count < flames.size()) flames[flame_count++] = {base.x, base.y, base.z, phase};
    }
};

struct Wall {
    Vec3 middle;   // on the floor
    float half_length;
    Vec3 along;    // unit, along the wall
    Vec3 inward;   // unit, into the room
};

void draw_walls(TavernBuild& room) {
    const Wall walls[4] = {
        {{49, 0, 38}, 11.0f, {1, 0, 0}, {0, 0, 1}},     // north
        {{49, 0, 53}, 11.0f, {1, 0, 0}, {0, 0, -1}},    // south
        {{38, 0, 45.5f}, 7.5f, {0, 0, 1}, {1, 0, 0}},   // west
        {{60, 0, 45.5f}, 7.5f, {0, 0, 1}, {-1, 0, 0}},  // east
    };
    const Vec3 up{0, 1, 0};
    room.kind(SURFACE_PLANKS);
    for (const Wall& w : walls) {
        // Samples at least one unit inside the room and not on the wall line: the west wall at x
        // 38 is lit from x 39.
        float l = room.lit(std::clamp(w.middle.x, 39.0f, 59.0f), std::clamp(w.middle.z, 39.0f, 52.0f));
        Vec3 run = w.along * w.half_length;
        // The centre is half the height up and half the thickness in, so the panel runs from the
        // floor to 4.35, the same as CEILING_Y, and from the wall line to 0.06 inside it.
        room.box_axes(w.middle + w.inward * 0.03f + up * 2.175f, run, up * 2.175f, w.inward * 0.03f,
                      colour_from_bytes(108, 76, 50), l);  // panelling
        // Spans 0.04 to 0.12 from the wall line, starting inside the panelling so that no gap
        // opens behind it.
        room.box_axes(w.middle + w.inward * 0.08f + up * 0.55f, run, up * 0.55f, w.inward * 0.04f,
                      colour_from_bytes(72, 48, 31), l);  // wainscot
        room.box_axes(w.middle + w.inward * 0.11f + up * 4.21f, run, up * 0.14f, w.inward * 0.08f,
                      DARK_WOOD, l);  // top beam
        // Posts about 2.75 apart, one at each end.
        int intervals = static_cast<int>(std::round(2.0f * w.half_length / 2.75f));
        float spacing = 2.0f * w.half_length / static_cast<float>(intervals);
        for (int k = 0; k <= intervals; ++k) {
            Vec3 foot = w.middle - run + w.along * (static_cast<float>(k) * spacing) + w.inward * 0.13f;
            room.tube(foot, foot + up * CEILING_Y, 0.12f, 0.12f, DARK_WOOD, l);
        }
    }
}

// Returns the light of the room's centre, which the gallery and sign share.
float draw_ceiling(TavernBuild& room) {
    room.kind(SURFACE_PLANKS);
    float centre_light = room.light.at(49.0f, 45.5f);
    // 0.8 * centre_light + 0.4 is 0.8 of the lit value used elsewhere, so the boards are darker
    // than the beams beneath them for the same floor light.
    room.box({49, 4.33f, 45.5f}, {11, 0.02f, 7.5f}, colour_from_bytes(74, 50, 33), 0.8f * centre_light + 0.4f);
    for (int k = 0; k < 6; ++k) {
        float z = 39.6f + 2.5f * static_cast<float>(k);
        room.box({49, 4.15f, z}, {11, 0.14f, 0.14f}, DARK_WOOD, room.lit(49.0f, z));
    }
    return centre_light + 0.5f;
}

void draw_gallery(TavernBuild& room, float l) {
    room.kind(SURFACE_PLANKS);
    // The deck spans z 38 to 39.8 and its top is at 2.69, the height where the balusters below
    // begin.
    room.box({49, 2.6f, 38.9f}, {11, 0.09f, 0.9f}, colour_from_bytes(96, 66, 42), l);   // floor
    room.box({49, 2.42f, 39.8f}, {11, 0.2f, 0.05f}, DARK_WOOD, l);           // fascia
    // These posts run from floor to ceiling along the deck's front edge, each lit from its own
    // spot on the floor.
    for (float x : {39.5f, 43.2f, 47.0f, 52.0f, 55.8f}) {
        room.tube({x, 0, 39.8f}, {x, CEILING_Y, 39.8f}, 0.11f, 0.11f, DARK_WOOD, room.lit(x, 39.8f));
    }
    // The rails end at 58.1, just past the stair's open side at 57.9, which leaves the head of the
    // stairs clear.
    room.tube({38, 3.55f, 39.8f}, {58.1f, 3.55f, 39.8f}, 0.05f, 0.05f, DARK_WOOD, l);  // top rail
    room.tube({38, 3.1f, 39.8f}, {58.1f, 3.1f, 39.8f}, 0.03f, 0.03f, DARK_WOOD, l);    // middle rail
    // Steps of 0.42 give 47 balusters, the last at about 57.62; the next would be at 58.04, past
    // the limit.
    for (float x = 38.3f; x < 58.0f; x += 0.42f) {
        room.tube({x, 2.69f, 39.8f}, {x, 3.55f, 39.8f}, 0.025f, 0.025f, colour_from_bytes(84, 58, 38), l);
    }
}

void draw_inn_sign(TavernBuild& room, float l) {
    room.kind(SURFACE_PLANKS);
    room.box({49.5f, 2.35f, 39.87f}, {1.2f, 0.2f, 0.03f}, colour_from_bytes(128, 90, 54), l);
    room.kind(SURFACE_PLAIN);
    room.egg({49.5f, 2.35f, 39.92f}, {0.15f, 0.15f, 0.15f}, {0.42f, 0.62f, 0.3f, 1.0f}, l, 0.1f);
    // Each row pairs the x of one eye with the x of one lamp, so one pass draws both for a side.
    const float eyes_and_lamps[2][2] = {{49.44f, 48.75f}, {49.56f, 50.25f}};  // left, then right
    for (const auto& side : eyes_and_lamps) {
        room.egg({side[0], 2.39f, 40.04f}, {0.03f, 0.03f, 0.03f}, colour_from_bytes(250, 220, 60), l, 0.6f);
        room.egg({side[1], 2.35f, 39.91f}, {0.07f, 0.07f, 0.07f}, colour_from_bytes(240, 190, 60), l, 0.4f);
    }
}

void draw_bunting(TavernBuild& room) {
    static constexpr LathePoint PENNANT[3] = {{0.18f, 0.0f}, {0.099f, 0.25f}, {0.001f, 0.5f}};
    room.kind(SURFACE_CLOTH);
    for (int i = 0; i < 8; ++i) {
        // Pennant 4 would hang at x 49.3, inside the sign's span of 48.3 to 50.7. Its neighbours
        // at 47.1 and 51.5 clear the sign, and both are odd, so they match in colour.
        if (i == 4) continue;  // the inn sign hangs there
        float x = 40.5f + 2.2f * static_cast<float>(i);
        Colour colour = (i % 2 == 0) ? colour_from_bytes(70, 130, 60) : colour_from_bytes(150, 50, 40);
        // The axis points down, so the profile's widest ring is at the top and the point ends 0.5
        // lower, at 1.74.
        add_lathe(room.batch, {x, 2.24f, 39.86f}, {0, -1, 0}, PENNANT, colour, room.lit(x, 39.8f), 0.0f);
    }
}

void draw_staircase(TavernBuild& room) {
    room.kind(SURFACE_PLANKS);
    // The stairs climb towards lower z: step 0 is at z 51.3 and step 11 at 40.85. Each rises 1.3 /
    // 6, about 0.217, so step 11 is 2.6 high and its 0.06 tread ends at 2.66, just under the
    // gallery deck's 2.69.
    auto step_z = [](int k) { return 51.3f - 0.95f * static_cast<float>(k); };
    auto step_top = [](int k) { return static_cast<float>(k + 1) * 1.3f / 6.0f; };
    for (int k = 0; k < 12; ++k) {
        float z = step_z(k), h = step_top(k);
        Colour colour = colour_from_bytes(108, 76, 50);
        if (k % 2 == 1) colour = scale_colour(colour, 0.9f);
        // Each step is a solid block from the floor to its top. The half depth of 0.48 is a little
        // over half the 0.95 spacing, so neighbours overlap slightly. The light comes from x 57.5,
        // open floor beside the stairs.
        room.box({58.75f, h / 2.0f, z}, {0.85f, h / 2.0f, 0.48f}, colour, room.lit(57.5f, z));
    }
    for (int k = 0; k < 12; ++k) {
        float z = step_z(k), h = step_top(k);
        // The tread reaches 0.1 beyond the front of its block and 0.12 beyond its open side, which
        // gives a lip.
        room.box({58.7f, h + 0.03f, z + 0.05f}, {0.92f, 0.03f, 0.53f}, colour_from_bytes(146, 104, 66),
                 room.lit(57.5f, z));
    }
    float l = room.lit(57.5f, 46.0f);
    // The long half axis falls 1.3 for each 5.7 in z, the same slope as the steps (0.217 for each
    // 0.95), and (0, 5.7, 1.3) is perpendicular to it. The handrail has this slope too, so a
    // change to the steps has to be carried into both.
    room.box_axes({57.82f, 1.2025f, 45.9778f}, {0.05f, 0, 0}, {0, 1.3f, -5.7f},
                  normalize_or_zero(Vec3{0, 5.7f, 1.3f}) * 0.2f, DARK_WOOD, l);  // stringer
    room.tube({57.85f, 1, 51.7f}, {57.85f, 3.6f, 40.3f}, 0.04f, 0.04f, DARK_WOOD, l);  // handrail
    for (int k = 0; k < 12; k += 3) {
        float z = step_z(k), h = step_top(k);
        room.tube({57.85f, h, z}, {57.85f, h + 1.0f, z}, 0.035f, 0.035f, DARK_WOOD, room.lit(57.5f, z));
    }
}

void draw_trophy(TavernBuild& room, float z0, float l) {
    room.kind(SURFACE_PLANKS);
    room.egg({38.08f, 3, z0}, {0.04f, 0.22f, 0.16f}, colour_from_bytes(90, 60, 38), l);  // plaque
    room.kind(SURFACE_PLAIN);
    room.egg({38.2f, 3, z0}, {0.14f, 0.1f, 0.08f}, colour_from_bytes(120, 86, 60), l);   // skull
    const Colour antler = colour_from_bytes(222, 210, 180);
    // The two antlers mirror each other across z0 through the sign of s.
    for (float s : {-1.0f, 1.0f}) {
        Vec3 fork{38.33f, 3.43f, z0 + 0.41f * s};
        room.tube({38.18f, 3.08f, z0 + 0.06f * s}, fork, 0.025f, 0.02f, antler, l);        // beam
        room.tube(fork, {38.33f, 3.73f, z0 + 0.46f * s}, 0.02f, 0.012f, antler, l);        // tip
        // The lower tine starts exactly 0.6 of the way along the beam, so moving either end of the
        // beam would detach it.
        room.tube({38.27f, 3.29f, z0 + 0.27f * s}, {38.37f, 3.47f, z0 + 0.27f * s}, 0.015f, 0.01f,
                  antler, l);                                                              // lower tine
        room.tube(fork, {38.41f, 3.53f, z0 + 0.56f * s}, 0.015f, 0.01f, antler, l);        // upper tine
    }
}

void draw_armchair(TavernBuild& room, float l) {
    const Colour leather = colour_from_bytes(140, 63, 49);
    room.kind(SURFACE_PLANKS);
    room.box({40.6f, 0.23f, 45.5f}, {0.39f, 0.13f, 0.39f}, DARK_WOOD, l);  // seat
    // The feet stand about 0.04 further out than the tops, so the legs splay, and the tops end
    // inside the seat block to hide the joint.
    const float legs[4][4] = {{40.258f, 45.1466f, 40.3f, 45.19f}, {40.258f, 45.8534f, 40.3f, 45.81f},
                              {40.942f, 45.1466f, 40.9f, 45.19f}, {40.942f, 45.8534f, 40.9f, 45.81f}};
    for (const auto& leg : legs) {  // foot x, z, then top x, z
        room.tube({leg[0], 0.03f, leg[1]}, {leg[2], 0.27f, leg[3]}, 0.033f, 0.056f, DARK_WOOD, l);
    }
    room.kind(SURFACE_CLOTH);
    room.egg({40.575f, 0.41f, 45.5f}, {0.43f, 0.16f, 0.39f}, leather, l);  // cushion
    // The second axis moves 0.14 in x over 0.55 of height, so the back leans away from the hearth.
    // The axes are not perpendicular: the shape is sheared and not turned.
    add_ellipsoid(room.batch, {40.94f, 0.84f, 45.5f}, {0.16f, 0, 0}, {0.14f, 0.55f, 0}, {0, 0, 0.45f},
                  scale_colour(leather, 0.91f), l, 0.0f);  // back, leaning
    const float sides[2][3] = {{45.12f, 45.36f, 0.01f}, {45.88f, 45.64f, -0.01f}};  // arm z, stud z, toward the middle
    for (const auto& side : sides) {
        float z1 = side[0], z2 = side[1];
        room.tube({40.26f, 0.61f, z1}, {40.95f, 0.69f, z1 + side[2]}, 0.079f, 0.101f,
                  scale_colour(leather, 1.13f), l);
        // The studs step 0.034 back for each 0.17 of height, to go with the leaning back.
        for (Vec3 stud : {Vec3{40.79f, 0.69f, z2}, Vec3{40.824f, 0.86f, z2}, Vec3{40.858f, 1.03f, z2}}) {
            room.egg(stud, {0.025f, 0.025f, 0.025f}, colour_from_bytes(197, 126, 70), l, 0.02f);
        }
    }
}

void draw_fireplace(TavernBuild& room) {
    // Sampled just in front of the hearth slab, which ends at x 39.9. The trophies and the
    // armchair take the same light.
    float sample = room.light.at(40.0f, 45.5f);
    float l = sample + 0.5f;
    const Colour stone = colour_from_bytes(122, 114, 104);
    room.kind(SURFACE_BARK);
    room.box({38.9f, 0.07f, 45.5f}, {1, 0.07f, 2}, colour_from_bytes(110, 104, 96), l);  // hearth slab
    // The jambs leave an opening from z 44.47 to 46.53. The fire-back below is 0.02 wider at each
    // side, so no gap shows.
    room.box({38.7f, 1, 44.05f}, {0.7f, 1, 0.42f}, stone, l);                 // jambs
    room.box({38.7f, 1, 46.95f}, {0.7f, 1, 0.42f}, stone, l);
    room.box({38.5f, 3.2f, 45.5f}, {0.5f, 1.15f, 1.7f}, colour_from_bytes(118, 110, 100), l);  // chimney breast
    // 0.6 * sample + 0.3 is 0.6 of l, which keeps the back of the fireplace darker than the stone
    // around it.
    room.box({38.12f, 0.95f, 45.5f}, {0.1f, 0.95f, 1.05f}, colour_from_bytes(34, 24, 20), 0.6f * sample + 0.3f);  // fire-back
    room.kind(SURFACE_PLANKS);
    // The mantel's top is at 2.15, the height on which draw_mantel_candles stands its candles.
    room.box({39.05f, 2.05f, 45.5f}, {0.5f, 0.1f, 2.1f}, colour_from_bytes(90, 60, 38), l);  // mantel
    const Colour log = colour_from_bytes(80, 54, 34);
    room.tube({38.5f, 0.2f, 45}, {38.6f, 0.25f, 45.9f}, 0.1f, 0.1f, log, l);
    room.tube({38.5f, 0.2f, 45.2f}, {38.6f, 0.25f, 46.05f}, 0.1f, 0.1f, log, l);

    // Two crossed axes over the mantel: haft foot z, haft top z, head z, head tilt.
    const Colour haft = colour_from_bytes(110, 76, 44), steel = colour_from_bytes(170, 176, 186);
    // The two rows mirror each other about z 45.5. The tilt and 0.117247 form a half axis 0.16
    // long, parallel to the haft, and the head sits 0.12 to the haft's outer side. Moving a haft
    // end means working out the head's numbers again.
    const float axes[2][4] = {{46.15f, 44.85f, 44.8117f, -0.108872f}, {44.85f, 46.15f, 46.1883f, 0.108872f}};
    for (const auto& axe : axes) {
        // Set inside the loop, because the first axe head leaves the batch on metal.
        room.kind(SURFACE_PLANKS);
        room.tube({39.03f, 2.45f, axe[0]}, {39.03f, 3.85f, axe[1]}, 0.03f, 0.03f, haft, l);
        room.kind(SURFACE_METAL);
        room.box_axes({39.03f, 3.76207f, axe[2]}, {0.02f, 0, 0}, {0, 0.117247f, axe[3]}, {0, 0, 0.14f}, steel, l,
                      0.15f);
    }
    // The hafts cross at y 3.15 and z 45.5, the shield's centre, so it covers the crossing. It is
    // drawn with the metal surface left by the axes.
    room.egg({39.05f, 3.15f, 45.5f}, {0.03f, 0.28f, 0.24f}, colour_from_bytes(140, 40, 34), l, 0.05f);  // shield

    draw_trophy(room, 42.4f, l);
    draw_trophy(room, 48.6f, l);

    room.kind(SURFACE_CLOTH);  // hearth rug, three flat layers
    // Each layer is smaller and 0.008 higher than the one below, so the edges show as rings and
    // the tops do not share a plane.
    room.egg({41.4f, 0.012f, 45.5f}, {1.25f, 0.01f, 1.8f}, colour_from_bytes(130, 46, 36), l);
    room.egg({41.4f, 0.02f, 45.5f}, {0.9f, 0.01f, 1.35f}, colour_from_bytes(190, 140, 60), l);
    room.egg({41.4f, 0.028f, 45.5f}, {0.75f, 0.01f, 1.18f}, colour_from_bytes(120, 42, 34), l);

    draw_armchair(room, l);
}

void draw_floor_rugs(TavernBuild& room) {
    struct Rug {
        float x, z, hx, hz;
        Colour colour;
    };
    // These rectangles do not overlap. Since draw_rug puts each rug at the same heights,
    // overlapping ones would have faces in the same plane.
    const Rug rugs[7] = {
        {49.5f, 48.45f, 0.83f, 3.27f, colour_from_bytes(103, 35, 44)}, {43.5f, 48.5f, 0.91f, 0.85f, colour_from_bytes(103, 42, 43)},
        {46.5f, 44.5f, 0.91f, 0.85f, colour_from_bytes(43, 68, 62)},   {52.5f, 44.5f, 0.91f, 0.85f, colour_from_bytes(98, 67, 49)},
        {55.5f, 48.5f, 0.91f, 0.85f, colour_from_bytes(103, 42, 43)},  {53.5f, 50.5f, 0.91f, 0.85f, colour_from_bytes(43, 68, 62)},
        {44.5f, 51.5f, 0.91f, 0.85f, colour_from_bytes(98, 67, 49)},
    };
    for (const Rug& r : rugs) draw_rug(room.light, room.batch, r.x, r.z, r.hx, r.hz, r.colour);
}

void draw_mantel_candles(TavernBuild& room) {
    room.kind(SURFACE_PLAIN);
    float l = room.lit(40.0f, 45.5f);
    // The candles stand in two pairs near the ends of the mantel, leaving the middle free under
    // the crossed axes.
    const float candles[4][2] = {{44.0f, 0.08f}, {44.31f, 0.116f}, {46.88f, 0.152f}, {47.08f, 0.08f}};  // z, height
    for (int k = 0; k < 4; ++k) {
        float z = candles[k][0], h = candles[k][1];
        room.tube({39.33f, 2.15f, z}, {39.33f, 2.15f + h, z}, 0.032f, 0.026f, colour_from_bytes(243, 211, 154), l, 0.22f);
        // The flame sits 0.035 above the wax, so it follows each candle's own height. The phase
        // differs for each candle.
        room.flame({39.33f, 2.15f + h + 0.035f, z}, 1.7f * static_cast<float>(k));
    }
}

void draw_barrels(TavernBuild& room) {
    // Three barrels stand on the floor and the fourth on top of them, its bottom at 0.82 just
    // clearing their 0.8 height.
    const Vec3 bottoms[4] = {{38.75f, 0, 52.3f}, {39.55f, 0, 52.3f}, {38.75f, 0, 51.5f}, {39.1f, 0.82f, 52}};
    for (Vec3 b : bottoms) {
        // One sample from the open floor serves all four, so the stack is evenly lit.
        float l = room.lit(40.5f, 50.5f);
        room.kind(SURFACE_PLANKS);
        room.tube(b, b + Vec3{0, 0.8f, 0}, 0.36f, 0.36f, colour_from_bytes(110, 76, 46), l);
        room.kind(SURFACE_METAL);
        const Colour hoop = colour_from_bytes(70, 70, 76);
        // The hoops are 0.01 wider than the barrel, which keeps them outside its staves.
        room.tube(b + Vec3{0, 0.15f, 0}, b + Vec3{0, 0.19f, 0}, 0.37f, 0.37f, hoop, l);
        room.tube(b + Vec3{0, 0.62f, 0}, b + Vec3{0, 0.66f, 0}, 0.37f, 0.37f, hoop, l);
    }
}

void draw_chandelier(TavernBuild& room, float cx, float cz) {
    float l = room.lit(cx, cz);
    const Colour iron = colour_from_bytes(56, 46, 38);
    // The ring has a radius of 1 unit, so the cosine and sine need no factor.
    auto ring_point = [&](float angle) { return Vec3{cx + std::cos(angle), 3.45f, cz + std::sin(angle)}; };
    room.kind(SURFACE_METAL);
    for (int k = 0; k < 16; ++k) {
        // Sixteen straight tubes approximate the circle; segment 15 ends at a full turn, back at
        // the start of segment 0.
        room.tube(ring_point(FULL_TURN * static_cast<float>(k) / 16.0f),
                  ring_point(FULL_TURN * static_cast<float>(k + 1) / 16.0f), 0.04f, 0.04f, iron, l, 0.1f);
    }
    Vec3 hook{cx, 4.05f, cz};
    for (int k = 0; k < 3; ++k) {
        room.tube(ring_point(FULL_TURN * static_cast<float>(k) / 3.0f), hook, 0.012f, 0.012f, iron, l);
    }
    room.tube(hook, {cx, CEILING_Y, cz}, 0.02f, 0.02f, iron, l);
    room.kind(SURFACE_PLAIN);
    for (int j = 0; j < 10; ++j) {
        float b = FULL_TURN * static_cast<float>(j) / 10.0f;
        float x = cx + std::cos(b), z = cz + std::sin(b);
        // The candle starts at 3.49, the top of the ring's tube (3.45 + 0.04), and the flame is
        // 0.06 above its end.
        room.tube({x, 3.49f, z}, {x, 3.65f, z}, 0.03f, 0.03f, CANDLE_WAX, l, 0.3f);
        // Adding cx keeps the two chandeliers out of step: their phases run from 44.5 to 53.5 and
        // from 54 to 63.
        room.flame({x, 3.71f, z}, cx + static_cast<float>(j));
    }
}

// A wall candle: bracket from the mount out to `bracket_end`, candle on it.
void draw_sconce(TavernBuild& room, Vec3 mount, Vec3 bracket_end, float phase) {
    room.kind(SURFACE_METAL);
    // Bracket and candle are both lit from the mount's position, so they match.
    room.tube(mount, bracket_end, 0.02f, 0.02f, SCONCE_IRON, room.lit(mount.x, mount.z));
    room.kind(SURFACE_PLAIN);
    room.tube(bracket_end, bracket_end + Vec3{0, 0.18f, 0}, 0.03f, 0.03f, CANDLE_WAX,
              room.lit(mount.x, mount.z), 0.3f);
    room.flame(bracket_end + Vec3{0, 0.24f, 0}, phase);
}

void draw_side_sconces(TavernBuild& room) {
    const Vec3 mounts[6][2] = {  // mount, outward from the wall
        {{38.15f, 1.9f, 42}, {1, 0, 0}},  {{38.15f, 1.9f, 49}, {1, 0, 0}},
        {{59.85f, 1.9f, 41}, {-1, 0, 0}}, {{59.85f, 1.9f, 52}, {-1, 0, 0}},
        {{40, 3.5f, 38.15f}, {0, 0, 1}},  {{58, 3.5f, 38.15f}, {0, 0, 1}},
    };
    for (const auto& m : mounts) {
        Vec3 mount = m[0];
        // The bracket runs 0.12 out and 0.1 up from the wall. The sum of x and z is different for
        // each of the six mounts, so no two of these flames share a phase.
        draw_sconce(room, mount, mount + m[1] * 0.12f + Vec3{0, 0.1f, 0}, mount.x + mount.z);
    }
}

void draw_south_sconces(TavernBuild& room) {
    for (float x : {43.2f, 47.0f, 52.0f, 56.0f}) {
        room.kind(SURFACE_METAL);
        // Lit from z 52, about a unit inside the room, and not from the mount beside the wall.
        room.tube({x, 1.9f, 52.95f}, {x, 2, 52.8f}, 0.02f, 0.02f, SCONCE_IRON, room.lit(x, 52.0f));
        room.kind(SURFACE_PLAIN);
        room.tube({x, 2, 52.8f}, {x, 2.18f, 52.8f}, 0.03f, 0.03f, CANDLE_WAX, room.lit(x, 52.0f), 0.3f);
        room.flame({x, 2.24f, 52.8f}, x);
    }
}

void draw_map_and_posters(TavernBuild& room) {
    float l = room.lit(45.0f, 52.0f);
    room.kind(SURFACE_PLAIN);
    room.box({45.6f, 2.7f, 52.92f}, {0.95f, 0.62f, 0.02f}, colour_from_bytes(214, 196, 150), l, 0.1f);  // sheet
    room.kind(SURFACE_PLANKS);
    // The frame is 0.07 larger all round and set slightly nearer the wall, so the sheet stays in
    // front and the frame shows only as a border.
    room.box({45.6f, 2.7f, 52.94f}, {1.02f, 0.69f, 0.015f}, colour_from_bytes(80, 54, 34), l);  // frame
    room.kind(SURFACE_PLAIN);
    // The route lies at z 52.89, just in front of the sheet's face at 52.90; the room is on the
    // lower z side.
    const Vec3 route[4] = {{44.9f, 3, 52.89f}, {45.4f, 2.6f, 52.89f}, {46, 2.9f, 52.89f}, {46.3f, 2.3f, 52.89f}};
    for (int i = 0; i < 3; ++i) {
        room.tube(route[i], route[i + 1], 0.012f, 0.012f, colour_from_bytes(150, 40, 30), l);
    }
    // Point 1 is only a bend in the route and gets no marker.
    for (int i : {0, 2, 3}) {
        room.egg(route[i], {0.04f, 0.04f, 0.04f}, colour_from_bytes(180, 30, 30), l, 0.2f);
    }
    const float posters[3][2] = {{52.9f, 2.4f}, {53.8f, 2.48f}, {54.7f, 2.4f}};
    for (const auto& p : posters) {
        float x = p[0], y = p[1];
        room.box({x, y, 52.92f}, {0.32f, 0.42f, 0.01f}, colour_from_bytes(226, 210, 170), l, 0.1f);   // paper
        // The ball's centre lies near the paper, so only its front half or so stands out. Its
        // colour is 0.7 of the figure's on the inn sign.
        room.egg({x, y + 0.05f, 52.9f}, {0.13f, 0.13f, 0.13f}, {0.294f, 0.434f, 0.21f, 1.0f}, l);  // face
        room.box({x, y - 0.3f, 52.9f}, {0.22f, 0.04f, 0.005f}, colour_from_bytes(150, 40, 30), l);     // bar
    }
}

}  // namespace

std::array<FlamePoint, TAVERN_FLAME_COUNT> draw_tavern_interior(MeshBatch& batch, FloorLight light) {
    // Starts with an empty flame list; the light sampler is copied into the object's own member.
    TavernBuild room{batch, light};
    draw_walls(room);
    // Has to come before the gallery and the sign, which are lit with the value it returns.
    float centre_light = draw_ceiling(room);
    draw_gallery(room, centre_light);
    draw_inn_sign(room, centre_light);
    draw_bunting(room);
    draw_staircase(room);
    draw_fireplace(room);
    draw_floor_rugs(room);
    // The order of the calls from here sets the order of the returned flames: mantel, both
    // chandeliers, side walls, south wall. Anything that refers to a flame by index depends on it.
    draw_mantel_candles(room);
    draw_barrels(room);
    draw_chandelier(room, 44.5f, 46.5f);
    draw_chandelier(room, 54.0f, 46.5f);
    draw_side_sconces(room);
    draw_south_sconces(room);
    draw_map_and_posters(room);
    // The posters end on the plain surface already, but setting it here keeps that true whichever
    // piece is drawn last.
    batch.material = SURFACE_PLAIN;
    return room.flames;
}

// Builds a flat rug in layers: a slab, four border strips on it and three diamonds above. The half
// sizes hx and hz must exceed 0.09, or the strips' lengths turn negative. The batch is set to
// cloth and the former material is not restored.
void draw_rug(FloorLight light, MeshBatch& batch, float x, float z, float hx, float hz, Colour colour) {
    float l = light.at(x, z) + 0.5f;
    batch.material = SURFACE_CLOTH;
    const Vec3 thin{0, 0.002f, 0};
    // The slab's top is at 0.021, exactly where the strips begin (0.023 - 0.002); the diamonds lie
    // at 0.028, above the strips' tops at 0.025.
    add_box_plain(batch, {x, 0.012f, z}, {hx, 0, 0}, {0, 0.009f, 0}, {0, 0, hz}, colour, l, 0.0f);
    // The strips run 0.09 inside the edges. Those along z go on to 0.06 from the edge, past the
    // outer side of the crossing strips at 0.065, so the corners are filled.
    Vec3 along_z_strip{0, 0, hz - 0.06f}, along_x_strip{hx - 0.09f, 0, 0};
    add_box_plain(batch, {x - (hx - 0.09f), 0.023f, z}, {0.025f, 0, 0}, thin, along_z_strip, RUG_BORDER, l, 0.0f);
    add_box_plain(batch, {x, 0.023f, z - (hz - 0.09f)}, along_x_strip, thin, {0, 0, 0.025f}, RUG_BORDER, l, 0.0f);
    add_box_plain(batch, {x + hx - 0.09f, 0.023f, z}, {0.025f, 0, 0}, thin, along_z_strip, RUG_BORDER, l, 0.0f);
    add_box_plain(batch, {x, 0.023f, z + hz - 0.09f}, along_x_strip, thin, {0, 0, 0.025f}, RUG_BORDER, l, 0.0f);
    const float lights[4] = {l, l, l, l};
    // Each diamond reaches 0.16 of hz along z from its centre. With hz 0.85 the outer centres are
    // 0.4675 from the middle and the diamonds 0.272 long, so gaps remain between them.
    for (float zc : {z - 0.55f * hz, z, z + 0.55f * hz}) {
        add_quad(batch, {x + 0.55f * hx, 0.028f, zc}, {x, 0.028f, zc - 0.16f * hz}, {x - 0.55f * hx, 0.028f, zc},
                 {x, 0.028f, zc + 0.16f * hz}, RUG_MEDALLION, lights, 0.0f, {0, 1, 0}, SURFACE_CLOTH);
    }
}
