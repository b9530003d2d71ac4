// Where each creature's parts sit relative to one another: a head on its
// neck and body, eyes in the face, a helmet on the head, a bell on the back,
// horn tips above a skull.
// Parts are found by their colour (the n-th ellipsoid or lathe of a colour
// when several parts share it) and by the glow of their eyes; their centres
// are compared, so the idle bob, the walk bob and the hover cancel out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/models/creature_test_support.h"

namespace {

// Vertices of one lathe ring at detail 10.
constexpr size_t RING = 11;

// A part: the vertices of colour `rgb` from the `first`-th on (`count` of
// them, 0 for all), or the eyes: every glow vertex of the eye colour.
struct Pick {
    float r, g, b;
    size_t first = 0, count = 0;
    bool eyes = false;
};
Pick part(float r, float g, float b, size_t first = 0, size_t count = 0) { return {r, g, b, first, count, false}; }
Pick eyes(float r, float g, float b) { return {r, g, b, 0, 0, true}; }

// The centre of a part's bounding box; `found` is false when it has no vertex.
Vec3 centre_of(const BatchPair& batches, const Pick& p, bool& found) {
    std::vector<Vertex> picked;
    for (const Vertex& v : all_vertices(p.eyes ? batches.glow : batches.opaque))
        if (v.r == colour_byte(p.r) && v.g == colour_byte(p.g) && v.b == colour_byte(p.b)) picked.push_back(v);
    const size_t count = p.count == 0 ? picked.size() - std::min(picked.size(), p.first) : p.count;
    found = count > 0 && p.first + count <= picked.size();
    return found ? box_centre(picked, p.first, count) : Vec3{};
}

// B's centre minus A's, in model units along (side, up, forward).
struct Relation {
    uint8_t kind;
    float scale;  // the kind's frame scale for a normal creature
    const char* what;
    Pick a, b;
    Vec3 offset;
};

// The offsets come from the anchors of each kind's parts: an ellipsoid's
// centre is its anchor, an upright lathe's box centre its base raised by
// half its profile's height, and the eyes' centre the eye anchor (a skull's
// eyes sit 0.029 up and 0.147 forward of its head point). Working the Hollow
// by hand: torso (0, 1.26, 0.02), helmet base (0, 1.76, 0.06) raised by
// 0.175 / 2, so the helmet stands (0, 0.5875, 0.04) from the torso.
const Pick SPIDER_THORAX = part(0.502f, 0.455f, 0.392f, 8 * 16, ELLIPSOID);

const Relation RELATIONS[] = {
    {CREATURE_HOLLOW, 0.6f, "torso on the pelvis", part(0.243f, 0.220f, 0.243f), part(0.247f, 0.196f, 0.220f),
     {0, 0.32f, 0.02f}},
    {CREATURE_HOLLOW, 0.6f, "helmet over the torso", part(0.247f, 0.196f, 0.220f), part(0.361f, 0.369f, 0.408f),
     {0, 0.5875f, 0.04f}},
    {CREATURE_HOLLOW, 0.6f, "head on the neck (skin after two arms)",
     part(0.471f, 0.510f, 0.408f, 0, 16 + 2 * ELLIPSOID), part(0.573f, 0.620f, 0.502f, 2 * (32 + 3 * ELLIPSOID), ELLIPSOID),
     {0, 0.175f, 0.025f}},
    {CREATURE_HOLLOW, 0.6f, "eyes below the helmet's crown", part(0.361f, 0.369f, 0.408f),
     eyes(1.0f, 0.196f, 0.157f), {0, -0.1025f, 0.125f}},

    {CREATURE_CRAWLER, 1.0f, "head before the thorax", part(0.227f, 0.173f, 0.251f), part(0.275f, 0.212f, 0.298f),
     {0, -0.01f, 0.16f}},
    {CREATURE_CRAWLER, 1.0f, "eyes on the head", part(0.275f, 0.212f, 0.298f), eyes(1.0f, 0.839f, 0.235f),
     {0, 0.04f, 0.065f}},
    {CREATURE_CRAWLER, 1.0f, "hump behind the thorax", part(0.471f, 0.157f, 0.235f), part(0.227f, 0.173f, 0.251f),
     {0, -0.12f, 0.27f}},

    {CREATURE_SKELETAL_ARCHER, 0.6f, "hood over the mantle", part(0.204f, 0.329f, 0.220f),
     part(0.173f, 0.282f, 0.188f), {0, 0.30f, -0.04f}},
    {CREATURE_SKELETAL_ARCHER, 0.6f, "skull's eyes in the hood", part(0.173f, 0.282f, 0.188f),
     eyes(0.459f, 1.0f, 0.376f), {0, -0.011f, 0.205f}},

    {CREATURE_WRAITH, 1.0f, "face in the hood", part(0.063f, 0.180f, 0.196f), part(0.008f, 0.024f, 0.031f),
     {0, -0.02f, 0.09f}},
    {CREATURE_WRAITH, 1.0f, "eyes in the face", part(0.008f, 0.024f, 0.031f), eyes(0.784f, 1.0f, 0.980f),
     {0, 0.02f, 0.09f}},

    {CREATURE_BRUTE, 1.0f, "head over the chest (belly colour, after the belly)", part(0.471f, 0.549f, 0.400f),
     part(0.482f, 0.494f, 0.380f, ELLIPSOID, ELLIPSOID), {0, 0.24f, 0.14f}},
    {CREATURE_BRUTE, 1.0f, "jaw under the head", part(0.482f, 0.494f, 0.380f, ELLIPSOID, ELLIPSOID),
     part(0.392f, 0.463f, 0.337f), {0, -0.10f, 0.08f}},
    {CREATURE_BRUTE, 1.0f, "ears beside the head", part(0.482f, 0.494f, 0.380f, ELLIPSOID, ELLIPSOID),
     part(0.408f, 0.478f, 0.353f), {0, 0.04f, -0.04f}},
    {CREATURE_BRUTE, 1.0f, "eyes under the brow", part(0.361f, 0.424f, 0.314f), eyes(1.0f, 0.588f, 0.157f),
     {0, -0.04f, 0.04f}},

    {CREATURE_CULTIST, 0.6f, "hood over the mantle", part(0.220f, 0.078f, 0.282f), part(0.196f, 0.071f, 0.259f),
     {0, 0.20f, 0.0f}},
    {CREATURE_CULTIST, 0.6f, "face in the hood", part(0.196f, 0.071f, 0.259f), part(0.886f, 0.839f, 0.722f),
     {0, -0.04f, 0.12f}},
    {CREATURE_CULTIST, 0.6f, "circlet on the brow", part(0.886f, 0.839f, 0.722f), part(0.824f, 0.667f, 0.275f),
     {0, 0.10f, 0.025f}},
    {CREATURE_CULTIST, 0.6f, "eyes in the face", part(0.886f, 0.839f, 0.722f), eyes(0.941f, 0.353f, 1.0f),
     {0, 0.03f, 0.05f}},
    {CREATURE_CULTIST, 0.6f, "mantle over the belt", part(0.627f, 0.510f, 0.275f), part(0.220f, 0.078f, 0.282f),
     {0, 0.55f, -0.02f}},

    {CREATURE_BELL_WARDEN, 1.0f, "bell on the back", part(0.220f, 0.237f, 0.305f), part(0.839f, 0.643f, 0.243f),
     {0, 0.31f, -0.565f}},
    {CREATURE_BELL_WARDEN, 1.0f, "eyes high over the skirt", part(0.220f, 0.237f, 0.305f),
     eyes(1.0f, 0.471f, 0.157f), {0, 1.23f, 0.23f}},
    {CREATURE_BELL_WARDEN, 1.0f, "skirt bands stacked", part(0.220f, 0.237f, 0.305f), part(0.272f, 0.293f, 0.377f),
     {0, 0.20f, 0.0f}},

    {CREATURE_HOLLOW_KING, 1.0f, "skull's eyes over the vertebrae", part(0.667f, 0.576f, 0.490f),
     eyes(1.0f, 0.157f, 0.216f), {0, 0.226f, 0.186f}},
    {CREATURE_HOLLOW_KING, 1.0f, "vertebrae above the collar", part(0.227f, 0.176f, 0.267f),
     part(0.667f, 0.576f, 0.490f), {0, 0.083f, 0.196f}},

    {CREATURE_GNOME_WITCH, 0.78f, "eyes over the mouth", part(0.471f, 0.431f, 0.392f), eyes(0.588f, 1.0f, 0.431f),
     {0, 0.15f, 0.03f}},
    {CREATURE_GNOME_WITCH, 0.78f, "hat brim over the eyes", eyes(0.588f, 1.0f, 0.431f),
     part(0.133f, 0.102f, 0.173f, 0, 4 * RING), {0, 0.095f, -0.15f}},
    {CREATURE_GNOME_WITCH, 0.78f, "hat cone on the brim", part(0.133f, 0.102f, 0.173f, 0, 4 * RING),
     part(0.133f, 0.102f, 0.173f, 4 * RING, 4 * RING), {0, 0.255f, -0.01f}},

    {CREATURE_BONE_SPIDER, 1.15f, "body behind the thorax (dark bone after eight rib tubes)", SPIDER_THORAX,
     part(0.800f, 0.753f, 0.659f, 0, ELLIPSOID), {0, 0.04f, -0.22f}},
    {CREATURE_BONE_SPIDER, 1.15f, "head before the thorax (bone after the body)", SPIDER_THORAX,
     part(0.800f, 0.753f, 0.659f, ELLIPSOID, ELLIPSOID), {0, 0.0f, 0.15f}},
    {CREATURE_BONE_SPIDER, 1.15f, "eye sockets before the thorax", SPIDER_THORAX, part(0.055f, 0.039f, 0.063f),
     {0, 0.02f, 0.23f}},
    {CREATURE_BONE_SPIDER, 1.15f, "eyes in the sockets", part(0.055f, 0.039f, 0.063f), eyes(1.0f, 0.235f, 0.157f),
     {0, 0.01f, 0.02f}},

    {CREATURE_SPIRIT_WOLF, 1.05f, "chest before the body", part(0.235f, 0.588f, 0.667f, 0, ELLIPSOID),
     part(0.588f, 0.882f, 0.902f, 0, ELLIPSOID), {0, 0.04f, 0.30f}},
    {CREATURE_SPIRIT_WOLF, 1.05f, "head over the chest", part(0.588f, 0.882f, 0.902f, 0, ELLIPSOID),
     part(0.235f, 0.588f, 0.667f, ELLIPSOID, ELLIPSOID), {0, 0.14f, 0.24f}},
    {CREATURE_SPIRIT_WOLF, 1.05f, "muzzle before the head", part(0.235f, 0.588f, 0.667f, ELLIPSOID, ELLIPSOID),
     part(0.588f, 0.882f, 0.902f, ELLIPSOID, ELLIPSOID), {0, -0.04f, 0.18f}},
    {CREATURE_SPIRIT_WOLF, 1.05f, "eyes on the head", part(0.235f, 0.588f, 0.667f, ELLIPSOID, ELLIPSOID),
     eyes(0.784f, 1.0f, 0.980f), {0, 0.04f, 0.12f}},

    {CREATURE_SKELETON_KNIGHT, 0.74f, "torso on the pelvis", part(0.337f, 0.345f, 0.384f, 0, ELLIPSOID),
     part(0.337f, 0.345f, 0.384f, ELLIPSOID, ELLIPSOID), {0, 0.32f, 0.0f}},
    {CREATURE_SKELETON_KNIGHT, 0.74f, "helm over the torso", part(0.337f, 0.345f, 0.384f, ELLIPSOID, ELLIPSOID),
     part(0.384f, 0.392f, 0.431f), {0, 0.505f, -0.01f}},
    {CREATURE_SKELETON_KNIGHT, 0.74f, "skull's eyes under the helm", part(0.384f, 0.392f, 0.431f),
     eyes(1.0f, 0.314f, 0.196f), {0, -0.076f, 0.187f}},
};

}  // namespace

TEST(CreatureLayout, PartsSitWhereTheirAnchorsPutThemForEveryKind) {
    bool kind_seen[CREATURE_KIND_COUNT] = {};
    for (const Relation& rel : RELATIONS) {
        SCOPED_TRACE(testing::Message() << "kind " << int(rel.kind) << ": " << rel.what);
        kind_seen[rel.kind] = true;
        BatchPair b;
        const Vec3 origin{3.0f, 0.5f, -2.0f};
        draw_at(b, standing_creature(rel.kind), origin, 3.0f);
        bool found_a = false, found_b = false;
        const Vec3 a = centre_of(b, rel.a, found_a), c = centre_of(b, rel.b, found_b);
        ASSERT_TRUE(found_a && found_b);
        // Facing +z: forward (0, 0, 1), side (-1, 0, 0).
        const Vec3 want = Vec3{-rel.offset.x, rel.offset.y, rel.offset.z} * rel.scale;
        const Vec3 got = c - a;
        EXPECT_NEAR(got.x, want.x, 0.004f);
        EXPECT_NEAR(got.y, want.y, 0.004f);
        EXPECT_NEAR(got.z, want.z, 0.004f);
    }
    for (int k = 0; k < CREATURE_KIND_COUNT; ++k) EXPECT_TRUE(kind_seen[k]) << "kind " << k << " has no relation";
}

TEST(CreatureLayout, HornTipsRiseAboveTheEyesOfTheHornedBosses) {
    // The highest point of the horns is their tips' end (a thin end ring
    // adds at most a few thousandths): the Hollow King's at 2.70, 0.881 over
    // its skull's eyes (1.79 + 0.029); the Bell Warden's at 3.05, 0.55 over
    // its eyes (2.50), its 0.012 end ring leaning out by up to 0.007.
    const struct {
        uint8_t kind;
        Pick horns, eyes;
        float rise, slack;
    } cases[] = {
        {CREATURE_HOLLOW_KING, part(0.208f, 0.165f, 0.255f), eyes(1.0f, 0.157f, 0.216f), 0.881f, 0.0015f},
        {CREATURE_BELL_WARDEN, part(0.886f, 0.847f, 0.729f), eyes(1.0f, 0.471f, 0.157f), 0.55f, 0.0075f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        BatchPair b;
        draw_at(b, standing_creature(c.kind), {1.0f, 0.0f, 1.0f}, 3.0f);
        bool found = false;
        const Vec3 eye = centre_of(b, c.eyes, found);
        ASSERT_TRUE(found);
        float top = -1e30f;
        for (const Vertex& v : all_vertices(b.opaque))
            if (v.r == colour_byte(c.horns.r) && v.g == colour_byte(c.horns.g) && v.b == colour_byte(c.horns.b))
                top = std::fmax(top, v.y);
        EXPECT_GE(top - eye.y, c.rise - 0.0005f);
        EXPECT_LE(top - eye.y, c.rise + c.slack);
    }
}
