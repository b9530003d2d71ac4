/*
 * Turns a seed and a variant number into tree geometry in the caller's batch, at four levels of
 * detail. Each entry point fills one Tree record, and the helpers place their pieces along its
 * centreline, so trunk, branches and foliage share one lean. Heights are in units of scale until
 * centreline converts them, whereas the radii handed to the foliage helpers are already scaled.
 * The batch's material and detail stay set from one call to the next, so they are set ahead of the
 * pieces that need them and put back at the end.
 */
#include "mesh/scenery_prop.h"

#include <cmath>

#include "mesh/primitives.h"

namespace {

const Colour SNOW_ON_SHEETS = colour_from_bytes(207, 222, 237);
const Colour SNOW_ON_SKIRTS = colour_from_bytes(215, 227, 245);
const Colour EMBER = colour_from_bytes(239, 91, 28);
const Colour FUNGUS = colour_from_bytes(106, 227, 158);

// The values shared by all parts of one tree.
struct Tree {
    Vec3 base;
    float scale;
    uint32_t seed;
    float angle;    // radians, from the low ten bits of the seed
    Vec3 lean;      // horizontal offset of the top, in units of scale
    float height;   // trunk height, in units of scale
    Colour bark;
    float light;
    bool full;
    bool far = false;  // the far stand-in: one trunk tube, fewer skirt points, no fungi

    // The leaning trunk's centre at height y (units of scale).
    Vec3 centreline(float y) const {
        // The offset grows with the square of the height, so the trunk leaves the ground upright
        // and bends towards the top: half way up it has a quarter of the lean. Heights above the
        // trunk carry the curve on, as for a conifer's top apex at 3.60 on a trunk of 3.5.
        float t = y / height;
        return base + Vec3{lean.x * (t * t), y, lean.z * (t * t)} * scale;
    }

    // The end points are world positions, but the radii are in units of scale and are multiplied
    // here; scaling the points too would apply scale twice.
    void tube(MeshBatch& batch, Vec3 a, Vec3 b, float r0, float r1, Colour colour) const {
        add_cylinder(batch, a, b, r0 * scale, r1 * scale, colour, light, 0.0f);
    }
};

// Has to stay above zero for each variant, because centreline divides by this height.
float trunk_height(uint64_t variant) {
    switch (variant) {
        case PROP_BARE_TREE: return 2.7f;
        case PROP_EMBER_SNAG: return 2.1f;
        default: return 3.5f;
    }
}

Vec3 flat(float angle) { return {std::cos(angle), 0.0f, std::sin(angle)}; }

// Branches of a bare tree or snag. Every tier draws them all: against the sky
// a tree far off shows its outline whatever the fog, so the far and distant
// trees keep it.
int branch_count(uint64_t variant) { return variant == PROP_BARE_TREE ? 4 : 3; }

// Branch i of a tree: where it leaves the trunk, its knee and its tip, with
// its heading and reach.
struct BranchPoints {
    Vec3 start, knee, tip;
    float phi, reach;
};

BranchPoints branch_points(const Tree& tree, int i) {
    BranchPoints b;
    // Branches leave the trunk at 0.39, 0.52, 0.65 and 0.78 of its height. An index of 5 would
    // give 1.04, above the top, so the counts cannot grow much without changing the step.
    float y = (0.39f + 0.13f * static_cast<float>(i)) * tree.height;
    b.start = tree.centreline(y);
    // 2.4 radians is about 137.5 degrees, so successive branches point to well separated sides of
    // the trunk.
    b.phi = tree.angle + 2.4f * static_cast<float>(i);
    // Reach is already in world units, from 0.67 down to 0.40 of scale, so the knee and tip
    // offsets need no further scaling.
    b.reach = (0.67f - 0.09f * static_cast<float>(i)) * tree.scale;
    b.knee = b.start + Vec3{std::cos(b.phi), 0.34f, std::sin(b.phi)} * b.reach;
    b.tip = b.knee + Vec3{0.53f * std::cos(b.phi + 0.28f), 0.58f, 0.53f * std::sin(b.phi + 0.28f)} * b.reach;
    return b;
}

void draw_branches(MeshBatch& batch, const Tree& tree, int count) {
    Colour tip_colour = scale_colour(tree.bark, 1.12f);
    for (int i = 0; i < count; ++i) {
        const BranchPoints b = branch_points(tree, i);
        const Vec3 start = b.start, knee = b.knee, tip = b.tip;
        const float phi = b.phi, reach = b.reach;
        tree.tube(batch, start, knee, 0.052f, 0.027f, tree.bark);
        tree.tube(batch, knee, tip, 0.027f, 0.006f, tip_colour);
        if (tree.full) {
            // The twig turns 0.9 radians one way from the branch's heading while the outer part
            // turns 0.28 the other way, so the knee becomes a fork.
            Vec3 twig = knee + Vec3{0.65f * std::cos(phi - 0.9f), 0.54f, 0.65f * std::sin(phi - 0.9f)} * reach;
            tree.tube(batch, knee, twig, 0.02f, 0.004f, tree.bark);
        }
    }
}

// The distant tier's branches: each one tube from where it leaves the trunk
// to its tip, so the outline keeps its reach at half the triangles.
void draw_straight_branches(MeshBatch& batch, const Tree& tree, int count) {
    for (int i = 0; i < count; ++i) {
        const BranchPoints b = branch_points(tree, i);
        // Takes the start radius of the inner part and the end radius of the outer part in
        // draw_branches, so both tiers taper between the same widths.
        tree.tube(batch, b.start, b.tip, 0.052f, 0.006f, tree.bark);
    }
}

void draw_ember(MeshBatch& batch, const Tree& tree) {
    float s = tree.scale;
    const LathePoint profile[3] = {{0.047f * s, 0.0f}, {0.55f * 0.047f * s, 0.09f * s}, {0.001f, 0.18f * s}};
    // Starting 0.1 below the trunk's top wraps the ember's wide base around the thin end; with a
    // height of 0.18 it rises 0.08 above the wood.
    add_lathe(batch, tree.centreline(tree.height - 0.1f), {0.0f, 1.0f, 0.0f}, profile, EMBER, 0.85f, 0.68f);
}

// The distant ember: two crossed upright triangles of the lathe's base and
// height, each seen from both sides.
void draw_distant_ember(MeshBatch& batch, const Tree& tree) {
    const float s = tree.scale, r = 0.047f * s;
    const Vec3 base = tree.centreline(tree.height - 0.1f), tip = base + Vec3{0.0f, 0.18f * s, 0.0f};
    // Half widths of the two triangles, a quarter turn apart: from the side, one shows its width
    // where the other is edge-on.
    const Vec3 a = flat(tree.angle) * r, b = flat(tree.angle + 0.5f * HALF_TURN) * r;
    add_two_sided_triangle(batch, base - a, base + a, tip, EMBER, 0.85f, 0.68f,
                           normalize_or_zero(cross(a, Vec3{0, 1, 0})));
    add_two_sided_triangle(batch, base - b, base + b, tip, EMBER, 0.85f, 0.68f,
                           normalize_or_zero(cross(b, Vec3{0, 1, 0})));
}

void draw_fungi(MeshBatch& batch, const Tree& tree) {
    float s = tree.scale;
    const float shelves[3][2] = {{0.38f, 0.0f}, {0.6f, 1.4f}, {0.82f, 2.8f}};  // height, turn
    for (const auto& shelf : shelves) {
        // The centre is pushed out by 0.12, about the trunk's radius at these heights, so roughly
        // half of each shelf stands out of the bark.
        Vec3 centre = tree.centreline(shelf[0]) + flat(tree.angle + shelf[1]) * (0.12f * s);
        add_ellipsoid(batch, centre, {0.12f * s, 0, 0}, {0, 0.024f * s, 0}, {0, 0, 0.08f * s}, FUNGUS,
                      0.75f, 0.56f);
    }
}

// The four drooping branch sheets under conifer layer i.
void draw_sheets(MeshBatch& batch, const Tree& tree, int i, float y, float radius, Colour foliage,
                 bool snowy) {
    float s = tree.scale;
    for (int k = 0; k < 4; ++k) {
        // The four headings are a quarter turn apart. Each layer turns 0.7 radians further, close
        // to an eighth of a turn, so its sheets hang near the gaps of the layer below.
        float a = tree.angle + 0.7f * static_cast<float>(i) + static_cast<float>(k) * HALF_TURN / 2.0f;
        float ca = std::cos(a), sa = std::sin(a);
        Vec3 out{ca, 0.0f, sa};
        Vec3 s0 = tree.centreline(y + 0.26f);
        Vec3 s1 = tree.centreline(y + 0.095f);
        Vec3 s2 = tree.centreline(y - 0.19f);
        Vec3 inner = s0 + out * (0.24f * radius);
        Vec3 outer = s1 + out * (0.79f * radius);
        Vec3 side = Vec3{-sa, 0.0f, ca} * (0.24f * radius);
        Vec3 outer_left = outer + side, outer_right = outer - side;
        Vec3 ridge = outer + Vec3{0.0f, 0.15f * s, 0.0f};
        // Three seed bits give 0 to 7, so droop runs from 0.83 to 1.131. Layer 1, sheet 2 shifts
        // by 7; if those bits hold 5, droop is 1.045 and the tip lies about 1.23 radii out.
        float droop = 0.83f + 0.043f * static_cast<float>((tree.seed >> (i + 3 * k)) & 7u);
        Vec3 tip = s2 + out * (1.18f * droop * radius);

        Colour tone = scale_colour(foliage, 0.82f + 0.053f * static_cast<float>(k));
        // Set again for each sheet, because the snow at the end of the loop leaves the batch on
        // the plain surface.
        batch.material = SURFACE_EARTH;
        // The vector (ca, 1, sa) has length root two at every angle, so this division makes it a
        // unit normal.
        Vec3 hanging = Vec3{ca, 1.0f, sa} / std::sqrt(2.0f);
        // The sheets hang free: seen from above and from below.
        add_two_sided_triangle(batch, inner, outer_left, ridge, tone, tree.light, 0.0f,
                               normalize_or_zero(Vec3{0.72f * ca - 0.23f * sa, 1.0f, 0.72f * sa + 0.23f * ca}));
        // The normal given here leans to the right half's side, as the one before leans to the
        // left, so the two halves of the ridge catch the light differently.
        add_two_sided_triangle(batch, inner, ridge, outer_right, scale_colour(tone, 0.89f), tree.light, 0.0f,
                               normalize_or_zero(Vec3{0.72f * ca + 0.23f * sa, 1.0f, 0.72f * sa - 0.23f * ca}));
        add_two_sided_triangle(batch, outer_left, tip, ridge, scale_colour(tone, 0.93f), tree.light, 0.0f,
                               hanging);
        add_two_sided_triangle(batch, ridge, tip, outer_right, scale_colour(tone, 0.75f), tree.light, 0.0f,
                               hanging);
        if (snowy) {
            batch.material = SURFACE_PLAIN;
            Vec3 p0{inner.x, s0.y + 0.012f, inner.z};
            Vec3 p1 = outer + side * 0.56f + Vec3{0.0f, 0.023f, 0.0f};
            // The ridge stands straight over outer, so going 0.6 of the way in x, z and height
            // lands on the line from inner to ridge; the extra 0.012 lifts the snow off the sheet.
            Vec3 p2{inner.x + 0.6f * (outer.x - inner.x), s0.y + 0.6f * (ridge.y - s0.y) + 0.012f,
                    inner.z + 0.6f * (outer.z - inner.z)};
            add_triangle(batch, p0, p1, p2, SNOW_ON_SHEETS, tree.light, 0.05f, {0.0f, 1.0f, 0.0f});
        }
    }
}

// The star-shaped skirt of conifer layer i.
void draw_skirt(MeshBatch& batch, const Tree& tree, int i, float y, float radius, Colour foliage,
                bool snowy, int segments, float rise = 0.98f) {
    float s = tree.scale;
    Vec3 apex = tree.centreline(y + rise);  // rise in units of scale
    Vec3 inner_centre = tree.centreline(y + 0.13f);
    Vec3 rim_centre = tree.centreline(y);
    float turn = tree.angle + 0.42f * static_cast<float>(i);
    // Even points reach the full radius and odd ones 0.71 of it, which makes the star. Even points
    // also drop by 0.29 * 0.29 = 0.084 of scale, so the tips hang lowest. The segment count has to
    // be even, or two long points would meet where the rim closes.
    auto rim_point = [&](int j) {
        float a = (static_cast<float>(j) / static_cast<float>(segments)) * FULL_TURN + turn;
        float f = (j % 2 == 0) ? 1.0f : 0.71f;
        return rim_centre + Vec3{f * radius * std::cos(a), -0.29f * s * (f - 0.71f), f * radius * std::sin(a)};
    };
    const float lights[4] = {tree.light, tree.light, tree.light, tree.light};
    for (int j = 0; j < segments; ++j) {
        Vec3 q0 = rim_point(j);
        // Wrapping to point 0 closes the rim on exactly the same position, with no rounding gap at
        // a full turn.
        Vec3 q1 = rim_point((j + 1) % segments);
        Vec3 normal = normalize_or_zero(cross(apex - q0, q1 - q0));
        // Turns the normal away from a point inside the skirt, so the result does not depend on
        // the order of the rim points.
        if (dot(normal, (q0 + q1) * 0.5f - inner_centre) < 0.0f) normal = -normal;
        Colour tone = scale_colour(foliage, 0.82f + 0.046f * static_cast<float>((tree.seed >> j) & 7u));
        batch.material = SURFACE_EARTH;
        // The underside, darkened to 0.6. Its centre lies 0.13 above the rim's, so the skirt is
        // hollow from below.
        add_triangle(batch, q0, q1, inner_centre, scale_colour(tone, 0.6f), tree.light, 0.0f,
                     {0.0f, -1.0f, 0.0f});
        if (!snowy || tree.far) {
            // Far away the snow cap is blended into the skirt's colour.
            Colour top = snowy ? Colour{0.5f * (tone.r + SNOW_ON_SKIRTS.r), 0.5f * (tone.g + SNOW_ON_SKIRTS.g),
                                        0.5f * (tone.b + SNOW_ON_SKIRTS.b), 1.0f}
                               : tone;
            add_triangle(batch, q0, q1, apex, top, tree.light, 0.0f, normal);
            continue;
        }
        // Two seed bits put the snow's edge 0.21 to 0.345 of the way up. With bits worth 2 it
        // starts at 0.30 on one side and 0.36 on the other, so the edge runs jagged around the
        // skirt.
        float snow_line = 0.21f + 0.045f * static_cast<float>((tree.seed >> j) & 3u);
        Vec3 snow0 = q0 + (apex - q0) * snow_line;
        Vec3 snow1 = q1 + (apex - q1) * (snow_line + 0.06f);
        add_quad(batch, q0, q1, snow1, snow0, tone, lights, 0.0f, normal, SURFACE_EARTH);
        // The quad was given its surface as an argument, but the snow triangle is not, so the
        // batch has to change first.
        batch.material = SURFACE_PLAIN;
        add_triangle(batch, snow0, snow1, apex, SNOW_ON_SKIRTS, tree.light, 0.06f, normal);
    }
}

void draw_conifer_layers(MeshBatch& batch, const Tree& tree, bool snowy) {
    Colour foliage = snowy ? colour_from_bytes(52, 80, 75) : colour_from_bytes(42, 78, 59);
    // Far is tested before full, and all three counts are even, as draw_skirt's star needs.
    int segments = tree.far ? 4 : (tree.full ? 10 : 6);
    for (int i = 0; i < 4; ++i) {
        // Rims lie at 0.97, 1.52, 2.07 and 2.62, with each apex 0.98 higher, so a skirt reaches
        // 0.43 past the next rim and no bare trunk shows between layers.
        float y = 0.97f + 0.55f * static_cast<float>(i);
        float radius = (0.78f - 0.14f * static_cast<float>(i)) * tree.scale;
        if (tree.full && i < 3) draw_sheets(batch, tree, i, y, radius, foliage, snowy);
        draw_skirt(batch, tree, i, y, radius, foliage, snowy, segments);
    }
}

}  // namespace

namespace {

// The tree record of one prop: its turn and lean come from the seed, its
// trunk height from the variant.
Tree make_tree(Vec3 base, float scale, uint32_t seed, uint64_t variant, Colour bark, float light, bool full_detail,
               bool far) {
    Tree tree;
    tree.far = far;
    tree.base = base;
    tree.scale = scale;
    tree.seed = seed;
    // The low ten bits cover one turn in 1024 steps: a seed of 256 gives a quarter turn. The lean
    // below uses the same heading.
    tree.angle = (static_cast<float>(seed & 1023u) / 1024.0f) * FULL_TURN;
    tree.lean = flat(tree.angle) * 0.26f;
    tree.height = trunk_height(variant);
    tree.bark = bark;
    tree.light = light;
    tree.full = full_detail;
    return tree;
}

void draw_prop(MeshBatch& batch, Vec3 base, float scale, uint32_t seed, uint64_t variant, Colour bark, float light,
               bool full_detail, bool far) {
    const Tree tree = make_tree(base, scale, seed, variant, bark, light, full_detail, far);
    float h = tree.height;

    batch.material = SURFACE_BARK;
    batch.detail = full_detail ? 7 : 5;
    if (far) {
        // This tube is straight while branches still start on the curved centreline. At 0.65 of
        // the height the two are about 0.06 apart, less than the tube's radius there of about
        // 0.07.
        tree.tube(batch, tree.centreline(-0.08f), tree.centreline(h), 0.17f, 0.022f, bark);
        switch (variant) {
            case PROP_BARE_TREE:
            case PROP_EMBER_SNAG:
                draw_branches(batch, tree, branch_count(variant));
                batch.material = SURFACE_PLAIN;
                if (variant == PROP_EMBER_SNAG) draw_ember(batch, tree);
                break;
            default:
                draw_conifer_layers(batch, tree, variant == PROP_SNOWY_CONIFER);
                break;
        }
        batch.material = SURFACE_PLAIN;
        batch.detail = 10;
        return;
    }
    // The three pieces follow the curve. Neighbours share a centre point and a radius (0.115, then
    // 0.066), so the joints show no step; the lowest starts 0.08 below the base to hide its end in
    // the ground.
    tree.tube(batch, tree.centreline(-0.08f), tree.centreline(0.6f), 0.17f, 0.115f, bark);
    tree.tube(batch, tree.centreline(0.6f), tree.centreline(0.64f * h), 0.115f, 0.066f, bark);
    tree.tube(batch, tree.centreline(0.64f * h), tree.centreline(h), 0.066f, 0.022f, bark);
    batch.detail = 5;

    if (full_detail) {
        Colour root = scale_colour(bark, 0.84f);
        for (int k = 0; k < 3; ++k) {
            Vec3 end = tree.centreline(-0.05f) +
                       flat(tree.angle + FULL_TURN * static_cast<float>(k) / 3.0f) * (0.32f * scale);
            // Each root starts inside the trunk at 0.24 and ends slightly below the base, a third
            // of a turn from the next.
            tree.tube(batch, tree.centreline(0.24f), end, 0.082f, 0.024f, root);
        }
    }

    switch (variant) {
        case PROP_BARE_TREE:
            draw_branches(batch, tree, branch_count(variant));
            batch.material = SURFACE_PLAIN;
            if (seed % 3 == 0) draw_fungi(batch, tree);
            break;
        case PROP_EMBER_SNAG:
            draw_branches(batch, tree, branch_count(variant));
            batch.material = SURFACE_PLAIN;
            draw_ember(batch, tree);
            break;
        case PROP_SNOWY_CONIFER:
            draw_conifer_layers(batch, tree, true);
            break;
        default:
            draw_conifer_layers(batch, tree, false);
            break;
    }

    batch.material = SURFACE_PLAIN;
    batch.detail = 10;
}

}  // namespace

void draw_scenery_prop(MeshBatch& batch, Vec3 base, float scale, uint32_t seed, uint64_t variant,
                       Colour bark, float light, bool full_detail) {
    draw_prop(batch, base, scale, seed, variant, bark, light, full_detail, false);
}

void draw_far_scenery_prop(MeshBatch& batch, Vec3 base, float scale, uint32_t seed, uint64_t variant,
                           Colour bark, float light) {
    draw_prop(batch, base, scale, seed, variant, bark, light, false, true);
}

void draw_distant_scenery_prop(MeshBatch& batch, Vec3 base, float scale, uint32_t seed, uint64_t variant,
                               Colour bark, float light) {
    // The far flag makes draw_skirt blend the snow into one colour. A conifer gets no trunk in
    // this tier.
    const Tree tree = make_tree(base, scale, seed, variant, bark, light, false, true);
    batch.material = SURFACE_BARK;
    batch.detail = 5;
    switch (variant) {
        case PROP_BARE_TREE:
        case PROP_EMBER_SNAG:
            tree.tube(batch, tree.centreline(-0.08f), tree.centreline(tree.height), 0.17f, 0.022f, bark);
            draw_straight_branches(batch, tree, branch_count(variant));
            batch.material = SURFACE_PLAIN;
            if (variant == PROP_EMBER_SNAG) draw_distant_ember(batch, tree);
            break;
        default: {
            // One four-point skirt from the lowest layer's rim to the top.
            const bool snowy = variant == PROP_SNOWY_CONIFER;
            // These colours and the layer numbers below repeat those in draw_conifer_layers;
            // change them together, or a conifer alters its colour or outline between tiers.
            Colour foliage = snowy ? colour_from_bytes(52, 80, 75) : colour_from_bytes(42, 78, 59);
            const float top = 0.97f + 0.55f * 3.0f + 0.98f;  // the top layer's apex
            const float y = 0.97f;
            // The top is 0.97 + 1.65 + 0.98 = 3.60, so the rise is 2.63 in place of the usual
            // 0.98.
            draw_skirt(batch, tree, 0, y, 0.78f * scale, foliage, snowy, 4, top - y);
            break;
        }
    }
    batch.material = SURFACE_PLAIN;
    batch.detail = 10;
}

