// Checks a point against the one wanted, each axis within `tolerance`.
#pragma once
#include <gtest/gtest.h>

#include "mesh/vec3.h"

inline void expect_near(Vec3 got, Vec3 want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}
