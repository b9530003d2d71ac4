// The gnomes' mushroom houses, the named village folk and the wandering
// gnomes and goblins with their palettes and the goblins' effects.
#include <array>
#include <cmath>

#include "models/village_models.h"
#include "models/village_parts.h"
#include "game/scalar.h"
#include "game/village_state.h"

namespace {


// Chooses the looks of houses, named folk and wandering villagers and draws them. House looks come
// from hashing an index and walker looks from the bits of an id, so they stay the same each frame
// with nothing stored; named folk come from a fixed table. For a walker, walker_figure first
// settles the body, its lift and its walk phase, then draw_walker places it and adds the sprites
// of its effect. An effect may therefore live in either function, and the glowing one has a part
// in both.
constexpr std::array<Colour, 4> CAP_COLOURS{{
    {0.698f, 0.157f, 0.173f, 1.0f},  // red
    {0.784f, 0.471f, 0.157f, 1.0f},  // orange
    {0.471f, 0.275f, 0.588f, 1.0f},  // purple
    {0.235f, 0.431f, 0.627f, 1.0f},  // blue
}};

// Folk variants 6 to 14; index variant − 6.
constexpr std::array<VillagerLook, 9> HOUSE_FOLK{{
    {{0.588f, 0.235f, 0.471f, 1.0f}, {0.941f, 0.706f, 0.157f, 1.0f}, GNOME_SKIN, 0.95f, STYLE_BARD, 0},   // Thistle the bard
    {{0.431f, 0.329f, 0.212f, 1.0f}, {0.235f, 0.275f, 0.353f, 1.0f}, GNOME_SKIN, 1.0f, STYLE_TINKERER, 0},  // Cogsworth the tinkerer
    {{0.157f, 0.353f, 0.235f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, GNOME_SKIN, 1.12f, STYLE_CAPTAIN, 0},      // Captain Thornwick
    {{0.235f, 0.353f, 0.471f, 1.0f}, {0.784f, 0.627f, 0.235f, 1.0f}, GNOME_SKIN, 0.95f, STYLE_FISHER, 0}, // Fennick the fisher
    {{0.431f, 0.510f, 0.235f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, GNOME_SKIN, 0.95f, STYLE_FARMER, 0},       // Mossy the farmer
    {{0.431f, 0.275f, 0.196f, 1.0f}, {0.588f, 0.157f, 0.118f, 1.0f}, GOBLIN_SKIN, 1.7f, STYLE_INNKEEPER, 1},  // Grizzlegut
    {{0.314f, 0.235f, 0.353f, 1.0f}, {0.235f, 0.353f, 0.196f, 1.0f}, GOBLIN_SKIN, 1.05f, STYLE_DRINKER, 1},   // Snagtooth
    {{0.471f, 0.353f, 0.157f, 1.0f}, {0.667f, 0.235f, 0.157f, 1.0f}, GOBLIN_SKIN, 0.95f, STYLE_DRINKER, 1},   // Wart
    {{0.275f, 0.275f, 0.235f, 1.0f}, {0.353f, 0.314f, 0.275f, 1.0f}, GOBLIN_SKIN, 1.15f, STYLE_DRINKER, 1},   // Old Noggin
}};
// Must match the variant of the first row in HOUSE_FOLK, as folk_look subtracts it to find the
// row.
constexpr uint8_t FIRST_FOLK_VARIANT = 6;

// The lengths of the coat and hat tables are repeated as the divisors 7 and 6 in walker_figure. A
// shorter table would be read past its end, and entries added to a longer one would not be chosen
// until the divisor changes.
constexpr std::array<Colour, 7> GNOME_COATS{{
    {0.275f, 0.431f, 0.235f, 1.0f}, {0.588f, 0.353f, 0.196f, 1.0f}, {0.353f, 0.275f, 0.549f, 1.0f},
    {0.235f, 0.392f, 0.588f, 1.0f}, {0.627f, 0.471f, 0.235f, 1.0f}, {0.588f, 0.235f, 0.235f, 1.0f},
    {0.314f, 0.510f, 0.510f, 1.0f},
}};
constexpr std::array<Colour, 7> GNOME_HATS{{
    {0.839f, 0.157f, 0.235f, 1.0f}, {0.157f, 0.471f, 0.784f, 1.0f}, {0.902f, 0.706f, 0.157f, 1.0f},
    {0.471f, 0.235f, 0.627f, 1.0f}, {0.235f, 0.588f, 0.275f, 1.0f}, {0.941f, 0.471f, 0.157f, 1.0f},
    {0.863f, 0.863f, 0.902f, 1.0f},
}};
constexpr std::array<Colour, 6> GOBLIN_COATS{{
    {0.431f, 0.275f, 0.196f, 1.0f}, {0.314f, 0.235f, 0.353f, 1.0f}, {0.471f, 0.353f, 0.157f, 1.0f},
    {0.275f, 0.275f, 0.235f, 1.0f}, {0.588f, 0.196f, 0.157f, 1.0f}, {0.235f, 0.314f, 0.431f, 1.0f},
}};
constexpr std::array<Colour, 6> GOBLIN_HATS{{
    {0.588f, 0.157f, 0.118f, 1.0f}, {0.235f, 0.353f, 0.196f, 1.0f}, {0.667f, 0.235f, 0.157f, 1.0f},
    {0.353f, 0.314f, 0.275f, 1.0f}, {0.157f, 0.157f, 0.196f, 1.0f}, {0.784f, 0.627f, 0.157f, 1.0f},
}};
constexpr std::array<Colour, 4> GOBLIN_SKINS{{
    {0.42f, 0.62f, 0.30f, 1.0f}, {0.376f, 0.549f, 0.275f, 1.0f}, {0.471f, 0.588f, 0.235f, 1.0f},
    {0.314f, 0.471f, 0.353f, 1.0f},
}};
constexpr Colour GLOWING_SKIN{0.667f, 1.0f, 0.549f, 1.0f};

// The goblins' effects.
enum GoblinEffect : uint8_t {
    // An effect is a single value, so a goblin shows one at a time. Values not listed, such as 0
    // and 4, fall to the default branches and change nothing.
    EFFECT_GIANT = 1,
    EFFECT_TINY = 2,
    EFFECT_FLOATING = 3,
    EFFECT_GLOWING = 5,
    EFFECT_TORCH = 6,
    EFFECT_DUST = 7,
    EFFECT_BOUNCING = 8,
    EFFECT_RAINBOW = 9,
};

}  // namespace

MushroomLook mushroom_look(uint32_t index) {
    const uint32_t u = index * 0x165667B1u;
    const uint32_t a = mix_hash(u ^ 0xFBE6B0F4u);
    const uint32_t b = mix_hash(u ^ 0x30952446u);
    MushroomLook look;
    // The remainder is at most 99, so stems are 1.5 to 2.094 high.
    look.stem_height = 1.5f + 0.6f * float(b % 100u) / 100.0f;
    // The mask gives 0 to 3, exactly the indexes of CAP_COLOURS; the two must change together.
    look.cap = a & 3u;
    return look;
}

void draw_mushroom_house(const VillageObjectCall& c) {
    MeshBatch& b = c.opaque;
    const ObjectFrame& fr = c.frame;
    const PartAxes f = object_axes(fr);
    const Vec3 P = fr.position;
    const float light = fr.light;
    const MushroomLook look = mushroom_look(c.index);
    const float h = look.stem_height;

    set_material(b, SURFACE_PLAIN);
    add_cylinder(b, P, P + Vec3{0.0f, h, 0.0f}, 1.0f, 0.85f, rgb(0.886f, 0.839f, 0.729f), light, 0.0f);
    // The cap is centred 0.25 above the stem and reaches 0.6 below the stem's top, so it hides the
    // joint.
    add_ellipsoid(b, P + Vec3{0.0f, h + 0.25f, 0.0f}, {1.6f, 0.0f, 0.0f}, {0.0f, 0.85f, 0.0f}, {0.0f, 0.0f, 1.6f},
                  CAP_COLOURS[look.cap], light, 0.05f);
    for (uint32_t j = 0; j < 9; ++j) {
        // r is the spot's height as a fraction of the cap's half-height and takes five values from
        // 0.35 to 0.71, which keeps the spots on the upper half and the square root below real.
        const float r = 0.35f + 0.09f * float((7u * j) % 5u);
        // Steps of 2.4 radians scatter the spots around the cap without lining them up, and the
        // house index turns the whole pattern so that houses differ.
        const float angle = 2.4f * float(j) + float(c.index);
        // The cap's horizontal radius at that height, which puts the spot's centre on its surface.
        // For j = 2, r is 0.71, so the spot lies 1.13 out and 0.60 above the cap's centre.
        const float out = 1.6f * std::sqrt(1.0f - r * r);
        add_sphere(b, P + Vec3{out * std::cos(angle), h + 0.25f + 0.85f * r, out * std::sin(angle)}, 0.13f,
                   rgb(0.961f, 0.941f, 0.902f), light, 0.05f);
    }
    set_material(b, SURFACE_PLANKS);
    add_frame_box(b, f, f.at(0.0f, 0.55f, 0.98f), 0.3f, 0.55f, 0.04f, rgb(0.431f, 0.275f, 0.157f), light, 0.0f);
    add_cylinder(b, f.at(-0.45f, 0.0f, 1.2f), f.at(-0.45f, 0.6f, 1.2f), 0.03f, 0.03f, rgb(0.518f, 0.361f, 0.227f),
                 light, 0.0f);
    set_material(b, SURFACE_PLAIN);
    const Vec3 window = f.at(0.6f, 1.1f, 0.78f);
    // Full light is passed instead of the house's own, so the window stays bright when the
    // surroundings are dark.
    add_frame_ellipsoid(b, f, window, 0.17f, 0.17f, 0.03f, rgb(1.0f, 0.839f, 0.510f), 1.0f, 0.9f);
    add_billboard(c.glow, window + fr.forward * 0.1f, 0.6f, rgb(1.0f, 0.745f, 0.353f, 0.22f), fr.camera_right,
                  fr.camera_up, false);
    const Vec3 lantern = f.at(-0.45f, 0.68f, 1.2f);
    // A small opaque core and a wide faint halo at one point make up the lantern, just above the
    // top of its post.
    add_billboard(c.glow, lantern, 0.07f, rgb(1.0f, 0.824f, 0.471f, 1.0f), fr.camera_right, fr.camera_up, false);
    add_billboard(c.glow, lantern, 0.45f, rgb(1.0f, 0.824f, 0.471f, 0.25f), fr.camera_right, fr.camera_up, false);
    const Colour pink = rgb(0.941f, 0.314f, 0.471f), yellow = rgb(0.980f, 0.863f, 0.314f),
                 violet = rgb(0.588f, 0.431f, 0.941f);
    const Colour flowers[5] = {pink, yellow, violet, pink, yellow};
    for (int k = 0; k < 5; ++k)
        add_sphere(b, f.at(0.5f + 0.12f * float(k), 0.08f, k % 2 == 0 ? 1.15f : 1.2f), 0.05f, flowers[k], light, 0.1f);
}

VillagerLook folk_look(uint8_t variant) {
    // A variant below 6 would wrap round in the subtraction, so it is sent to the last row; the
    // next line does the same for those above 14. Variant 6 gives row 0, while 3 and 15 both give
    // row 8.
    const size_t row = variant >= FIRST_FOLK_VARIANT ? size_t(variant - FIRST_FOLK_VARIANT) : HOUSE_FOLK.size() - 1;
    return HOUSE_FOLK[row < HOUSE_FOLK.size() ? row : HOUSE_FOLK.size() - 1];
}

void draw_village_folk(const VillageObjectCall& c) {
    // The figure is turned by viewer_angle, not by the frame's facing axes.
    const ObjectFrame& fr = c.frame;
    draw_model_figure(c.opaque, c.glow, fr.position, c.viewer_angle, fr.light, folk_look(c.variant), c.time,
                      float(c.index), fr.camera_right, fr.camera_up, c.far);
}

WalkerFigure walker_figure(const Villager& w, uint32_t index, float t) {
    WalkerFigure fig;
    const uint32_t s = w.id;
    const bool paused = w.wait > 0.0f;
    const float i = float(index);
    if (!w.goblin && !w.guard) {
        // Separate parts of the id choose separate features. For id 0x1234 the coat is 5, the hat
        // 4, the scale 0.82 + 0.14 = 0.96 and m is 1, the postmaster. Values of m from 3 to 8 give
        // the plain style.
        const uint32_t m = (s >> 12) % 9u;
        const uint8_t style = m == 0 ? STYLE_FARMER : m == 1 ? STYLE_POSTMASTER : m == 2 ? STYLE_DRINKER : STYLE_PLAIN;
        fig.look = {GNOME_COATS[s % 7u], GNOME_HATS[(s >> 4) % 7u], GNOME_SKIN,
                    0.82f + 0.07f * float((s >> 8) & 3u), style, 0};
    } else if (!w.goblin) {
        fig.look = {rgb(0.376f, 0.290f, 0.196f), rgb(0.180f, 0.431f, 0.196f), GNOME_SKIN, 1.05f, STYLE_ARCHER, 0};
    } else {
        // Two of the three remainders always carry a tankard; a goblin with remainder 0 has one
        // only while it waits.
        const bool tankard = (s >> 20) % 3u != 0 || paused;
        fig.look = {GOBLIN_COATS[s % 6u], GOBLIN_HATS[(s >> 4) % 6u], GOBLIN_SKINS[(s >> 16) & 3u],
                    0.8f + 0.08f * float((s >> 8) & 3u), uint8_t(tankard ? STYLE_DRINKER : STYLE_PLAIN), 1};
        // Runs after the look is filled in, because these cases scale or replace parts of it.
        // Torch and dust leave the body alone and are handled in draw_walker.
        switch (w.effect) {
        case EFFECT_GIANT: fig.look.scale *= 1.9f; break;
        case EFFECT_TINY: fig.look.scale *= 0.45f; break;
        // The height swings between 0.8 and 1.4. Adding the index to the time keeps floating
        // goblins out of step with one another.
        case EFFECT_FLOATING: fig.lift = 1.1f + 0.3f * std::sin(2.0f * (t + i)); break;
        case EFFECT_GLOWING:
            fig.look.skin = GLOWING_SKIN;
            fig.glowing = true;
            break;
        // The absolute value turns the sine into hops that touch the ground about every half
        // second and do not go below it.
        case EFFECT_BOUNCING: fig.lift = 0.8f * std::abs(std::sin(6.0f * (t + i))); break;
        case EFFECT_RAINBOW: {
            const float a = 3.0f * (t + i);
            // The coat's channels are about a third of a turn apart, so the hue cycles. The skin's
            // ranges are narrower and keep it from reaching black or full white.
            fig.look.coat = rgb(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::sin(a + 2.1f),
                                0.5f + 0.5f * std::sin(a + 4.2f));
            fig.look.skin = rgb(0.5f + 0.4f * std::sin(a + 1.0f), 0.6f + 0.3f * std::sin(a + 3.1f),
                                0.5f + 0.4f * std::sin(a + 5.2f));
            break;
        }
        default: break;
        }
    }
    // Guards and waiting villagers hold phase 0, which the goblin factor below leaves at 0.
    fig.walk_phase = paused || w.guard ? 0.0f : w.walk_phase;
    if (w.goblin) fig.walk_phase *= 1.3f;
    return fig;
}

void draw_walker(MeshBatch& opaque, MeshBatch& glow, const Villager& w, uint32_t index, float ground, float light,
                 float t, Vec3 right, Vec3 up, bool far) {
    // The drawing call below takes the near or the far drawer with one argument list, so both must
    // keep the same signature.
    const WalkerFigure fig = walker_figure(w, index, t);
    const float scale = fig.look.scale;
    (far ? draw_villager_far : draw_villager)(opaque, glow, {w.x, ground + fig.lift, w.z}, w.yaw,
                                              fig.glowing ? 1.0f : light, fig.look, t, float(index), fig.walk_phase,
                                              right, up);
    // Matches walker_figure, which also applies effects to goblins alone.
    if (!w.goblin) return;
    // A unit vector on the ground; yaw 0 faces +x and a quarter turn faces +z.
    const Vec3 facing{std::cos(w.yaw), 0.0f, std::sin(w.yaw)};
    switch (w.effect) {
    case EFFECT_GLOWING:
        add_billboard(glow, {w.x, ground + 0.45f * scale, w.z}, 1.4f, rgb(0.471f, 1.0f, 0.392f, 0.22f), right, up,
                      false);
        break;
    case EFFECT_TORCH: {
        // The hand is placed from the ground without fig.lift, which is enough because a torch
        // bearer has no lifting effect.
        const Vec3 hand = Vec3{w.x, ground, w.z} + facing * (0.25f * scale) + Vec3{0.0f, 0.6f * scale, 0.0f};
        const float size = 0.1f * scale;
        add_fire_sprites(glow, hand + Vec3{0.0f, 0.6f * size, 0.0f}, hand + Vec3{0.0f, 0.5f * size, 0.0f},
                         hand + Vec3{0.0f, 0.3f * size, 0.0f}, size, fire_flicker(t, float(index)), right, up);
        break;
    }
    case EFFECT_DUST:
        // Three puffs trail 0.35, 0.7 and 1.05 behind the goblin, with alpha falling from 0.25 to
        // 0.125 and 0.083.
        for (int k = 1; k <= 3; ++k)
            add_billboard(glow, Vec3{w.x, ground + 0.35f * scale, w.z} - facing * (float(k) * 0.35f), 0.18f,
                          rgb(1.0f, 1.0f, 0.784f, 0.25f / float(k)), right, up, false);
        break;
    default: break;
    }
}
