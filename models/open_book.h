// The spell book held open in the left hand: two leather covers and two page
// blocks hinged at a brass spine, the spread's pages as one textured mesh,
// a page that swings over the spine while it turns, and the four entry boxes
// of the spread projected to the screen for picking with the mouse.
#pragma once
#include <array>
#include <cstdint>

#include "mesh/mesh_batch.h"
#include "mesh/screen_point.h"
#include "mesh/vec3.h"
#include "platform/draw.h"
#include "platform/vertex.h"

inline constexpr float BOOK_PAGE_PIXELS_WIDE = 640.0f;  // the page texture, pixels
inline constexpr float BOOK_PAGE_PIXELS_HIGH = 320.0f;

// Where the book is held and the camera that sees it.
struct OpenBookView {
    Vec3 hand;            // the left hand point, already in its book pose
    Vec3 forward, right, up;  // camera axes F, R, U
    Mat4 view_proj;       // the frame's view-projection
    float screen_w = 0;   // logical pixels
    float screen_h = 0;
    float page_turn = 0;  // seconds left of a page turn (0.25 at its start)
};

// The book's frame: spine centre, page-up half height and page normal.
struct OpenBookFrame {
    Vec3 spine;   // B
    Vec3 half_up; // Vh
    Vec3 normal;  // N, toward the eye
    Vec3 right;   // R
};

OpenBookFrame open_book_frame(const OpenBookView& view);

// The point of the pages at texture column u (0 left edge, 0.5 spine, 1 right
// edge) and pixel row y (0 top .. 320 bottom).
Vec3 book_page_point(const OpenBookFrame& frame, float u, float y);

// The two pages as one mesh: eight vertices and twelve indices.
struct BookPageMesh {
    std::array<Vertex, 8> vertices{};
    std::array<uint16_t, 12> indices{};
};

using BookEntryQuads = std::array<std::array<ScreenPoint, 4>, 4>;

// Builds the covers, page blocks, spine and the turning page into `batch`,
// fills the page mesh and the four entry quads.
void draw_open_book(MeshBatch& batch, const OpenBookView& view, BookPageMesh& pages, BookEntryQuads& quads);
