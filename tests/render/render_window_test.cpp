// The renderer in a real GL window: the surface textures as loaded, a world
// shader that fails to build, the world material's tone curve, fog and
// lantern read back from pixels, and the harness scenes drawn and checked
// for relief, light and dark, and fog towards the distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/embedded_images.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/material.h"
#include "platform/mesh_draw.h"
#include "platform/texture.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "render/embedded_textures.h"
#include "render/render_cache.h"
#include "render/render_frame.h"
#include "render/render_frame_parts.h"
#include "render/world_variants.h"
#include "render/scene_lighting.h"
#include "render/shader_sources.h"
#include "tests/render/scene_window.h"
#include "tests/render/scene_worlds.h"

namespace {

class RenderWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(open_window(scene_window_config("render test")));
    }
    static void TearDownTestSuite() { close_window(); }
    void TearDown() override { forget_scene_caches(); }

    // Draws `frames` frames of the world and returns the last one's pixels.
    static std::vector<uint8_t> render(WorldState& world, int frames, int& w, int& h) {
        return draw_scene_frames(world, frames, w, h, 1.0f / 60.0f);
    }
};

float luma(const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

// The mean of a channel over the four pixels around the centre of a 32 x 32
// picture (rows and columns 15 and 16).
double centre_mean(const std::vector<uint8_t>& px, int ch) {
    double sum = 0.0;
    for (int row : {15, 16})
        for (int column : {15, 16}) sum += 0.25 * px[(size_t(row) * 32 + size_t(column)) * 4 + size_t(ch)];
    return sum;
}

// Draws the mesh with the material into a fresh size x size target, from the
// camera 10 units out along z looking at the origin (field of view 0.5), on
// black, and returns the target's pixels.
std::vector<uint8_t> draw_facing_camera(Material m, const Vertex* vertices, int vertex_count, const uint16_t* indices,
                                        int index_count, int size) {
    RenderTarget target = create_render_target(size, size, true, FILTER_NEAREST);
    begin_draw_frame();
    Camera3D camera;
    camera.position[2] = 10.0f;
    camera.fovy = 0.5f;
    camera.render_target = &target;
    set_camera_3d(camera);
    clear_background(Color{0, 0, 0, 255});
    use_material(m);
    draw_mesh(vertices, vertex_count, indices, index_count, nullptr);
    use_default_material();
    end_draw_frame();
    std::vector<uint8_t> px = read_render_target_rgba(target);
    release_render_target(target);
    return px;
}

// The 8 x 8 wall quad at the origin facing the camera: grey vertex colour,
// earth and turf, the baked light u `baked` and the normal (nx, ny, nz).
std::vector<Vertex> wall_quad(float baked = 0.0f, float nx = 0.0f, float ny = 0.0f, float nz = 1.0f) {
    std::vector<Vertex> quad(4);
    const float xs[4] = {-4, 4, 4, -4}, ys[4] = {-4, -4, 4, 4};
    for (int i = 0; i < 4; ++i) {
        Vertex& v = quad[size_t(i)];
        v.x = xs[i];
        v.y = ys[i];
        v.u = baked;
        v.r = v.g = v.b = 128;
        v.a = 255;
        v.nx = nx, v.ny = ny, v.nz = nz;
        v.nw = 3.0f;  // earth and turf
    }
    return quad;
}
constexpr uint16_t WALL_QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};

TEST_F(RenderWindow, SurfaceTexturesReportTheirSizes) {
    const int sizes[EMBEDDED_IMAGE_COUNT][2] = {{1024, 512}, {512, 1024}, {512, 512}, {512, 512}, {512, 512},
                                                {512, 512},  {512, 512},  {512, 512}, {512, 512}};
    for (int i = 0; i < EMBEDDED_IMAGE_COUNT; ++i) {
        Texture t = load_embedded_texture(EMBEDDED_IMAGES[i].bytes, EMBEDDED_IMAGES[i].size);
        EXPECT_NE(t.id, 0u) << EMBEDDED_IMAGES[i].name;
        EXPECT_EQ(t.width, sizes[i][0]) << EMBEDDED_IMAGES[i].name;
        EXPECT_EQ(t.height, sizes[i][1]) << EMBEDDED_IMAGES[i].name;
        release_texture(t);
    }
    const uint8_t corrupt[] = {0xFF, 0xD8, 0xFF, 0x00, 0x13};
    Texture fallback = load_embedded_texture(corrupt, sizeof corrupt);
    EXPECT_NE(fallback.id, 0u);
    EXPECT_EQ(fallback.width, 4);
    EXPECT_EQ(fallback.height, 4);
    release_texture(fallback);
}

TEST_F(RenderWindow, BrokenWorldShaderLogsOnceAndOnlyClears) {
    namespace fs = std::filesystem;
    fs::path appdata = fs::temp_directory_path() / ("orvek_render_test_" + std::to_string(::getpid()));
    fs::create_directories(appdata);
    ::setenv("APPDATA", appdata.c_str(), 1);
    const std::string log = join_path(save_folder(), "shader_error.txt");
    remove_file(log);

    set_world_fragment_source_for_test("#version 100\nvoid main() { gl_FragColor = undefined_name; }\n");
    WorldState world = make_scene_world("dungeon");
    int w = 0, h = 0;
    std::vector<uint8_t> pixels = render(world, 2, w, h);
    ASSERT_EQ(pixels.size(), size_t(w) * size_t(h) * 4);
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    EXPECT_EQ(lit, 0u) << "the screen is only cleared to black";
    EXPECT_EQ(caches_of(world).render_cache->state, RENDER_NOT_BUILT);
    std::optional<std::string> text = read_file(log);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->rfind("world: ", 0), 0u) << *text;
    EXPECT_NE(text->find("fragment"), std::string::npos) << *text;

    // The same failure on later frames is not written again.
    remove_file(log);
    render(world, 2, w, h);
    EXPECT_FALSE(file_exists(log));

    // Once the shader builds, the next frame draws the scene.
    set_world_fragment_source_for_test(nullptr);
    pixels = render(world, 2, w, h);
    EXPECT_NE(caches_of(world).render_cache->state, RENDER_NOT_BUILT);
    lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) lit += luma(&pixels[i]) > 20.0f;
    EXPECT_GT(lit, pixels.size() / 4 / 10);
    ::unsetenv("APPDATA");
    fs::remove_all(appdata);
}

// The world material with every light, the lantern, the moon, the mist and
// the ambient off, a flat grey photo of `photo_byte` on the earth surface
// and a flat normal map.
struct WorldWall {
    Material material;
    Texture photo, normal;
};

// Every light, the lantern, the moon, the mist, the shadow map, the fog and
// the ambient of a world program off.
void turn_off_world_uniforms(Material m) {
    const float zero[4] = {0, 0, 0, 0};
    const float none[8 * 4] = {};
    for (const char* name : {"Fog", "Amb", "ValleyMist", "Cam", "Lantern", "Sun", "SunCol", "ShadowP"})
        set_material_vec4(m, name, zero);
    set_material_vec4_array(m, "LPos", none, 8);
    set_material_vec4_array(m, "LCol", none, 8);
    set_material_vec4_array(m, "DPos", none, 4);
    set_material_vec4_array(m, "DCol", none, 4);
    set_material_float(m, "ViewModel", 0.0f);
    set_material_float(m, "LCount", 0.0f);
}

WorldWall make_world_wall(uint8_t photo_byte, const std::string& fragment_source = WORLD_FRAGMENT_SOURCE) {
    MaterialDesc desc;
    desc.vertex_source = WORLD_VERTEX_SOURCE;
    desc.fragment_source = fragment_source;
    desc.uniforms = {{"ViewModel", UNIFORM_FLOAT, 1}, {"Fog", UNIFORM_VEC4, 1},     {"Amb", UNIFORM_VEC4, 1},
                     {"ValleyMist", UNIFORM_VEC4, 1}, {"Cam", UNIFORM_VEC4, 1},     {"Lantern", UNIFORM_VEC4, 1},
                     {"Sun", UNIFORM_VEC4, 1},        {"SunCol", UNIFORM_VEC4, 1},  {"LPos", UNIFORM_VEC4, 8},
                     {"LCol", UNIFORM_VEC4, 8},       {"LCount", UNIFORM_FLOAT, 1}, {"DPos", UNIFORM_VEC4, 4},
                     {"DCol", UNIFORM_VEC4, 4},       {"LightVP", UNIFORM_MAT4, 1}, {"ShadowP", UNIFORM_VEC4, 1}};
    desc.textures = {"Shadow", "C0", "C1", "C2", "C3", "C4", "C5", "P0", "P1", "P2"};
    desc.pipeline = {DEPTH_LESS_EQUAL, true, false};
    MaterialBuild build = create_material(desc);
    EXPECT_TRUE(build.ok()) << build.error;
    WorldWall wall{build.material, {}, {}};
    Material& m = wall.material;

    std::vector<uint8_t> photo(4 * 4 * 4), flat_normal(4 * 4 * 4, 128);
    for (size_t i = 0; i < photo.size(); i += 4) {
        photo[i] = photo[i + 1] = photo[i + 2] = photo_byte;
        photo[i + 3] = 255;
    }
    wall.photo = create_texture_rgba8(4, 4, photo.data(), {FILTER_NEAREST, true, false});
    wall.normal = create_texture_rgba8(4, 4, flat_normal.data(), {FILTER_NEAREST, true, false});
    set_material_texture(m, "C2", wall.photo);
    set_material_texture(m, "P1", wall.normal);
    turn_off_world_uniforms(m);
    return wall;
}

void release_world_wall(WorldWall& wall) {
    release_texture(wall.photo);
    release_texture(wall.normal);
    release_material(wall.material);
}

// The world material on a flat wall of earth (a photo surface, here a flat
// grey photo and a flat normal map) facing the camera 10 units away, lit
// by its baked light alone: every light, the lantern, the moon and the
// ambient are off. Its left half is lit (emissive 0), its right half shows
// its own colour (emissive 1). The pixels read back follow
//   c = a (1, 0.72, 0.46) 0.85 u,  a = colour * photo * 2
//   tone = 1 - exp(-1.3 c)
//   density = fog density (1 + 0.55 clamp(1.2 - 0.6 (y - ground), 0, 1))
//   f = (1 - exp(-depth density)) (1 - 0.5 emissive),  pixel = mix(tone, fog, f)
// worked out here in double precision. A thinner fog or another exponent of
// the tone curve moves the pixel by many steps.
// Each photo kind drawn with its variant (a program shared by kinds, given
// the kind's images and scales per draw) and with the whole world material:
// the same pixels, on a wall, a floor and a slanted face.
TEST_F(RenderWindow, PhotoVariantsGiveTheWholeMaterialsPixels) {
    RenderCache rc;
    set_up_render_cache(rc);
    ASSERT_NE(rc.state, RENDER_NOT_BUILT);
    const Material whole = whole_world_material_for(rc);
    ASSERT_NE(whole.id, 0);
    // Three quads across the view: facing the eye, a floor seen from above
    // at a slant, and a face turned off every axis.
    const float normals[3][3] = {{0, 0, 1}, {0, 1, 0}, {0.6f, 0.3f, 0.7416f}};
    auto pixels_of = [&](Material m, float kind) {
        std::vector<Vertex> quads(12);
        for (int q = 0; q < 3; ++q) {
            const float x0 = -3.0f + 2.0f * float(q);
            const float xs[4] = {x0, x0 + 1.9f, x0 + 1.9f, x0};
            const float ys[4] = {-1.5f, -1.5f, 1.5f, 1.5f};
            for (int i = 0; i < 4; ++i) {
                Vertex& v = quads[size_t(q * 4 + i)];
                v.x = xs[i];
                v.y = q == 1 ? -1.0f : ys[i];
                v.z = q == 1 ? -ys[i] : 0.0f;
                v.u = 0.8f;  // baked light
                v.r = 150, v.g = 140, v.b = 130, v.a = 255;
                v.nx = normals[q][0], v.ny = normals[q][1], v.nz = normals[q][2];
                v.nw = kind;
            }
        }
        const uint16_t indices[18] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
        RenderTarget target = create_render_target(120, 60, true, FILTER_NEAREST);
        begin_draw_frame();
        Camera3D camera;
        camera.position[1] = 1.5f;
        camera.position[2] = 6.0f;
        camera.fovy = 0.7f;
        camera.render_target = &target;
        set_camera_3d(camera);
        clear_background(Color{0, 0, 0, 255});
        use_material(m);
        draw_mesh(quads.data(), 12, indices, 18, nullptr);
        use_default_material();
        end_draw_frame();
        std::vector<uint8_t> px = read_render_target_rgba(target);
        release_render_target(target);
        return px;
    };
    std::vector<std::vector<uint8_t>> seen;
    for (int v = 11; v < WORLD_VARIANT_COUNT; ++v) {
        const float kind = photo_kind_look(v).kind;
        SCOPED_TRACE("photo kind " + std::to_string(int(kind)));
        ASSERT_EQ(world_variant_of(kind), v);
        const Material variant = world_variant_for(rc, v);
        ASSERT_NE(variant.id, whole.id) << "the variant failed to build";
        const std::vector<uint8_t> a = pixels_of(variant, kind), b = pixels_of(whole, kind);
        ASSERT_EQ(a.size(), b.size());
        int largest = 0;
        size_t lit = 0;
        for (size_t i = 0; i < a.size(); i += 4) {
            for (size_t c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int(a[i + c]) - int(b[i + c])));
            lit += a[i] + a[i + 1] + a[i + 2] > 30;
        }
        EXPECT_LE(largest, 1);
        EXPECT_GT(lit, a.size() / 4 / 4) << "too little of the view drawn";
        for (const auto& other : seen) EXPECT_NE(other, a) << "two kinds gave the same picture";
        seen.push_back(a);
    }
}

TEST_F(RenderWindow, WorldMaterialPixelFollowsTheToneCurveAndFog) {
    const uint8_t photo_byte = 200, colour_byte = 128;
    WorldWall wall = make_world_wall(photo_byte);
    Material& m = wall.material;

    const float fog[4] = {0.9f, 0.1f, 0.6f, 0.03f};
    const float ground = -1.0f;   // the plane's centre row stands 1 above the player's ground
    const float baked = 0.6f;
    const float cam[4] = {0, 0, 10, ground};
    set_material_vec4(m, "Fog", fog);
    set_material_vec4(m, "Cam", cam);

    // Two quads in the plane z = 0, facing +z, split at x = 0.
    std::vector<Vertex> quads(8);
    for (int half = 0; half < 2; ++half) {
        const float xs[4] = {-4.0f + 4.0f * half, 4.0f * half, 4.0f * half, -4.0f + 4.0f * half};
        const float ys[4] = {-4.0f, -4.0f, 4.0f, 4.0f};
        for (int i = 0; i < 4; ++i) {
            Vertex& v = quads[size_t(half * 4 + i)];
            v.x = xs[i];
            v.y = ys[i];
            v.z = 0.0f;
            v.u = baked;
            v.v = float(half);  // emissive mix
            v.r = v.g = v.b = colour_byte;
            v.a = 255;
            v.nz = 1.0f;
            v.nw = 3.0f;  // earth and turf
        }
    }
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

    std::vector<uint8_t> px = draw_facing_camera(m, quads.data(), 8, indices, 12, 64);
    release_world_wall(wall);
    ASSERT_EQ(px.size(), 64u * 64u * 4u);

    // The centre rows 31 and 32 lie symmetric about y = 0, so their mean is
    // the pixel at height 0; the depth along the view axis is 10 everywhere.
    const double depth = 10.0;
    const double density = fog[3] * (1.0 + 0.55 * std::clamp(1.2 - 0.6 * (0.0 - ground), 0.0, 1.0));
    const double colour = colour_byte / 255.0, albedo = photo_byte / 255.0;
    const double warm[3] = {1.0, 0.72, 0.46};
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half == 0 ? "lit" : "emissive");
        const double emissive = half;
        const double f = (1.0 - std::exp(-depth * density)) * (1.0 - 0.5 * emissive);
        const int column = half == 0 ? 16 : 48;
        for (int ch = 0; ch < 3; ++ch) {
            const double lit = colour * albedo * 2.0 * warm[ch] * 0.85 * baked;
            const double c = half == 0 ? lit : colour;
            const double tone = 1.0 - std::exp(-1.3 * c);
            const double want = 255.0 * (tone + (fog[ch] - tone) * f);
            double got = 0.0;
            for (int row : {31, 32})
                got += 0.5 * px[(size_t(row) * 64 + size_t(column)) * 4 + size_t(ch)];
            EXPECT_NEAR(got, want, 2.0) << "channel " << ch;
        }
    }
    // Worked by hand for the red channel of the lit half: a = 0.7874,
    // c = 0.4016, tone = 0.4067; density 0.0399, f = 0.3290;
    // 0.4067 + (0.9 - 0.4067) 0.3290 = 0.5690, byte 145.1.
    EXPECT_NEAR(0.5 * (px[(31 * 64 + 16) * 4] + px[(32 * 64 + 16) * 4]), 145.1, 2.0);
}

// The relief of a procedural surface (fractured rock, bumped) under the
// lantern from the side, behind black fog at an optical depth of 1.4 and of
// 1.8 (the fog hides 75 % and 83 %): the bump is drawn where the fog hides
// less than four fifths (ln 5) and left out beyond. Against the same program
// with the bump drawn at every depth and at none: nearer, the pixels are
// the bumped ones and the relief shows; farther, they are the plain ones.
TEST_F(RenderWindow, TheBumpIsLeftOutOnlyWhereTheFogHidesFourFifths) {
    // The references decide the bump without the fog: the statement that
    // decides it replaced whole.
    const std::string source = WORLD_FRAGMENT_SOURCE;
    const size_t at = source.find("bool bump_here =");
    ASSERT_NE(at, std::string::npos);
    const size_t end = source.find(';', at);
    auto deciding = [&](const char* statement) {
        std::string s = source;
        s.replace(at, end + 1 - at, statement);
        return s;
    };
    const std::string programs[3] = {source, deciding("bool bump_here = bumped;"),
                                     deciding("bool bump_here = false;")};

    std::vector<Vertex> quad = wall_quad();
    for (Vertex& v : quad) v.nw = 10.0f;  // fractured rock: procedural, bumped
    const float amb[4] = {0, 0, 0, 12.0f};  // the lantern's strength
    const float lantern[4] = {-6.0f, 0.0f, 1.0f, 0.0f};
    const float cam[4] = {0, 0, 10, -10};  // the ground far below: the fog's density is its own
    const float optical_depths[2] = {1.4f, 1.8f};
    // [depth][program]
    std::vector<uint8_t> px[2][3];
    for (int p = 0; p < 3; ++p) {
        WorldWall wall = make_world_wall(200, programs[p]);
        set_material_vec4(wall.material, "Amb", amb);
        set_material_vec4(wall.material, "Lantern", lantern);
        set_material_vec4(wall.material, "Cam", cam);
        for (int d = 0; d < 2; ++d) {
            const float fog[4] = {0, 0, 0, optical_depths[d] / 10.0f};  // the wall is 10 units from the eye
            set_material_vec4(wall.material, "Fog", fog);
            px[d][p] = draw_facing_camera(wall.material, quad.data(), 4, WALL_QUAD_INDICES, 6, 64);
            ASSERT_EQ(px[d][p].size(), 64u * 64u * 4u);
        }
        release_world_wall(wall);
    }
    auto largest_difference = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int largest = 0;
        for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        return largest;
    };
    EXPECT_EQ(px[0][0], px[0][1]) << "nearer than ln 5 the bump is drawn";
    EXPECT_GE(largest_difference(px[0][1], px[0][2]), 6) << "the relief shows through the fog";
    EXPECT_EQ(px[1][0], px[1][2]) << "beyond ln 5 the bump is left out";
    EXPECT_LE(largest_difference(px[1][1], px[1][2]), 12) << "what it changes there stays small";
}

// The same wall lit by the player's lantern alone (no baked light, no fog),
// the lantern on the view axis 1.5 and then 4 units in front of it. Straight
// in front of the lantern the surface faces it (N.L = 1) and the half-vector
// is the normal, so the pixel is
//   lan = strength / (1 + 0.16 d^2),  l = (1, 0.78, 0.58) lan
//   c = a l (0.19 + 0.81) + 0.54 l * 0.03 (earth's specular),  a = colour * photo * 2
//   pixel = 1 - exp(-1.3 c)
// worked out here in double precision. A falloff in d rather than d^2, another
// coefficient or a lantern strength left out moves the pixels by many steps.
TEST_F(RenderWindow, LanternLightFallsOffWithTheSquareOfTheDistance) {
    const uint8_t photo_byte = 200, colour_byte = 128;
    WorldWall wall = make_world_wall(photo_byte);
    Material& m = wall.material;
    const float strength = 1.15f;  // the lantern's strength rides in the ambient's fourth component
    const float amb[4] = {0, 0, 0, strength};
    const float cam[4] = {0, 0, 10, -1};
    set_material_vec4(m, "Amb", amb);
    set_material_vec4(m, "Cam", cam);

    const std::vector<Vertex> quad = wall_quad();
    const uint16_t* indices = WALL_QUAD_INDICES;

    const double distances[2] = {1.5, 4.0};
    std::vector<uint8_t> px[2];
    for (int i = 0; i < 2; ++i) {
        const float lantern[4] = {0, 0, float(distances[i]), 0};
        set_material_vec4(m, "Lantern", lantern);
        px[i] = draw_facing_camera(m, quad.data(), 4, indices, 6, 32);
    }
    release_world_wall(wall);

    const double a = colour_byte / 255.0 * (photo_byte / 255.0) * 2.0;
    const double tint[3] = {1.0, 0.78, 0.58};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(px[i].size(), 32u * 32u * 4u);
        SCOPED_TRACE(testing::Message() << "lantern " << distances[i] << " from the wall");
        const double lan = strength / (1.0 + 0.16 * distances[i] * distances[i]);
        for (int ch = 0; ch < 3; ++ch) {
            const double l = tint[ch] * lan;
            const double want = 255.0 * (1.0 - std::exp(-1.3 * (a * l + 0.54 * l * 0.03)));
            const double got = centre_mean(px[i], ch);
            EXPECT_NEAR(got, want, 2.0) << "channel " << ch;
        }
    }
    // Worked by hand for the red channel: a = 0.7874; at 1.5 units
    // lan = 1.15 / 1.36 = 0.8456, c = 0.6795, byte 149.5; at 4 units
    // lan = 1.15 / 3.56 = 0.3230, c = 0.2596, byte 73.0.
    EXPECT_NEAR(0.25 * (px[0][(15 * 32 + 15) * 4] + px[0][(15 * 32 + 16) * 4] + px[0][(16 * 32 + 15) * 4] +
                        px[0][(16 * 32 + 16) * 4]),
                149.5, 2.0);
    EXPECT_NEAR(0.25 * (px[1][(15 * 32 + 15) * 4] + px[1][(15 * 32 + 16) * 4] + px[1][(16 * 32 + 15) * 4] +
                        px[1][(16 * 32 + 16) * 4]),
                73.0, 2.0);
}

// The wall in front of the camera drawn into a small target: the mean of
// the four pixels around column `column` and the centre rows, per channel.
std::array<double, 3> wall_pixel(Material m, int column) {
    const std::vector<Vertex> quad = wall_quad();
    const uint16_t* indices = WALL_QUAD_INDICES;
    const std::vector<uint8_t> px = draw_facing_camera(m, quad.data(), 4, indices, 6, 64);
    std::array<double, 3> mean{};
    for (int row : {31, 32})
        for (int ch = 0; ch < 3; ++ch) mean[size_t(ch)] += 0.5 * px[(size_t(row) * 64 + size_t(column)) * 4 + size_t(ch)];
    return mean;
}

// x of a column's centre on the wall (10 units away, field of view 0.5).
double wall_x(int column) { return (column + 0.5 - 32.0) / 32.0 * 10.0 * std::tan(0.25); }

// The lantern's highlight on a black wall (vertex colour 0, so the surface's
// own light is 0 and only the highlight shows), the lantern off to the side so
// that across the wall the half-vector H turns from the normal to about 33
// degrees off it. Each column's pixel is
//   lan = strength / (1 + 0.16 s^2),  s the distance to the lantern
//   c = 0.54 (1, 0.78, 0.58) lan (N.H)^gloss spec,  pixel = 1 - exp(-1.3 c)
// for the kind's gloss and specular strength: earth 14 and 0.03, timber 21
// and 0.19 (its photo is white), metal 34 and 0.82. The strengths are chosen
// so the highlight's peak is about 2 before the tone curve. One more or less
// in an exponent moves the pixels where (N.H)^gloss is near 1/e by about six
// steps; another kind's gloss by far more.
TEST_F(RenderWindow, LanternHighlightFallsOffWithTheKindsGloss) {
    struct Case {
        float kind;
        int gloss;
        double spec, strength;
        bool normal_map;
    };
    const Case cases[] = {{3.0f, 14, 0.03, 234.0, true}, {5.0f, 21, 0.19, 37.0, true}, {6.0f, 34, 0.82, 8.5, false}};
    const double lantern[3] = {1.5, 0.0, 3.0};
    const double tint[3] = {1.0, 0.78, 0.58};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        WorldWall wall = make_world_wall(255);
        Material& m = wall.material;
        set_material_texture(m, "C3", wall.photo);
        const float amb[4] = {0, 0, 0, float(c.strength)};
        const float cam[4] = {0, 0, 10, -10};
        const float lantern_at[4] = {float(lantern[0]), float(lantern[1]), float(lantern[2]), 0};
        set_material_vec4(m, "Amb", amb);
        set_material_vec4(m, "Cam", cam);
        set_material_vec4(m, "Lantern", lantern_at);
        std::vector<Vertex> quad = wall_quad();
        for (Vertex& v : quad) {
            v.r = v.g = v.b = 0;
            v.nw = c.kind;
        }
        const std::vector<uint8_t> px = draw_facing_camera(m, quad.data(), 4, WALL_QUAD_INDICES, 6, 64);
        release_world_wall(wall);
        ASSERT_EQ(px.size(), 64u * 64u * 4u);

        double brightest = 0.0, darkest = 255.0;
        for (int column = 2; column < 62; ++column) {
            double want[3] = {};
            for (int row : {31, 32}) {
                const double x = wall_x(column), y = (31.5 - row) / 32.0 * 10.0 * std::tan(0.25);
                const double d[3] = {lantern[0] - x, lantern[1] - y, lantern[2]};
                const double s = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const double v[3] = {-x, -y, 10.0};
                const double sv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                double h[3];
                for (int i = 0; i < 3; ++i) h[i] = d[i] / s + v[i] / sv;
                // The "flat" normal map's bytes of 128 read 1/255 off the
                // middle: a photo kind's normal leans that much to -x and +y.
                const double t = c.normal_map ? 1.0 / 255.0 : 0.0;
                const double n[3] = {-t, t, std::sqrt(1.0 - 2.0 * t * t)};
                const double n_dot_h = (n[0] * h[0] + n[1] * h[1] + n[2] * h[2]) /
                                       std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
                const double lan = c.strength / (1.0 + 0.16 * s * s);
                for (int ch = 0; ch < 3; ++ch)
                    want[ch] += 0.5 * 255.0 *
                                (1.0 - std::exp(-1.3 * 0.54 * tint[ch] * lan * std::pow(n_dot_h, c.gloss) * c.spec));
            }
            for (int ch = 0; ch < 3; ++ch) {
                double got = 0.0;
                for (int row : {31, 32}) got += 0.5 * px[(size_t(row) * 64 + size_t(column)) * 4 + size_t(ch)];
                EXPECT_NEAR(got, want[ch], 2.0) << "column " << column << " channel " << ch;
            }
            brightest = std::max(brightest, want[0]);
            darkest = std::min(darkest, want[0]);
        }
        // The wall spans the highlight's falloff, not only its top or its tail.
        EXPECT_GT(brightest, 200.0);
        EXPECT_LT(darkest, 40.0);
    }
}

// Moonlight through the shadow map on the wall, facing the moon, with only
// the moon on: pixel = 1 - exp(-1.3 a moon (visible + 0.12)), a = colour *
// photo * 2. The map is 16 texels square, its left half at depth 0 (in
// shadow), its right half at the far depth (lit); the light's box puts the
// wall's x = -4..4 across the map. Near the split the visible share is the
// share of the taps (eight: 0.85 and 1.25 texels about the pixel, both
// turned a quarter, and 0.4 and 2.1 the same; four: the first ring) that
// land on the lit half, worked out here from that list. Without the map, or
// with the wall outside the light's box, all is lit. A wrong tap count, a
// divisor that is not the taps taken, or taps taken without a map move the
// pixels by many steps.
TEST_F(RenderWindow, MoonlightCountsTheShadowMapTapsOnTheLitSide) {
    const uint8_t photo_byte = 200;
    WorldWall wall = make_world_wall(photo_byte);
    Material& m = wall.material;
    const float cam[4] = {0, 0, 10, -1};
    const float sun[4] = {0, 0, 1, 1};
    const float moon = 0.5f;
    const float sun_col[4] = {moon, moon, moon, 0};
    set_material_vec4(m, "Cam", cam);
    set_material_vec4(m, "Sun", sun);
    set_material_vec4(m, "SunCol", sun_col);

    std::vector<uint8_t> map(16 * 16 * 4);
    for (size_t i = 0; i < map.size(); i += 4) {
        const bool lit = (i / 4) % 16 >= 8;
        map[i] = map[i + 1] = map[i + 2] = map[i + 3] = lit ? 255 : 0;
    }
    Texture shadow = create_texture_rgba8(16, 16, map.data(), {FILTER_NEAREST, false, false});
    set_material_texture(m, "Shadow", shadow);
    // Column-major: x and y of the wall / 4 into -1..1, z unchanged (0 -> 0.5).
    auto light_box = [&](float shift_x) {
        const Mat4 vp{{0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, shift_x, 0, 0, 1}};
        set_material_mat4(m, "LightVP", vp);
    };

    const double a = 128.0 / 255.0 * (photo_byte / 255.0) * 2.0;
    auto expected = [&](double visible) { return 255.0 * (1.0 - std::exp(-1.3 * a * moon * (visible + 0.12))); };
    // The share of taps on the lit half for the pixel at `column`.
    auto lit_share = [&](int column, int taps) {
        static constexpr double OFFSETS_X[8] = {-0.85, 0.85, 1.25, -1.25, -0.4, 0.4, 2.1, -2.1};  // texels
        const double texel = (wall_x(column) / 4.0 * 0.5 + 0.5) * 16.0;
        int lit = 0;
        for (int i = 0; i < taps; ++i) lit += texel + OFFSETS_X[i] >= 8.0;
        return double(lit) / taps;
    };

    struct Case {
        const char* what;
        float on, taps_flag, shift_x;
        int column;
        double visible;  // < 0: the share worked out from the taps
        int taps;
    };
    const Case cases[] = {
        {"no shadow map, left half", 0, 1, 0, 10, 1.0, 8},
        {"no shadow map, right half", 0, 1, 0, 54, 1.0, 8},
        {"in shadow", 1, 1, 0, 10, 0.0, 8},
        {"lit half", 1, 1, 0, 54, 1.0, 8},
        {"eight taps at the split", 1, 1, 0, 32, -1, 8},
        {"eight taps right of it", 1, 1, 0, 35, -1, 8},
        {"eight taps left of it", 1, 1, 0, 28, -1, 8},
        {"four taps at the split", 1, 0, 0, 32, -1, 4},
        {"four taps right of it", 1, 0, 0, 35, -1, 4},
        {"outside the light's box", 1, 1, 5.0f, 10, 1.0, 8},
    };
    bool shares_differ = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float shadow_p[4] = {c.on, 1.0f / 16.0f, 0.0f, c.taps_flag};
        set_material_vec4(m, "ShadowP", shadow_p);
        light_box(c.shift_x);
        const double visible = c.visible >= 0 ? c.visible : lit_share(c.column, c.taps);
        shares_differ |= visible > 0.0 && visible < 1.0 && visible != 0.5;
        const std::array<double, 3> got = wall_pixel(m, c.column);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[size_t(ch)], expected(visible), 2.0) << "channel " << ch;
    }
    EXPECT_TRUE(shares_differ);  // a pixel near the split sees some but not half of the taps lit
    // By hand: fully lit 1 - exp(-1.3 * 0.7874 * 0.5 * 1.12) = 0.4366, byte
    // 111.3; in shadow (0.12 left) byte 15.3.
    EXPECT_NEAR(expected(1.0), 111.3, 0.5);
    EXPECT_NEAR(expected(0.0), 15.3, 0.5);
    release_texture(shadow);
    release_world_wall(wall);
}

// The variants of each set of place features (the renderer's own builds of
// the earth kind, a shared photo program, given a flat grey photo and a flat
// normal map) on a wall 30 units ahead, its left half emissive, its right
// half lit by the moon alone, with the arena's haze and a shadow map that
// shadows everything handed to every program: a program shows the haze only
// with the mist feature and the moon's shadow only with the shadow feature,
// and otherwise the pixel of the formula without them. Emissive:
//   tone = 1 - exp(-1.3 colour);  moonlit: tone = 1 - exp(-1.3 a moon (visible + 0.12))
//   with the haze: tone + (mist - tone) haze,  haze = smoothstep(3, 42, 30) mist.w
// (the wall's centre row lies far below the haze's basin). The view model and
// a mist of 0 show no haze, a shadow map not valid yet (ShadowP.x 0) no
// shadow, in a program that has the feature. A feature set mixed up with
// another, or a switch that leaves out the wrong code, moves the pixels by
// many steps.
TEST_F(RenderWindow, EachPlaceFeatureSetCarriesOnlyItsHazeAndShadow) {
    RenderCache rc;
    set_up_render_cache(rc);
    ASSERT_NE(rc.state, RENDER_NOT_BUILT);
    const uint8_t photo_byte = 200, colour_byte = 128;
    std::vector<uint8_t> photo(4 * 4 * 4, photo_byte), flat_normal(4 * 4 * 4, 128), dark(4 * 4 * 4, 0);
    const Texture photo_tex = create_texture_rgba8(4, 4, photo.data(), {FILTER_NEAREST, true, false});
    const Texture normal_tex = create_texture_rgba8(4, 4, flat_normal.data(), {FILTER_NEAREST, true, false});
    const Texture shadow_tex = create_texture_rgba8(4, 4, dark.data(), {FILTER_NEAREST, false, false});
    const int kind = 3;  // earth and turf
    const int variant = world_variant_of(float(kind));
    ASSERT_GE(variant, WORLD_FIRST_PHOTO_VARIANT);

    // Two quads in the plane z = -20, split at x = 0: emissive on the left.
    std::vector<Vertex> quads(8);
    for (int half = 0; half < 2; ++half) {
        const float xs[4] = {-12.0f + 12.0f * half, 12.0f * half, 12.0f * half, -12.0f + 12.0f * half};
        const float ys[4] = {-12.0f, -12.0f, 12.0f, 12.0f};
        for (int i = 0; i < 4; ++i) {
            Vertex& v = quads[size_t(half * 4 + i)];
            v.x = xs[i];
            v.y = ys[i];
            v.z = -20.0f;
            v.v = half == 0 ? 1.0f : 0.0f;  // emissive
            v.r = v.g = v.b = colour_byte;
            v.a = 255;
            v.nz = 1.0f;
            v.nw = float(kind);
        }
    }
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

    const float mist[4] = {0.42f, 0.56f, 0.66f, 0.78f};
    const float moon = 0.5f;
    const double depth = 30.0;
    const double t = (depth - 3.0) / (42.0 - 3.0), haze = t * t * (3.0 - 2.0 * t) * mist[3];
    const double colour = colour_byte / 255.0, a = colour * (photo_byte / 255.0) * 2.0;
    auto with_haze = [&](double tone, int ch, bool hazy) { return hazy ? tone + (mist[ch] - tone) * haze : tone; };

    struct Case {
        const char* what;
        uint8_t features;
        float view_model, shadow_on, mist_w;
        bool hazy, shadowed;
    };
    const Case cases[] = {
        {"indoors", 0, 0, 1, mist[3], false, false},
        {"arena", WORLD_FEATURE_MIST, 0, 1, mist[3], true, false},
        {"open sky", WORLD_FEATURE_SHADOW, 0, 1, mist[3], false, true},
        {"both", WORLD_ALL_FEATURES, 0, 1, mist[3], true, true},
        {"both, the view model", WORLD_ALL_FEATURES, 1, 1, mist[3], false, true},
        {"both, no map yet and no mist", WORLD_ALL_FEATURES, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rc.world_features = c.features;
        const Material m = world_variant_for(rc, variant);
        ASSERT_NE(m.id, rc.world_material.id) << "the variant failed to build";
        turn_off_world_uniforms(m);
        set_material_texture(m, "PhotoC", photo_tex);
        set_material_texture(m, "PhotoN", normal_tex);
        set_material_texture(m, "Shadow", shadow_tex);
        const float cam[4] = {0, 0, 10, -1};
        const float sun[4] = {0, 0, 1, 1};
        const float sun_col[4] = {moon, moon, moon, 0};
        const float shadow_p[4] = {c.shadow_on, 0.25f, 0.0f, 1.0f};
        const float mist_now[4] = {mist[0], mist[1], mist[2], c.mist_w};
        set_material_vec4(m, "Cam", cam);
        set_material_vec4(m, "Sun", sun);
        set_material_vec4(m, "SunCol", sun_col);
        set_material_vec4(m, "ShadowP", shadow_p);
        set_material_vec4(m, "ValleyMist", mist_now);
        set_material_float(m, "ViewModel", c.view_model);
        // The wall's x and y / 16 into the map, every depth at 0.75: behind
        // the map's depth of 0 everywhere.
        set_material_mat4(m, "LightVP", Mat4{{1.0f / 16, 0, 0, 0, 0, 1.0f / 16, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1}});
        const std::vector<uint8_t> px = draw_facing_camera(m, quads.data(), 8, indices, 12, 64);
        ASSERT_EQ(px.size(), 64u * 64u * 4u);
        for (int half = 0; half < 2; ++half) {
            const int column = half == 0 ? 16 : 48;
            const double visible = c.shadowed ? 0.0 : 1.0;
            const double tone = 1.0 - std::exp(-1.3 * (half == 0 ? colour : a * moon * (visible + 0.12)));
            for (int ch = 0; ch < 3; ++ch) {
                double got = 0.0;
                for (int row : {31, 32}) got += 0.5 * px[(size_t(row) * 64 + size_t(column)) * 4 + size_t(ch)];
                EXPECT_NEAR(got, 255.0 * with_haze(tone, ch, c.hazy), 2.0)
                    << (half == 0 ? "emissive" : "moonlit") << ", channel " << ch;
            }
        }
    }
    // By hand, red: emissive tone 1 - exp(-1.3 * 0.502) = 0.4793, byte
    // 122.2; haze 0.7742 * 0.78 = 0.6039, with it 0.4793 + (0.42 - 0.4793)
    // 0.6039 = 0.4435, byte 113.1. Moonlit and lit 111.3, shadowed 15.3.
    EXPECT_NEAR(255.0 * with_haze(1.0 - std::exp(-1.3 * colour), 0, true), 113.1, 0.5);
    // Every set's program was built once, each for its own set.
    for (uint8_t f = 0; f < WORLD_FEATURE_SETS; ++f) {
        EXPECT_TRUE(rc.world_variant_tried[f][size_t(variant)]) << int(f);
        for (uint8_t g = 0; g < f; ++g)
            EXPECT_NE(rc.world_variants[f][size_t(variant)].id, rc.world_variants[g][size_t(variant)].id);
    }
    Texture textures[3] = {photo_tex, normal_tex, shadow_tex};
    for (Texture& tex : textures) release_texture(tex);
}

// Moving lights (spells, rings) on the wall: every slot in use up to the
// fourth adds its light. Each light stands 1.5 in front of the wall's centre
// with reach 6: at = (1 - 1.5 / 6)^2, it faces the wall (N.L = 1, and the
// half-vector is the normal), so with n lights
//   c = n at (a col + 0.03 col),  pixel = 1 - exp(-1.3 c)
// A loop that stops early, or one that takes an empty slot for a light,
// moves the pixel by many steps.
TEST_F(RenderWindow, EveryMovingLightInUseAddsItsLight) {
    const uint8_t photo_byte = 200;
    WorldWall wall = make_world_wall(photo_byte);
    Material& m = wall.material;
    const float cam[4] = {0, 0, 10, -1};
    set_material_vec4(m, "Cam", cam);
    const double a = 128.0 / 255.0 * (photo_byte / 255.0) * 2.0;
    const double colour[3] = {0.3, 0.15, 0.06};
    const double at = (1.0 - 1.5 / 6.0) * (1.0 - 1.5 / 6.0);
    for (int n = 0; n <= 4; ++n) {
        SCOPED_TRACE(testing::Message() << n << " moving lights");
        float pos[16] = {}, col[16] = {};
        for (int i = 0; i < n; ++i) {
            pos[i * 4 + 2] = 1.5f;
            pos[i * 4 + 3] = 6.0f;
            for (int ch = 0; ch < 3; ++ch) col[i * 4 + ch] = float(colour[ch]);
        }
        set_material_vec4_array(m, "DPos", pos, 4);
        set_material_vec4_array(m, "DCol", col, 4);
        const std::array<double, 3> left = wall_pixel(m, 31), right = wall_pixel(m, 32);
        for (int ch = 0; ch < 3; ++ch) {
            const double c = n * at * colour[ch] * (a + 0.03);
            EXPECT_NEAR(0.5 * (left[size_t(ch)] + right[size_t(ch)]), 255.0 * (1.0 - std::exp(-1.3 * c)), 2.0)
                << "channel " << ch;
        }
    }
    // By hand, red with four lights: c = 4 * 0.5625 * 0.3 * 0.8174 = 0.5518,
    // byte 130.6.
    release_world_wall(wall);
}

// The fixed lights reshape the baked light (u = 0.6) of the wall: the ones
// the count lets in, and no other. Three lights stand 1.5 in front of the
// wall's centre with reach 6 (at = 0.5625, N.L = 1): red, green, blue. With
// n lights let in, flat = n at, blend = min(5 flat, 1), cap = 1.25 u / flat,
//   torch = (sum of their colours) at cap,  specular = the same times 0.03,
// and none: torch = (1, 0.72, 0.46) 0.85 u. A light beyond the count that
// still shines, or a loop that stops before the count, moves the pixels.
TEST_F(RenderWindow, FixedLightsUpToTheCountReshapeTheBakedLight) {
    const uint8_t photo_byte = 200;
    const double baked = 0.6;
    WorldWall wall = make_world_wall(photo_byte);
    Material& m = wall.material;
    const float cam[4] = {0, 0, 10, -1};
    set_material_vec4(m, "Cam", cam);
    float pos[32] = {}, col[32] = {};
    for (int i = 0; i < 3; ++i) {
        pos[i * 4 + 2] = 1.5f;
        pos[i * 4 + 3] = 6.0f;
        col[i * 4 + i] = 1.0f;
    }
    set_material_vec4_array(m, "LPos", pos, 8);
    set_material_vec4_array(m, "LCol", col, 8);
    const std::vector<Vertex> quad = wall_quad(float(baked));
    const uint16_t* indices = WALL_QUAD_INDICES;
    const double a = 128.0 / 255.0 * (photo_byte / 255.0) * 2.0;
    const double at = 0.5625;
    for (int n = 0; n <= 2; ++n) {
        SCOPED_TRACE(testing::Message() << n << " fixed lights let in");
        set_material_float(m, "LCount", float(n));
        const std::vector<uint8_t> px = draw_facing_camera(m, quad.data(), 4, indices, 6, 32);
        const double warm[3] = {1.0, 0.72, 0.46};
        for (int ch = 0; ch < 3; ++ch) {
            double c = a * warm[ch] * 0.85 * baked;
            if (n > 0) {
                const double cap = 1.25 * baked / (n * at);
                const double shaped = ch < n ? at * cap : 0.0;  // light ch is let in
                c = a * shaped + 0.03 * shaped * std::min(cap, 1.5) / cap;
            }
            const double got = centre_mean(px, ch);
            EXPECT_NEAR(got, 255.0 * (1.0 - std::exp(-1.3 * c)), 2.0) << "channel " << ch;
        }
    }
    // By hand, one light: cap = 0.75 / 0.5625 = 1.333, red torch 0.75,
    // c = 0.7874 * 0.75 + 0.03 * 0.75 = 0.613, byte 139.8; blue 0.
    release_world_wall(wall);
}

// The photo projections' shares add up to one whichever way a surface faces:
// the wall in front of the camera (a flat grey photo, a flat normal map, the
// baked light u = 0.6 alone) drawn with normals along each axis, both ways,
// and turned off the axes (one projection, two or all three read). Every
// such pixel is the baked light's, c = a (1, 0.72, 0.46) 0.85 u, plus the
// rim's quarter of it, rim = (1 - N.V)^3 with V the view axis. A projection
// left out of the blend (or read with a share of nothing) darkens the pixel
// by its share: a wall facing x or z would go black.
TEST_F(RenderWindow, PhotoProjectionsShareOutTheWholeImage) {
    const uint8_t photo_byte = 200;
    const double baked = 0.6;
    WorldWall wall = make_world_wall(photo_byte);
    Material& m = wall.material;
    const float cam[4] = {0, 0, 10, -1};
    set_material_vec4(m, "Cam", cam);
    const double a = 128.0 / 255.0 * (photo_byte / 255.0) * 2.0;
    const double warm[3] = {1.0, 0.72, 0.46};
    const double normals[][3] = {{1, 0, 0},   {-1, 0, 0},         {0, 1, 0},          {0, -1, 0}, {0, 0, 1},
                                 {0, 0, -1}, {0.8, 0.6, 0},      {0.6, 0.3, 0.7416}, {0.05, 0.9987, 0.0}};
    for (const auto& n : normals) {
        SCOPED_TRACE(testing::Message() << "normal " << n[0] << " " << n[1] << " " << n[2]);
        const std::vector<Vertex> quad = wall_quad(float(baked), float(n[0]), float(n[1]), float(n[2]));
        const uint16_t* indices = WALL_QUAD_INDICES;
        const std::vector<uint8_t> px = draw_facing_camera(m, quad.data(), 4, indices, 6, 32);
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double facing = 1.0 - std::max(n[2] / length, 0.0);
        const double rim = facing * facing * facing;
        for (int ch = 0; ch < 3; ++ch) {
            const double c = a * warm[ch] * 0.85 * baked * (1.0 + 0.25 * rim);
            const double got = centre_mean(px, ch);
            EXPECT_NEAR(got, 255.0 * (1.0 - std::exp(-1.3 * c)), 2.0) << "channel " << ch;
        }
    }
    // By hand, red facing x: c = 0.7874 * 0.51 * 1.25 = 0.502, byte 122.2;
    // facing the camera 0.402, byte 103.7.
    release_world_wall(wall);
}

// The fixed and the moving lights together on the same wall (baked light
// u = 0.6): n fixed lights let in (red, green, blue, as above) and k moving
// lights of colour (0.3, 0.15, 0.06), all 1.5 in front of the wall's centre
// with reach 6 (at = 0.5625, N.L = 1). The moving lights come after the
// fixed ones in one loop, each adding colour at to the torch light and to the
// specular; the fixed lights reshape the baked light as above:
//   torch = (sum of the fixed colours) at cap + k (0.3, 0.15, 0.06) at
//   specular = (sum of the fixed colours) at min(cap, 1.5) + k (0.3, 0.15, 0.06) at
//   c = a torch + 0.03 specular
// A moving light read from the wrong slot (an empty one) or a loop that ends
// after the fixed lights moves the pixels by many steps.
TEST_F(RenderWindow, FixedAndMovingLightsBothShine) {
    const uint8_t photo_byte = 200;
    const double baked = 0.6;
    WorldWall wall = make_world_wall(photo_byte);
    Material& m = wall.material;
    const float cam[4] = {0, 0, 10, -1};
    set_material_vec4(m, "Cam", cam);
    const double moving_colour[3] = {0.3, 0.15, 0.06};
    const std::vector<Vertex> quad = wall_quad(float(baked));
    const uint16_t* indices = WALL_QUAD_INDICES;
    const double a = 128.0 / 255.0 * (photo_byte / 255.0) * 2.0;
    const double at = 0.5625;
    const int cases[][2] = {{0, 2}, {1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}};
    for (const auto& lights : cases) {
        const int n = lights[0], k = lights[1];
        SCOPED_TRACE(testing::Message() << n << " fixed lights, " << k << " moving");
        float fixed_pos[32] = {}, fixed_col[32] = {}, moving_pos[16] = {}, moving_col[16] = {};
        for (int i = 0; i < 3; ++i) {
            fixed_pos[i * 4 + 2] = 1.5f;
            fixed_pos[i * 4 + 3] = 6.0f;
            fixed_col[i * 4 + i] = 1.0f;
        }
        for (int i = 0; i < k; ++i) {
            moving_pos[i * 4 + 2] = 1.5f;
            moving_pos[i * 4 + 3] = 6.0f;
            for (int ch = 0; ch < 3; ++ch) moving_col[i * 4 + ch] = float(moving_colour[ch]);
        }
        set_material_vec4_array(m, "LPos", fixed_pos, 8);
        set_material_vec4_array(m, "LCol", fixed_col, 8);
        set_material_vec4_array(m, "DPos", moving_pos, 4);
        set_material_vec4_array(m, "DCol", moving_col, 4);
        set_material_float(m, "LCount", float(n));
        const std::vector<uint8_t> px = draw_facing_camera(m, quad.data(), 4, indices, 6, 32);
        const double warm[3] = {1.0, 0.72, 0.46};
        for (int ch = 0; ch < 3; ++ch) {
            const double moving = k * moving_colour[ch] * at;
            double torch = warm[ch] * 0.85 * baked, specular = 0.0;
            if (n > 0) {
                const double cap = 1.25 * baked / (n * at);
                const double shaped = ch < n ? at : 0.0;  // light ch is let in
                torch = shaped * cap;
                specular = shaped * std::min(cap, 1.5);
            }
            const double c = a * (torch + moving) + 0.03 * (specular + moving);
            const double got = centre_mean(px, ch);
            EXPECT_NEAR(got, 255.0 * (1.0 - std::exp(-1.3 * c)), 2.0) << "channel " << ch;
        }
    }
    // By hand, two fixed and one moving, blue: torch 0 + 0.06 * 0.5625 =
    // 0.03375, c = 0.8174 * 0.03375 = 0.0276, byte 9.0;
    // red: cap = 0.75 / 1.125 = 0.667, torch 0.375 + 0.169 = 0.544,
    // specular 0.375 + 0.169, c = 0.4445, byte 111.9.
    release_world_wall(wall);
}

struct SceneStats {
    float stddev = 0;      // of luma, 0..255
    float lit = 0;         // fraction of pixels with luma above 70
    float dark = 0;        // fraction below 22
    float far_fog = 0;     // median distance to the fog colour just below the horizon
    float near_fog = 0;    // the same at the bottom of the screen
};

float median(std::vector<float> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

SceneStats measure(const std::vector<uint8_t>& px, int w, int h, const Atmosphere& atm) {
    SceneStats s;
    double sum = 0, sum2 = 0;
    size_t lit = 0, dark = 0, n = size_t(w) * size_t(h);
    for (size_t i = 0; i < n; ++i) {
        float l = luma(&px[i * 4]);
        sum += l;
        sum2 += double(l) * l;
        lit += l > 70.0f;
        dark += l < 22.0f;
    }
    double mean = sum / double(n);
    s.stddev = float(std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean)));
    s.lit = float(lit) / float(n);
    s.dark = float(dark) / float(n);
    // The middle third of the width (away from the vignette), a band of rows
    // just below the horizon and one at the bottom.
    auto band = [&](int y0, int y1) {
        std::vector<float> d;
        for (int y = y0; y < y1; ++y)
            for (int x = w / 3; x < 2 * w / 3; ++x) {
                const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                float dr = p[0] - 255 * atm.fog[0], dg = p[1] - 255 * atm.fog[1], db = p[2] - 255 * atm.fog[2];
                d.push_back(std::sqrt(dr * dr + dg * dg + db * db));
            }
        return median(d);
    };
    s.far_fog = band(h / 2 + 4, h / 2 + 24);
    s.near_fog = band(h - 60, h - 10);
    return s;
}

TEST_F(RenderWindow, HarnessScenesShowReliefLightDarkAndFog) {
    const std::string folder = ORVEK_RENDER_SHOTS;
    create_folders(folder);
    for (const char* scene : {"village", "dungeon", "crypt", "snow"}) {
        SCOPED_TRACE(scene);
        WorldState world = make_scene_world(scene);
        // A new world in the renderer's kept caches, as when the game loop
        // replaces its world: only the level is built again.
        forget_world_geometry(caches_of(world));
        int w = 0, h = 0;
        std::vector<uint8_t> px = render(world, 3, w, h);
        ASSERT_EQ(px.size(), size_t(w) * size_t(h) * 4);
        EXPECT_TRUE(write_png_file(join_path(folder, std::string(scene) + ".png"), w, h, px));
        SceneStats s = measure(px, w, h, choose_atmosphere(world.map, world.depth));
        std::printf("%s: stddev=%.1f lit=%.3f dark=%.3f far_fog=%.1f near_fog=%.1f triangles=%llu\n", scene,
                    s.stddev, s.lit, s.dark, s.far_fog, s.near_fog,
                    (unsigned long long)caches_of(world).render_cache->figures.triangles);
        EXPECT_GT(caches_of(world).render_cache->figures.triangles, 500u);
        EXPECT_GT(s.stddev, 10.0f) << "not flat";
        EXPECT_GT(s.lit, 0.05f) << "lit areas";
        EXPECT_GT(s.dark, 0.05f) << "dark areas";
        EXPECT_LT(s.far_fog * 1.5f, s.near_fog) << "the distance fades towards the fog colour";
    }
}

}  // namespace
