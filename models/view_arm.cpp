// The first-person arm, hand to elbow: fingers, palm, thumb and forearm.
#include "models/view_arm.h"

#include <algorithm>
#include <cmath>

#include "mesh/primitives.h"

namespace {

constexpr Colour GLOVE = rgb(0.243f, 0.173f, 0.141f);
constexpr Colour DARK_STEEL = rgb(0.376f, 0.404f, 0.486f);
constexpr Colour BRIGHT_STEEL = rgb(0.588f, 0.612f, 0.682f);
constexpr Colour ARM_IRON = rgb(0.227f, 0.235f, 0.282f);
constexpr Colour RIVET_BRASS = rgb(0.769f, 0.588f, 0.259f);
constexpr Colour SLEEVE = rgb(0.212f, 0.157f, 0.196f);
constexpr Colour STRAP = rgb(0.275f, 0.188f, 0.133f);

constexpr float DEGREE = HALF_TURN / 180.0f;
// The knuckle position in view_hand_frame has the cosine and sine of this angle written in as
// 0.669 and 0.743, so they must change together.
constexpr float KNUCKLE_ANGLE = 48.0f * DEGREE;  // where the fingers leave the palm, around the grip
constexpr float FINGER_GAP = 0.0068f;            // finger axis beyond the grip's surface, world units

// Per finger, index to little: length factor, offset along the grip, splay.
constexpr float FINGER_LENGTH[4] = {1.0f, 1.06f, 1.0f, 0.82f};
// These are straight joint-to-joint lengths, used as chords when curled and as segments when open.
constexpr float PHALANX[3] = {0.021f, 0.014f, 0.011f};  // world units, times the length factor

// Runs from 0.0172 for the index to -0.0173 for the little finger, almost centred on the hand
// base.
float finger_offset(int i) { return 0.0172f - 0.0115f * float(i); }
float finger_splay(int i) { return 0.12f * (1.5f - float(i)); }


}  // namespace

// The steps build on one another: d gives r, both give n, those three place wrist and knuckle, and
// the palm between them gives a and then b.
ViewHandFrame view_hand_frame(Vec3 fallback_up, Vec3 hand, Vec3 direction, float side, float grip_radius,
                              Vec3 reference_right) {
    ViewHandFrame f;
    f.d = normalize_or_zero(direction);
    Vec3 across = reference_right - dot(reference_right, f.d) * f.d;
    // What is left after removing the part along d is too short to give a steady direction when
    // the two nearly align. For a unit reference the limit is about 14 degrees. The negated test
    // also sends a NaN length to the fallback.
    if (!(length(across) >= 0.25f)) {
        const Vec3 alt = -fallback_up;
        across = alt - dot(alt, f.d) * f.d;
    }
    f.r = normalize_or_zero(across);
    // The side sign mirrors the hand: it flips n while d and r stay as they are.
    f.n = side * normalize_or_zero(cross(f.d, f.r));
    f.base = hand - 0.006f * f.d;
    f.finger_radius = grip_radius + FINGER_GAP;
    // Both palm ends are pushed out by the grip radius, so a thicker grip moves the palm away
    // instead of cutting through it.
    f.wrist = f.base - 0.03f * f.n + (grip_radius + 0.0148f) * f.r - 0.004f * f.d;
    f.knuckle = f.base + (grip_radius + 0.0088f) * (0.669f * f.r + 0.743f * f.n);
    const Vec3 palm = f.knuckle - f.wrist;
    f.a = normalize_or_zero(palm);
    f.half_length = 0.5f * length(palm);
    f.middle = 0.5f * (f.wrist + f.knuckle);
    // Takes r without its part along the palm, so b is square to a and faces outward from the
    // grip.
    f.b = normalize_or_zero(f.r - dot(f.r, f.a) * f.a);
    return f;
}

std::array<Vec3, 4> view_finger_chain(const ViewHandFrame& f, int finger, float open) {
    // Out-of-range finger numbers use the nearest finger, which also keeps the table lookups in
    // bounds.
    const int i = std::clamp(finger, 0, 3);
    const float o = std::clamp(open, 0.0f, 1.0f);
    const float lf = FINGER_LENGTH[i], li = finger_offset(i);
    // Curled: each phalanx a chord of the finger circle.
    std::array<Vec3, 3> curled;
    float theta = KNUCKLE_ANGLE;
    for (int k = 0; k < 3; ++k) {
        // A chord of length L on a circle of radius R spans twice asin(L / 2R). With R = 0.02, the
        // index finger's first phalanx gives asin(0.525), about 31.7 degrees, so theta moves from
        // 48 to about 111. The cap keeps asin within its domain on very thin grips.
        const float half = std::asin(std::min(PHALANX[k] * lf / (2.0f * f.finger_radius), 0.99f));
        theta += 2.0f * half;
        curled[size_t(k)] = f.base + li * f.d + f.finger_radius * (std::cos(theta) * f.r + std::sin(theta) * f.n);
    }
    // Open: along the palm, splayed, each phalanx bent toward −b.
    const Vec3 base = f.knuckle + li * f.d - 0.002f * f.a;
    const Vec3 f1 = normalize_or_zero(f.a + finger_splay(i) * f.d);
    // Subtracting some of b bends the finger toward the palm side, by about 14 degrees at this
    // joint.
    const Vec3 f2 = normalize_or_zero(0.97f * f1 - 0.24f * f.b);
    const Vec3 f3 = normalize_or_zero(0.97f * f2 - 0.24f * f.b);
    const Vec3 j1 = base + PHALANX[0] * lf * f1;
    const Vec3 j2 = j1 + PHALANX[1] * lf * f2;
    const Vec3 j3 = j2 + PHALANX[2] * lf * f3;
    const std::array<Vec3, 3> opened{j1, j2, j3};
    std::array<Vec3, 4> chain{base, {}, {}, {}};
    // Joint positions are blended, not angles, so phalanges can be a little short midway. Callers
    // should measure between the returned points rather than assume the table lengths.
    for (size_t k = 0; k < 3; ++k) chain[k + 1] = curled[k] + o * (opened[k] - curled[k]);
    return chain;
}

// The caller's batch material is not restored; the last one set here is metal.
void draw_view_arm(Vec3 fallback_up, MeshBatch& b, Vec3 hand, Vec3 direction, Vec3 elbow, float side, float open,
                   float grip_radius, Vec3 reference_right) {
    const ViewHandFrame f = view_hand_frame(fallback_up, hand, direction, side, grip_radius, reference_right);
    const float o = std::clamp(open, 0.0f, 1.0f);

    // 1. Fingers.
    static constexpr float PLATE_RADII[3][2] = {{1.04f, 0.957f}, {0.936f, 0.853f}, {0.832f, 0.749f}};
    for (int i = 0; i < 4; ++i) {
        const std::array<Vec3, 4> c = view_finger_chain(f, i, o);
        // The cap at 1 stops the longer middle finger from also being thicker, so the little
        // finger alone is thinner.
        const float r0 = 0.0068f * std::min(FINGER_LENGTH[i], 1.0f);
        b.material = SURFACE_CLOTH;
        add_sphere(b, c[0], 0.98f * r0, GLOVE, 0.46f, 0.0f);
        add_sphere(b, c[1], 0.88f * r0, GLOVE, 0.46f, 0.0f);
        add_sphere(b, c[2], 0.78f * r0, GLOVE, 0.46f, 0.0f);
        b.material = SURFACE_METAL;
        for (size_t k = 0; k < 3; ++k) {
            const Vec3 span = c[k + 1] - c[k];
            // The plate stops short of both joints, leaving gaps where the glove spheres show and
            // the finger can bend.
            add_cylinder(b, c[k] + 0.12f * span, c[k] + 0.9f * span, PLATE_RADII[k][0] * r0, PLATE_RADII[k][1] * r0,
                         k == 0 ? DARK_STEEL : BRIGHT_STEEL, 0.5f, 0.0f);
        }
        const Vec3 last = normalize_or_zero(c[3] - c[2]);
        const LathePoint cap[3] = {{0.78f * r0, 0.0f}, {0.429f * r0, 0.0035f}, {0.001f, 0.007f}};
        add_lathe(b, c[3] - 0.002f * last, last, cap, BRIGHT_STEEL, 0.5f, 0.0f);
        // The three vectors are the ellipsoid's half axes. This knuckle plate uses the hand's axes
        // and the fixed finger base, so it does not move as the finger opens.
        add_ellipsoid(b, c[0] + 0.004f * f.b, 0.006f * f.a, 0.0058f * FINGER_LENGTH[i] * f.d, 0.0045f * f.b,
                      BRIGHT_STEEL, 0.52f, 0.02f);
    }

    // 2. Palm and the back of the hand.
    const Vec3 M = f.middle;
    const float h = f.half_length;
    b.material = SURFACE_CLOTH;
    // Length follows the palm's half length, which changes with the grip radius, while thickness
    // and width are fixed.
    add_rounded_box(b, M - 0.002f * f.b, h * f.a, 0.011f * f.b, 0.026f * f.d, GLOVE, 0.46f, 0.0f);
    b.material = SURFACE_METAL;
    add_ellipsoid(b, M + 0.007f * f.b + 0.004f * f.a, 0.82f * h * f.a, 0.025f * f.d, 0.007f * f.b, DARK_STEEL, 0.5f,
                  0.0f);
    add_ellipsoid(b, M - 0.55f * h * f.a + 0.006f * f.b, 0.007f * f.a, 0.026f * f.d, 0.0075f * f.b, BRIGHT_STEEL,
                  0.5f, 0.0f);
    add_ellipsoid(b, M - 0.9f * h * f.a + 0.006f * f.b, 0.007f * f.a, 0.027f * f.d, 0.0075f * f.b, BRIGHT_STEEL,
                  0.5f, 0.0f);
    add_sphere(b, M + 0.0135f * f.b + 0.004f * f.a, 0.0035f, RIVET_BRASS, 0.6f, 0.1f);

    // 3. Thumb: curled at −12°, −68° and −118° around the grip from r toward −n.
    const float rho = grip_radius;
    const Vec3 t0 = f.base + 0.018f * f.d + (rho + 0.011f) * (0.978f * f.r - 0.208f * f.n);
    const Vec3 t1c = f.base + 0.022f * f.d + (rho + 0.007f) * (0.3746f * f.r - 0.9272f * f.n);
    const Vec3 t2c = f.base + 0.017f * f.d + (rho + 0.006f) * (-0.4695f * f.r - 0.8829f * f.n);
    // The open thumb points along this one direction from t0. Its joints lie 0.019 and 0.034 out,
    // so the fully open thumb is straight.
    const Vec3 t = normalize_or_zero(0.9f * f.d + 0.3f * f.a - 0.2f * f.b);
    const Vec3 t1 = t1c + o * (t0 + 0.019f * t - t1c);
    const Vec3 t2 = t2c + o * (t0 + 0.034f * t - t2c);
    b.material = SURFACE_CLOTH;
    // The first half axis reaches 35 percent of the way to the wrist, joining the thumb to the
    // palm.
    add_ellipsoid(b, t0, 0.35f * (f.wrist - t0), 0.011f * f.d, 0.009f * f.b, GLOVE, 0.46f, 0.0f);
    add_sphere(b, t1, 0.0068f, GLOVE, 0.46f, 0.0f);
    b.material = SURFACE_METAL;
    add_cylinder(b, t0, t1, 0.0082f, 0.0074f, DARK_STEEL, 0.5f, 0.0f);
    add_cylinder(b, t1, t2, 0.0072f, 0.0062f, BRIGHT_STEEL, 0.5f, 0.0f);
    const LathePoint thumb_cap[3] = {{0.0058f, 0.0f}, {0.00319f, 0.003f}, {0.001f, 0.006f}};
    add_lathe(b, t2, normalize_or_zero(t2 - t1), thumb_cap, BRIGHT_STEEL, 0.5f, 0.0f);

    // 4. Forearm.
    const Vec3 P1 = f.wrist;
    const Vec3 v = elbow - P1;
    // Offsets along w are fixed lengths, while those along v are fractions of the forearm. The
    // cuff therefore keeps its size and the straps shift with the elbow.
    const Vec3 w = normalize_or_zero(v);
    const LathePoint cuff[5] = {{0.019f, 0.0f}, {0.023f, 0.008f}, {0.029f, 0.026f}, {0.0315f, 0.04f}, {0.029f, 0.043f}};
    add_lathe(b, P1 - 0.006f * w, w, cuff, DARK_STEEL, 0.48f, 0.0f);
    const LathePoint band[3] = {{0.0305f, 0.0f}, {0.033f, 0.003f}, {0.0305f, 0.007f}};
    // The cuff ends 0.037 past the wrist, so a band starting at 0.036 overlaps its rim and leaves
    // no gap.
    add_lathe(b, P1 + 0.036f * w, w, band, RIVET_BRASS, 0.55f, 0.08f);
    b.material = SURFACE_CLOTH;
    add_cylinder(b, P1 + 0.02f * w, elbow, 0.02f, 0.025f, SLEEVE, 0.42f, 0.0f);
    b.material = SURFACE_METAL;
    // Covers the sleeve up to 78 percent of the way, leaving cloth visible before the elbow.
    add_cylinder(b, P1 + 0.05f * w, P1 + 0.78f * v, 0.0225f, 0.0265f, DARK_STEEL, 0.46f, 0.0f);
    // The strap radii are set by hand to stand outside the tapering plate. At 62 percent the plate
    // is at most about 0.0257 wide in radius and the strap is 0.02736. Widening the plate means
    // widening the straps and moving their rivets.
    const Vec3 s1 = P1 + 0.32f * v, s2 = P1 + 0.62f * v;
    add_cylinder(b, s1, s1 + 0.008f * w, 0.02646f, 0.02646f, STRAP, 0.45f, 0.0f);
    add_sphere(b, s1 + 0.004f * w + 0.02696f * f.b, 0.003f, RIVET_BRASS, 0.6f, 0.1f);
    add_cylinder(b, s2, s2 + 0.008f * w, 0.02736f, 0.02736f, STRAP, 0.45f, 0.0f);
    add_sphere(b, s2 + 0.004f * w + 0.02786f * f.b, 0.003f, RIVET_BRASS, 0.6f, 0.1f);
    add_sphere(b, elbow, 0.027f, ARM_IRON, 0.44f, 0.0f);
    const Vec3 c = normalize_or_zero(cross(w, f.b));
    add_ellipsoid(b, elbow + 0.012f * f.b, 0.022f * w, 0.024f * c, 0.012f * f.b, BRIGHT_STEEL, 0.48f, 0.0f);
}
