// The six planes of the current view and the sphere test that culls with them.
#pragma once
#include <array>

#include "mesh/vec3.h"

// Each plane (a, b, c, d): a point p is on the inner side when
// a p.x + b p.y + c p.z + d >= 0. Planes need not be normalised.
struct FrustumPlanes {
    std::array<std::array<float, 4>, 6> planes{};
};

// True unless the sphere lies entirely outside one of the planes. A negative
// radius counts as its magnitude; a NaN centre is outside.
bool sphere_in_frustum(Vec3 centre, float radius, const FrustumPlanes& planes);
