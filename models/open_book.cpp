// The open spell book in the left hand.
#include "models/open_book.h"

#include <cmath>

#include "mesh/primitives.h"

namespace {

constexpr Colour COVER{0.302f, 0.125f, 0.129f, 1.0f};
constexpr Colour PAGE_BLOCK{0.847f, 0.710f, 0.502f, 1.0f};
constexpr Colour TURNING_PAGE{0.804f, 0.682f, 0.514f, 1.0f};
constexpr Colour SPINE_BRASS{0.745f, 0.573f, 0.251f, 1.0f};
// The distance from the spine to the outer edge of one page, so the open book is twice this wide.
constexpr float PAGE_WIDTH = 0.192f;  // world units
constexpr float PAGE_RISE = 0.02f;    // outer edges above the spine, world units

// The entry boxes of a page, texture pixels: x from 23 to 297 past the page's
// left edge, 103 high from row 32 (upper) or 151 (lower).
constexpr float ENTRY_LEFT = 23.0f, ENTRY_RIGHT = 297.0f, ENTRY_HEIGHT = 103.0f;
constexpr float ENTRY_TOPS[2] = {32.0f, 151.0f};

// Multiplies by a column-major matrix, divides by cw and maps the result to pixels with y pointing
// down: (-1, 1) becomes (0, 0) and (0, 0) becomes the middle of the screen. The point must be in
// front of the camera, since cw is a divisor. Depth is not needed and not computed.
ScreenPoint project(const Mat4& m, Vec3 p, float w, float h) {
    const float cx = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12];
    const float cy = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13];
    const float cw = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
    return ScreenPoint{((cx / cw) * 0.5f + 0.5f) * w, (0.5f - (cy / cw) * 0.5f) * h};
}

Vertex page_vertex(Vec3 p, float u, float v, Vec3 n) {
    Vertex out;
    out.x = p.x, out.y = p.y, out.z = p.z;
    out.u = u, out.v = v;
    out.r = out.g = out.b = out.a = 255;
    out.nx = n.x, out.ny = n.y, out.nz = n.z, out.nw = 0.0f;
    return out;
}

}  // namespace

OpenBookFrame open_book_frame(const OpenBookView& view) {
    OpenBookFrame f;
    // The page's upward direction leans about 27 degrees from the view's up toward its forward.
    const Vec3 V = normalize_or_zero(0.89f * view.up + 0.46f * view.forward);
    // Half the page height, because book_page_point multiplies it by -1 at the bottom through 1 at
    // the top. A page is therefore 0.212 tall.
    f.half_up = 0.106f * V;
    f.right = view.right;
    f.normal = normalize_or_zero(cross(view.right, V));
    f.spine = view.hand + 0.115f * view.up + 0.012f * view.right + 0.03f * view.forward;
    return f;
}

// Maps u, 0 to 1 across both pages, and y, pixels down from the top, to the world. The fold is at
// u = 0.5; using the size of s for the rise lifts both outer edges alike. For u = 0.25 and y = 0,
// s is -0.5, giving the top edge halfway across the left page, raised by 0.01.
Vec3 book_page_point(const OpenBookFrame& f, float u, float y) {
    const float s = 2.0f * u - 1.0f;
    const float v = 1.0f - 2.0f * y / BOOK_PAGE_PIXELS_HIGH;
    const float sign = s < 0.0f ? -1.0f : 1.0f;
    return f.spine + std::fabs(s) * (sign * PAGE_WIDTH * f.right + PAGE_RISE * f.normal) + v * f.half_up;
}

void draw_open_book(MeshBatch& b, const OpenBookView& view, BookPageMesh& pages, BookEntryQuads& quads) {
    const OpenBookFrame f = open_book_frame(view);
    const Vec3 B = f.spine, N = f.normal, Vh = f.half_up;

    // Covers and page blocks.
    const Vec3 AL = 0.5f * (PAGE_RISE * N - PAGE_WIDTH * f.right), AR = 0.5f * (PAGE_RISE * N + PAGE_WIDTH * f.right);
    // A is half the way across a page, so it serves as both the offset to the box's centre and its
    // half width.
    for (const Vec3& A : {AL, AR}) {
        b.material = SURFACE_CLOTH;
        add_rounded_box(b, B + A - 0.025f * N, 1.055f * A, 1.1f * Vh, 0.013f * N, COVER, 0.63f, 0.0f);
        b.material = SURFACE_PLAIN;
        // Along the normal this block spans about -0.021 to -0.005, overlapping the cover below it
        // and stopping short of the page mesh at 0, so the two surfaces do not coincide.
        add_rounded_box(b, B + A - 0.013f * N, 1.012f * A, 1.015f * Vh, 0.008f * N, PAGE_BLOCK, 0.65f, 0.0f);
    }
    b.material = SURFACE_METAL;
    add_cylinder(b, B - 1.08f * Vh - 0.024f * N, B + 1.08f * Vh - 0.024f * N, 0.01f, 0.01f, SPINE_BRASS, 0.6f, 0.04f);

    // The page mesh.
    for (int page = 0; page < 2; ++page) {
        const float u0 = 0.5f * float(page), u1 = u0 + 0.5f;
        Vertex* v = &pages.vertices[size_t(4 * page)];
        // Corners run top left, bottom left, bottom right, top right. The texture's v is 1 at the
        // top, opposite to pixel y.
        v[0] = page_vertex(book_page_point(f, u0, 0.0f), u0, 1.0f, N);
        v[1] = page_vertex(book_page_point(f, u0, BOOK_PAGE_PIXELS_HIGH), u0, 0.0f, N);
        v[2] = page_vertex(book_page_point(f, u1, BOOK_PAGE_PIXELS_HIGH), u1, 0.0f, N);
        v[3] = page_vertex(book_page_point(f, u1, 0.0f), u1, 1.0f, N);
        // Indices count from this mesh's own first vertex, so the second page's start at 4.
        const uint16_t base = uint16_t(4 * page);
        const uint16_t tri[6] = {0, 1, 2, 0, 2, 3};
        for (size_t i = 0; i < 6; ++i) pages.indices[size_t(6 * page) + i] = uint16_t(base + tri[i]);
    }

    // The turning page: flat on the right page at 0.25 s, upright at 0.125 s,
    // flat on the left page at 0.
    const float t = view.page_turn;
    if (t > 0.0f) {
        // Expects at most 0.25 s; a larger value makes the angle negative and swings the page
        // below the right-hand one.
        const float phi = (1.0f - 4.0f * t) * HALF_TURN;
        const Vec3 O = 0.184f * (std::sin(phi) * N + std::cos(phi) * f.right);
        // Raised 0.002 along the normal so the turning page does not share a plane with the still
        // ones at the fold.
        const Vec3 low = B + 0.002f * N - Vh, high = B + 0.002f * N + Vh;
        const float lights[4] = {0.8f, 0.8f, 0.8f, 0.8f};
        add_quad(b, low, high, high + O, low + O, TURNING_PAGE, lights, 0.08f, N, SURFACE_PLAIN);
    }

    // The four entry boxes, in slot order.
    for (size_t k = 0; k < 4; ++k) {
        // Integer division picks the page and the remainder the row: slots 0 and 1 are upper and
        // lower left, 2 and 3 upper and lower right.
        const float page_left = 0.5f * BOOK_PAGE_PIXELS_WIDE * float(k / 2);
        const float x0 = page_left + ENTRY_LEFT, x1 = page_left + ENTRY_RIGHT;
        const float y0 = ENTRY_TOPS[k % 2], y1 = y0 + ENTRY_HEIGHT;
        const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        // Goes through the same book_page_point as the page mesh, so the screen boxes stay on the
        // printed entries as the book moves.
        for (size_t c = 0; c < 4; ++c)
            quads[k][c] = project(view.view_proj,
                                  book_page_point(f, corners[c][0] / BOOK_PAGE_PIXELS_WIDE, corners[c][1]),
                                  view.screen_w, view.screen_h);
    }
}
