// Prints, for each kind of place, the time to build its level geometry and
// what it holds (meshes, vertices, triangles, the largest mesh), and what a
// first-person view at the start point keeps after the renderer's culling
// (horizontal draw distance, then the six-plane box test), averaged over eight
// headings and at its worst.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/camera_settings.h"
#include "game/terrain.h"
#include "level_fixtures.h"
#include "mesh/frustum.h"
#include "mesh/level_geometry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elements start at zero, so view_projection writes just the entries that differ from it.
struct Mat4 {
    float m[16] = {};  // column-major: element (row r, column c) at m[4c + r]
};

// Returns a * b, which applies b to a point first; view_projection relies on this to put the view
// before the projection.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[4 * k + r] * b.m[4 * c + k];
            out.m[4 * c + r] = s;
        }
    return out;
}

// The frame camera's view-projection: eye, forward, up; vertical field of
// view in degrees, near 0.04 and far 140.
Mat4 view_projection(Vec3 eye, Vec3 forward, float fov_degrees, float aspect) {
    Vec3 f = normalize_or_zero(forward);
    // The side vector comes from the world's up axis, so a forward pointing straight up or down
    // has no usable side. The headings in report are level and avoid this.
    Vec3 s = normalize_or_zero(cross(f, Vec3{0, 1, 0}));
    Vec3 u = cross(s, f);
    Mat4 view;
    view.m[0] = s.x, view.m[4] = s.y, view.m[8] = s.z, view.m[12] = -dot(s, eye);
    view.m[1] = u.x, view.m[5] = u.y, view.m[9] = u.z, view.m[13] = -dot(u, eye);
    // The camera looks down its negative z axis, hence the negated forward and the positive dot
    // product.
    view.m[2] = -f.x, view.m[6] = -f.y, view.m[10] = -f.z, view.m[14] = dot(f, eye);
    view.m[15] = 1.0f;
    const float near = 0.04f, far = 140.0f;
    // Cotangent of half the vertical field of view; dividing by 360 instead of 180 does the
    // halving. A field of 90 degrees gives t = 1.
    float t = 1.0f / std::tan(fov_degrees * HALF_TURN / 360.0f);
    Mat4 projection;
    projection.m[0] = t / aspect;
    projection.m[5] = t;
    // With the -1 below, which puts the distance ahead into w, these terms map the near plane to
    // -1 and the far plane to +1 after the divide.
    projection.m[10] = (far + near) / (near - far);
    projection.m[11] = -1.0f;
    projection.m[14] = 2.0f * far * near / (near - far);
    return multiply(projection, view);
}

// Takes the planes from the clip condition -w <= x, y, z <= w: row 3 plus or minus each axis row
// is at least zero inside. The planes are not normalised, which is enough for mesh_visible because
// it tests just the sign.
FrustumPlanes planes_of(const Mat4& vp) {
    auto row = [&](int r) { return std::array<float, 4>{vp.m[r], vp.m[4 + r], vp.m[8 + r], vp.m[12 + r]}; };
    auto r3 = row(3);
    FrustumPlanes planes;
    for (int axis = 0; axis < 3; ++axis) {
        auto r = row(axis);
        for (int i = 0; i < 4; ++i) {
            planes.planes[2 * axis][i] = r3[i] + r[i];
            planes.planes[2 * axis + 1][i] = r3[i] - r[i];
        }
    }
    return planes;
}

// The renderer's static-mesh test: horizontal gap under the draw distance,
// then the box against each plane.
bool mesh_visible(const StaticMesh& mesh, Vec3 eye, float distance, const FrustumPlanes& planes) {
    Vec3 c = mesh.centre, e = mesh.half_extents;
    // The gap runs to the box's edge, not its centre, and is zero when the eye is within the box's
    // span. A centre 40 away with a half extent of 8 leaves 32, which passes a draw distance of
    // 34.
    float dx = std::max(0.0f, std::fabs(c.x - eye.x) - e.x);
    float dz = std::max(0.0f, std::fabs(c.z - eye.z) - e.z);
    if (!(dx * dx + dz * dz < distance * distance)) return false;
    // Adding the extents along the plane's normal tests the box corner farthest inside. If even
    // that corner is behind one plane, the whole box is out; a box outside near a frustum corner
    // can still pass.
    for (const auto& p : planes.planes)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] + std::fabs(p[0]) * e.x + std::fabs(p[1]) * e.y +
                std::fabs(p[2]) * e.z < 0.0f)
            return false;
    return true;
}

// Valleys count as outdoor too, so they must be tested before the general outdoor case or they
// would get 56.
float draw_distance(const DepthMap& map) {
    if (is_arena(map) || is_valley(map)) return 105.0f;
    return is_outdoor(map) ? 56.0f : 34.0f;
}

void report(const char* name, const WorldState& world) {
    bool tavern = world.village.in_tavern != 0;
    const int runs = 5;
    std::vector<double> times;
    LevelMeshCache cache;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        // The last run's cache is the one measured below. From the second run on, the timed span
        // also includes replacing the previous cache.
        cache = build_level_geometry(world, world.objects, world.depth, tavern);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Sorting makes times[0] the best run and times[runs / 2], here the third of five, the median.
    std::sort(times.begin(), times.end());
    size_t vertices = 0, triangles = 0, largest_vertices = 0, largest_indices = 0;
    for (const StaticMesh& mesh : cache.meshes) {
        vertices += mesh.mesh.vertices.size();
        triangles += mesh.mesh.indices.size() / 3;
        // The two maxima are kept apart and may come from different meshes.
        largest_vertices = std::max(largest_vertices, mesh.mesh.vertices.size());
        largest_indices = std::max(largest_indices, mesh.mesh.indices.size());
    }

    size_t mid_vertices = 0, mid_triangles = 0;
    // Middle meshes are only totalled; the view figures below count cache.meshes alone.
    for (const StaticMesh& mesh : cache.mid_meshes) {
        mid_vertices += mesh.mesh.vertices.size();
        mid_triangles += mesh.mesh.indices.size() / 3;
    }

    Vec2 at = world.map.start;
    // The map's y becomes the scene's z, and the eye stands 0.95 above the ground at the start
    // point.
    Vec3 eye{at.x, ground_height(world.map, at.x, at.y) + 0.95f, at.y};
    float distance = draw_distance(world.map);
    size_t view_sum = 0, view_worst = 0, meshes_sum = 0;
    const int headings = 8;
    for (int k = 0; k < headings; ++k) {
        // The eight headings are 45 degrees apart, starting from the player's own yaw.
        float yaw = world.player.yaw + FULL_TURN * static_cast<float>(k) / headings;
        Vec3 forward{std::cos(yaw), 0.0f, std::sin(yaw)};
        FrustumPlanes planes = planes_of(view_projection(eye, forward, CameraSettings{}.fov_degrees, 16.0f / 9.0f));
        size_t seen = 0, seen_meshes = 0;
        for (const StaticMesh& mesh : cache.meshes)
            if (mesh_visible(mesh, eye, distance, planes)) seen += mesh.mesh.indices.size() / 3, ++seen_meshes;
        view_sum += seen;
        meshes_sum += seen_meshes;
        view_worst = std::max(view_worst, seen);
    }
    // The averages use whole-number division, so they round down: 1001 triangles over 8 headings
    // print as 125.
    std::printf("%-22s build %7.2f ms (median of %d, best %6.2f) | %5zu meshes %8zu vertices %8zu triangles "
                "(largest %zu v / %zu i) | lights %3zu | view at start: %6zu tris in %4zu meshes on average, "
                "%6zu worst of %d headings (draw distance %.0f) | middle meshes %4zu: %8zu vertices %8zu triangles\n",
                name, times[runs / 2], runs, times[0], cache.meshes.size(), vertices, triangles, largest_vertices,
                largest_indices, cache.lights.size(), view_sum / headings, meshes_sum / headings, view_worst,
                headings, static_cast<double>(distance), cache.mid_meshes.size(), mid_vertices, mid_triangles);
}

}  // namespace

int main() {
    std::printf("Level geometry per place (RelWithDebInfo figures are the ones that count)\n");
    report("village", village_world());
    report("tavern", tavern_world());
    // Fixed seeds keep the generated places the same from run to run, so timings can be compared.
    const uint64_t seeds[] = {7, 1234};
    for (uint64_t seed : seeds) {
        for (uint32_t depth = 1; depth <= 13; ++depth) {
            WorldState world = depth_world(seed, depth);
            // The arena test comes first, so an arena keeps its own label whatever is_outdoor says
            // of it.
            const char* kind = is_arena(world.map) ? "arena" : is_outdoor(world.map) ? "valley" : "rooms";
            std::string name = "seed " + std::to_string(seed) + " d" + std::to_string(depth) + " " + kind;
            report(name.c_str(), world);
        }
    }
    return 0;
}
