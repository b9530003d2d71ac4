/*
 * Tests a sphere's centre against the planes, stopping at the first that excludes it.
 */
#include "mesh/frustum.h"

#include <cmath>

bool sphere_in_frustum(Vec3 centre, float radius, const FrustumPlanes& planes) {
    float reach = -std::fabs(radius);
    for (const auto& p : planes.planes) {
        float distance = p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3];
        // Normal (0, 2, 0) with radius 3 gives limit -6.
        float limit = reach * std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (!(distance >= limit)) return false;  // NaN fails too
    }
    return true;
}
