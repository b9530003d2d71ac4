// The terrain horizon: on a hand-made lattice (flat ground with a ridge of
// cells x 10–11, z 6–13) a box wholly behind the ridge is hidden, and one that
// rises over it, stands before it, reaches past its end, covers the eye or
// lies behind a ridge too low is not; the −x direction, where the direction
// numbers wrap, hides as any other.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/terrain_horizon.h"

namespace {

TerrainHorizon ridge_horizon(float ridge, Vec3 eye) {
    constexpr int32_t SIZE = 24;  // cells a side
    std::vector<float> corners(size_t(SIZE + 1) * size_t(SIZE + 1), 0.0f);
    for (int32_t j = 6; j <= 14; ++j)
        for (int32_t i = 10; i <= 12; ++i) corners[size_t(i) + size_t(SIZE + 1) * size_t(j)] = ridge;
    TerrainHorizon horizon;
    set_ground_floor(horizon, SIZE, SIZE, corners);
    find_horizon(horizon, eye, 30.0f);
    return horizon;
}

}  // namespace

TEST(TerrainHorizon, BoxesBehindARidge) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        float ridge;
        Vec3 eye, centre, half;
        bool hidden;
    } cases[] = {
        {"low box behind the ridge", 5.0f, {5, 1.6f, 10}, {15, 1, 10}, {1, 1, 1}, true},
        {"the same box, the ridge only as high as the eye", 1.6f, {5, 1.6f, 10}, {15, 1, 10}, {1, 1, 1}, false},
        {"a box rising over the crest", 5.0f, {5, 1.6f, 10}, {15, 5.0f, 10}, {1, 4.0f, 1}, false},
        {"a tall box behind the ridge", 5.0f, {5, 1.6f, 10}, {15, 20, 10}, {1, 20, 1}, false},
        {"a box before the ridge", 5.0f, {5, 1.6f, 10}, {8, 0.5f, 10}, {0.5f, 0.5f, 0.5f}, false},
        {"a box reaching past the ridge's end", 5.0f, {5, 1.6f, 10}, {15, 1, 19}, {1, 1, 1}, false},
        {"a box beside the ridge", 5.0f, {5, 1.6f, 10}, {4, 1, 20}, {1, 1, 1}, false},
        {"a box over the eye", 5.0f, {15, 1.6f, 10}, {14, 0, 10}, {3, 0.5f, 3}, false},
        {"behind the ridge looking along -x", 5.0f, {18, 1.6f, 10}, {5, 1, 10}, {1, 1, 1}, true},
        {"a box with no size in x or z behind the ridge", 5.0f, {5, 1.6f, 10}, {15, 1, 10}, {0, 1, 0}, true},
        {"a box of NaN", 5.0f, {5, 1.6f, 10}, {nan, 1, 10}, {1, 1, 1}, false},
        {"a box beyond the horizon's rings", 5.0f, {5, 1.6f, 10}, {15, 1, 200}, {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TerrainHorizon horizon = ridge_horizon(c.ridge, c.eye);
        EXPECT_EQ(box_behind_ground(horizon, c.centre, c.half), c.hidden);
    }
}

// The ground floor under a cell is the least corner of its 2 × 2 block, so
// a sheet drawn over the block's corners alone never dips below it.
TEST(TerrainHorizon, GroundFloorIsTheLeastCornerOfTheBlock) {
    std::vector<float> corners(25, 3.0f);  // 4 × 4 cells
    corners[2 + 5 * 2] = 1.0f;             // the corner (2, 2): shared by all four blocks
    corners[4 + 5 * 0] = -2.0f;            // the corner (4, 0): the top right block only
    TerrainHorizon horizon;
    set_ground_floor(horizon, 4, 4, corners);
    ASSERT_EQ(horizon.ground_floor.size(), 16u);
    const float expected[16] = {1, 1, -2, -2, 1, 1, -2, -2, 1, 1, 1, 1, 1, 1, 1, 1};
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(horizon.ground_floor[i], expected[i]) << "cell " << i;
    set_ground_floor(horizon, 4, 4, std::vector<float>(3, 0.0f));  // too few corners: nothing is known
    for (float f : horizon.ground_floor) EXPECT_LT(f, -1e29f);
}
