// Materials, meshes and the 3D camera of the drawing layer in a real GL window.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <thread>
#include <vector>
#include "platform/draw.h"
#include "platform/material.h"
#include "platform/mesh_draw.h"
#include "platform/texture.h"
#include "platform/window.h"

namespace {

// One hidden window, and with it one GL context, serves the whole suite, while each test draws
// into a fresh 64x64 target. A test that leaves a material selected would pass it on to the next,
// so they return to the default one before the frame ends.
class Materials : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowConfig config;
        config.hidden = true;
        config.title = "material test";
        ASSERT_TRUE(open_window(config));
    }
    static void TearDownTestSuite() { close_window(); }

    RenderTarget target;
    void SetUp() override { target = create_render_target(64, 64, true, FILTER_NEAREST); }
    void TearDown() override { release_render_target(target); }

    // The camera is set before the clear so that the clear, like the draws after it, lands in the
    // target and not in the window. Each caller must finish with end_draw_frame() before it reads
    // pixels.
    void begin() {
        begin_draw_frame();
        set_camera_2d(camera_2d_for_target(target));
        clear_background(Color{0, 0, 0, 255});
    }
    // Reads back the whole target for one pixel, so tests with many probes fetch the bytes once
    // themselves. x and y must lie in 0..63; they are not checked.
    Color pixel(int x, int y) {
        std::vector<uint8_t> p = read_render_target_rgba(target);
        size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return Color{p[i], p[i + 1], p[i + 2], p[i + 3]};
    }
};

// The margin of 2 takes up rounding to 8 bits: 0.25 * 255 is 63.75 and is expected as 64. Alpha is
// not compared.
void expect_rgb(Color got, int r, int g, int b) {
    EXPECT_NEAR(got.r, r, 2);
    EXPECT_NEAR(got.g, g, 2);
    EXPECT_NEAR(got.b, b, 2);
}

// Colours reach the shader as 0..255 and are scaled here, whereas the normal passes through with
// all four components. Model and Projection are filled in by the drawing layer: no test declares
// or sets them.
const char* PLAIN_VERTEX = R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 color0;
attribute vec4 normal;
varying lowp vec4 v_color;
varying vec2 v_uv;
varying vec4 v_normal;
uniform mat4 Model;
uniform mat4 Projection;
void main() {
    gl_Position = Projection * Model * vec4(position, 1.0);
    v_color = color0 / 255.0;
    v_uv = texcoord;
    v_normal = normal;
}
)";

TEST_F(Materials, EveryAdaptationPathBuildsAndDrawsWithItsUniforms) {
    struct Case {
        const char* name;
        std::string vertex, fragment;
        std::vector<UniformDecl> uniforms;
        std::vector<std::string> textures;
        int r, g, b;   // expected colour of a white rectangle
    };
    // Expected colours, case by case. First: red (0.2 + 0) * 2 = 0.4 gives 102, green (0 + 0.4) *
    // 2 = 0.8 gives 204, and blue has no input. Second: the texture's red 1.0 times 0.5 gives 128,
    // with blue fixed at 1. Third: step() gives 1 for any time from zero up. Fourth: green is full
    // only if _Time.y is the sine of _Time.x, within 0.01.
    const std::vector<Case> cases = {
        {"version line, precision block, every uniform kind",
         R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 color0;
varying lowp vec4 v_color;
varying vec2 v_uv;
uniform mat4 Model;
uniform mat4 Projection;
uniform mat4 Shift;
void main() {
    gl_Position = Projection * Model * Shift * vec4(position, 1.0);
    v_color = color0 / 255.0;
    v_uv = texcoord;
})",
         R"(#version 100
#ifdef GL_ES
precision mediump float;
#endif
varying lowp vec4 v_color;
varying vec2 v_uv;
uniform vec4 Tint;
uniform vec4 LCol[8];
uniform float Gain;
uniform sampler2D Texture;
uniform sampler2D Extra;
void main() {
    vec4 extra = texture2D(Extra, vec2(0.5, 0.5));
    gl_FragColor = vec4((Tint.rgb + LCol[5].rgb) * Gain * extra.rgb, 1.0) * texture2D(Texture, v_uv) * v_color;
})",
         {{"Shift", UNIFORM_MAT4, 1}, {"Tint", UNIFORM_VEC4, 1}, {"LCol", UNIFORM_VEC4, 8},
          {"Gain", UNIFORM_FLOAT, 1}},
         {"Extra"},
         102, 204, 0},
        {"no version line, ES names that 3.30 reserves, keywords in comments",
         R"(// attribute varying texture2D gl_FragColor
attribute vec3 position;
attribute vec2 texcoord;
varying vec2 uv;
uniform mat4 Model;
uniform mat4 Projection;
void main() {
    /* varying */ gl_Position = Projection * Model * vec4(position, 1.0);
    uv = texcoord;
})",
         R"(precision mediump float;
varying vec2 uv;
uniform sampler2D texture;
void main() {
    float sample = 0.5;
    vec4 smooth = texture2D(texture, uv);
    gl_FragColor = vec4(smooth.r * sample, 0.0, 1.0, 1.0);
})",
         {},
         {"texture"},
         128, 0, 255},
        {"_Time as a float",
         PLAIN_VERTEX,
         R"(#version 100
precision mediump float;
uniform float _Time;
void main() {
    gl_FragColor = vec4(step(0.0, _Time), 0.25, 0.0, 1.0);
})",
         {}, {}, 255, 64, 0},
        {"_Time as a vec4",
         PLAIN_VERTEX,
         R"(#version 100
precision mediump float;
uniform vec4 _Time;
void main() {
    float check = abs(sin(_Time.x) - _Time.y) < 0.01 ? 1.0 : 0.0;
    gl_FragColor = vec4(0.0, check, 0.0, 1.0);
})",
         {}, {}, 0, 255, 0},
    };
    // The blue of 128 makes this texture differ from plain white. A single texel gives the same
    // colour wherever it is sampled.
    const uint8_t yellowish[4] = {255, 255, 128, 255};
    Texture extra = create_texture_rgba8(1, 1, yellowish);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaterialDesc desc;
        desc.vertex_source = c.vertex;
        desc.fragment_source = c.fragment;
        desc.uniforms = c.uniforms;
        desc.textures = c.textures;
        MaterialBuild build = create_material(desc);
        ASSERT_TRUE(build.ok()) << build.error;
        // The setters below run for every case, though only the first declares these uniforms.
        // Setting a name that a material lacks must do nothing, or the later cases would fail.
        Mat4 identity;
        set_material_mat4(build.material, "Shift", identity);
        const float tint[4] = {0.2f, 0, 0, 1};
        set_material_vec4(build.material, "Tint", tint);
        // Eight vec4 laid end to end: element 5, component 1 is float 21, the green of LCol[5].
        // Using an element other than the first shows that the whole array is uploaded.
        float lights[32] = {};
        lights[5 * 4 + 1] = 0.4f;
        set_material_vec4_array(build.material, "LCol", lights, 8);
        set_material_float(build.material, "Gain", 2.0f);
        set_material_texture(build.material, "Extra", extra);
        set_material_texture(build.material, "texture", extra);
        begin();
        use_material(build.material);
        draw_rectangle(8, 8, 48, 48, Color{255, 255, 255, 255});
        use_default_material();
        end_draw_frame();
        expect_rgb(pixel(32, 32), c.r, c.g, c.b);
        release_material(build.material);
    }
    release_texture(extra);
}

// Both rectangles belong to one frame and one material, so a layer that gathers draws has to
// submit the first before it takes the new value. If it kept only the last value, both halves
// would come out green.
TEST_F(Materials, AUniformAppliesToTheDrawsAfterIt) {
    MaterialDesc desc;
    desc.vertex_source = PLAIN_VERTEX;
    desc.fragment_source = R"(#version 100
precision mediump float;
uniform vec4 Tint;
void main() { gl_FragColor = Tint; })";
    desc.uniforms = {{"Tint", UNIFORM_VEC4, 1}};
    MaterialBuild build = create_material(desc);
    ASSERT_TRUE(build.ok()) << build.error;
    begin();
    use_material(build.material);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    set_material_vec4(build.material, "Tint", red);
    draw_rectangle(0, 0, 32, 64, Color{255, 255, 255, 255});
    set_material_vec4(build.material, "Tint", green);
    draw_rectangle(32, 0, 32, 64, Color{255, 255, 255, 255});
    use_default_material();
    end_draw_frame();
    expect_rgb(pixel(10, 32), 255, 0, 0);
    expect_rgb(pixel(50, 32), 0, 255, 0);
    release_material(build.material);
}

TEST_F(Materials, BrokenShadersReturnTheirErrorAndDrawingGoesOn) {
    struct Case { const char* name; std::string vertex, fragment; const char* stage; };
    // One failure for each stage: a missing semicolon, a vec3 assigned to the vec4 gl_Position,
    // and two shaders that compile alone but declare the varying differently. The last field is
    // the prefix that tells the caller which stage failed.
    const Case cases[] = {
        {"fragment syntax", PLAIN_VERTEX, "void main() { gl_FragColor = vec4(1.0) }", "fragment shader: "},
        {"vertex type", "attribute vec3 position; void main() { gl_Position = position; }",
         "void main() { gl_FragColor = vec4(1.0); }", "vertex shader: "},
        {"link: stages disagree on a varying's type",
         "attribute vec3 position; varying vec3 shade; void main() { shade = position; gl_Position = vec4(position, 1.0); }",
         "varying vec4 shade; void main() { gl_FragColor = shade; }", "link: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaterialDesc desc;
        desc.vertex_source = c.vertex;
        desc.fragment_source = c.fragment;
        MaterialBuild build = create_material(desc);
        EXPECT_FALSE(build.ok());
        EXPECT_EQ(build.material.id, 0);
        EXPECT_EQ(build.error.rfind(c.stage, 0), 0u) << build.error;
        // More than three characters must follow the prefix, so that the compiler's or linker's
        // own message is passed on and not the stage name alone.
        EXPECT_GT(build.error.size(), std::string(c.stage).size() + 3) << build.error;
        // A failed material selects nothing: drawing stays on the default one.
        begin();
        use_material(build.material);
        draw_rectangle(0, 0, 64, 64, Color{10, 200, 30, 255});
        end_draw_frame();
        expect_rgb(pixel(32, 32), 10, 200, 30);
    }
}

// A program started ahead on a builder thread is taken by the material of the
// same sources: its uniform places are found and it draws as one built here;
// it is taken once (the next material of the same sources is built here), a
// second start before it is taken builds nothing more, and sources that fail
// fail the same way, with the same stage and message.
TEST_F(Materials, AProgramBuiltAheadIsTakenOnceAndFailsAsOneBuiltHere) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no builder thread";
    MaterialDesc desc;
    desc.vertex_source = PLAIN_VERTEX;
    desc.fragment_source = R"(#version 100
precision mediump float;
uniform vec4 Tint;
uniform float Gain;
void main() { gl_FragColor = vec4(Tint.rgb * Gain, 1.0); })";
    desc.uniforms = {{"Tint", UNIFORM_VEC4, 1}, {"Gain", UNIFORM_FLOAT, 1}};
    // The figures are running totals that earlier tests have already raised, so only differences
    // from this snapshot mean anything.
    const ProgramFigures before = program_figures();
    prebuild_material(desc);
    prebuild_material(desc);
    MaterialBuild ahead = create_material(desc);
    ASSERT_TRUE(ahead.ok()) << ahead.error;
    EXPECT_EQ(program_figures().built_ahead - before.built_ahead, 1u);
    MaterialBuild here = create_material(desc);
    ASSERT_TRUE(here.ok()) << here.error;
    EXPECT_EQ(program_figures().built_ahead - before.built_ahead, 1u) << "built ahead twice";
    // Three requests came before the last create_material(), yet only two programs were built: one
    // ahead and one here. A second prebuild that did work would make it three.
    EXPECT_EQ(program_figures().builds - before.builds, 2u);
    EXPECT_NE(ahead.material.id, here.material.id);

    // Each product comes to 1.0, as 0.5 * 2 and 0.25 * 4, but from different values. If the two
    // materials shared uniform storage, the later settings would replace the earlier ones and the
    // left half would not be red.
    const float red[4] = {0.5f, 0, 0, 1}, green[4] = {0, 0.25f, 0, 1};
    set_material_vec4(ahead.material, "Tint", red);
    set_material_float(ahead.material, "Gain", 2.0f);
    set_material_vec4(here.material, "Tint", green);
    set_material_float(here.material, "Gain", 4.0f);
    begin();
    use_material(ahead.material);
    draw_rectangle(0, 0, 32, 64, Color{255, 255, 255, 255});
    use_material(here.material);
    draw_rectangle(32, 0, 32, 64, Color{255, 255, 255, 255});
    use_default_material();
    end_draw_frame();
    expect_rgb(pixel(10, 32), 255, 0, 0);
    expect_rgb(pixel(50, 32), 0, 255, 0);
    release_material(ahead.material);
    release_material(here.material);

    struct Case { const char* name; std::string vertex, fragment; };
    const Case broken[] = {
        {"fragment syntax", PLAIN_VERTEX, "void main() { gl_FragColor = vec4(0.5) }"},
        {"link: stages disagree on a varying's type",
         "attribute vec3 position; varying vec3 tone; void main() { tone = position; gl_Position = vec4(position, 1.0); }",
         "varying vec4 tone; void main() { gl_FragColor = tone; }"},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        MaterialDesc bad;
        bad.vertex_source = c.vertex;
        bad.fragment_source = c.fragment;
        // Built here first, while nothing is waiting for these sources; after the prebuild, this
        // call would take the prepared result and there would be no independent message to compare
        // with.
        const MaterialBuild built_here = create_material(bad);
        ASSERT_FALSE(built_here.ok());
        const uint64_t ahead_before = program_figures().built_ahead;
        prebuild_material(bad);
        const MaterialBuild built_ahead = create_material(bad);
        // A failed program counts as built ahead too: its error is kept and handed over in the
        // same way as a finished program.
        EXPECT_EQ(program_figures().built_ahead - ahead_before, 1u);
        EXPECT_FALSE(built_ahead.ok());
        EXPECT_EQ(built_ahead.material.id, 0);
        EXPECT_EQ(built_ahead.error, built_here.error);
    }
}

// The shader turns attributes into colour: normal.w / 10 to red, u + normal.y to green, vertex
// blue to blue. Left gives 0.5, 0.25 and 200, so 128, 64, 200; right gives 0.2, 0.5 + 0.25 and 40,
// so 51, 191, 40. One quad is uploaded and the other passed at the draw, so both routes must agree
// on the vertex layout.
TEST_F(Materials, MeshesReadEveryVertexAttribute) {
    MaterialDesc desc;
    desc.vertex_source = PLAIN_VERTEX;
    desc.fragment_source = R"(#version 100
precision mediump float;
varying lowp vec4 v_color;
varying vec2 v_uv;
varying vec4 v_normal;
void main() { gl_FragColor = vec4(v_normal.w / 10.0, v_uv.x + v_normal.y, v_color.b, 1.0); }
)";
    MaterialBuild build = create_material(desc);
    ASSERT_TRUE(build.ok()) << build.error;
    // Builds a quad over the full height from x0 to x1, with the same attributes at all four
    // corners so that nothing varies across it. Fields not set here stay zero.
    auto quad = [](float x0, float x1, float w, float u, float ny, uint8_t blue) {
        std::vector<Vertex> v(4);
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {0, 0, 64, 64};
        for (int i = 0; i < 4; ++i) {
            v[i].x = xs[i];
            v[i].y = ys[i];
            v[i].u = u;
            v[i].b = blue;
            v[i].a = 255;
            v[i].ny = ny;
            v[i].nw = w;
        }
        return v;
    };
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<Vertex> left = quad(0, 32, 5, 0.25f, 0, 200);
    std::vector<Vertex> right = quad(32, 64, 2, 0.5f, 0.25f, 40);
    GpuMesh mesh = upload_mesh(left.data(), 4, indices, 6);
    ASSERT_NE(mesh.vertex_buffer, 0u);
    begin();
    use_material(build.material);
    draw_gpu_mesh(mesh, nullptr);
    draw_mesh(right.data(), 4, indices, 6, nullptr);
    use_default_material();
    end_draw_frame();
    expect_rgb(pixel(16, 32), 128, 64, 200);
    expect_rgb(pixel(48, 32), 51, 191, 40);
    // Released only after end_draw_frame(), when the draws that use its buffers have been
    // submitted.
    release_mesh(mesh);
    release_material(build.material);
}

// A mesh streamed once and drawn in ranges, each with the material current
// at its draw: the left quad's indices come first, the right quad's after.
TEST_F(Materials, AStreamedMeshDrawsEachRangeWithItsOwnMaterial) {
    // The colour is written into the shader as a constant, so a pixel shows which material drew it
    // whatever the vertices hold.
    auto solid = [](const char* colour) {
        MaterialDesc desc;
        desc.vertex_source = PLAIN_VERTEX;
        desc.fragment_source = std::string("#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = ") +
                               colour + "; }\n";
        return create_material(desc);
    };
    MaterialBuild red = solid("vec4(1.0, 0.0, 0.0, 1.0)");
    MaterialBuild green = solid("vec4(0.0, 1.0, 0.0, 1.0)");
    ASSERT_TRUE(red.ok()) << red.error;
    ASSERT_TRUE(green.ok()) << green.error;
    std::vector<Vertex> v(8);
    const float xs[8] = {0, 32, 32, 0, 32, 64, 64, 32}, ys[8] = {0, 0, 64, 64, 0, 0, 64, 64};
    for (int i = 0; i < 8; ++i) {
        v[size_t(i)].x = xs[i];
        v[size_t(i)].y = ys[i];
        v[size_t(i)].a = 255;
    }
    // The second quad's indices count from the start of the whole vertex array (4 to 7), not from
    // its own first vertex, so a range needs no vertex offset.
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    begin();
    // Uploaded before either material is chosen; changing the material between ranges must not
    // discard or replace the streamed data.
    stream_mesh(v.data(), 8, indices, 12);
    use_material(red.material);
    draw_streamed_range(0, 6, nullptr);
    use_material(green.material);
    // The range starts at index 6 of 12, so a count of 100 would run 94 past the end if it were
    // taken as given.
    draw_streamed_range(6, 100, nullptr);  // clamped to the six left
    use_default_material();
    end_draw_frame();
    expect_rgb(pixel(16, 32), 255, 0, 0);
    expect_rgb(pixel(48, 32), 0, 255, 0);
    release_material(red.material);
    release_material(green.material);
}

TEST_F(Materials, ThreeDCameraWithDepthKeepsTheNearerSurface) {
    auto square = [](float half, float z, Color c) {
        std::vector<Vertex> v(4);
        const float xs[4] = {-half, half, half, -half}, ys[4] = {-half, -half, half, half};
        for (int i = 0; i < 4; ++i) {
            v[i].x = xs[i];
            v[i].y = ys[i];
            v[i].z = z;
            v[i].r = c.r;
            v[i].g = c.g;
            v[i].b = c.b;
            v[i].a = 255;
        }
        return v;
    };
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The camera stands at z = 5, so the squares are 4 and 6 away. With a view angle of 1 radian,
    // half the view is 2.19 high at the first and 3.28 at the second. The near square therefore
    // covers about 7 pixels each side of the centre and the far one about 29, so pixel (4, 4) sees
    // only the far square.
    std::vector<Vertex> near_square = square(0.5f, 1, Color{255, 0, 0, 255});
    std::vector<Vertex> far_square = square(3, -1, Color{0, 255, 0, 255});
    // begin() is not used here because it would set the 2D camera; this camera names the target
    // itself, and again it is set before the clear.
    begin_draw_frame();
    Camera3D camera;
    camera.position[2] = 5;
    camera.target[2] = 0;
    camera.fovy = 1.0f;
    camera.render_target = &target;
    set_camera_3d(camera);
    clear_background(Color{0, 0, 0, 255});
    draw_mesh(near_square.data(), 4, indices, 6, nullptr);
    // Being drawn last, this square would cover the red one at the centre if depth were not
    // compared.
    draw_mesh(far_square.data(), 4, indices, 6, nullptr);   // drawn later, further away
    end_draw_frame();
    expect_rgb(pixel(32, 32), 255, 0, 0);
    expect_rgb(pixel(4, 4), 0, 255, 0);
    // The matrix the renderer culls with maps the target point to the centre.
    Mat4 vp = camera_3d_view_projection(camera);
    // Elements 12 to 15 are the matrix's last column, which is where the origin lands. The camera
    // looks at the origin, so x / w and y / w must both be zero.
    EXPECT_NEAR(vp.m[12] / vp.m[15], 0.0f, 1e-5f);
    EXPECT_NEAR(vp.m[13] / vp.m[15], 0.0f, 1e-5f);
}

TEST_F(Materials, TexturesRepeatAndSampleTheirMipmaps) {
    // Red | blue, repeated twice across the target.
    const uint8_t stripes[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    TextureOptions repeat;
    repeat.filter = FILTER_NEAREST;
    repeat.repeat = true;
    Texture wrap = create_texture_rgba8(2, 1, stripes, repeat);
    // One-pixel black and white checks: from far away their mipmaps are grey.
    std::vector<uint8_t> checks(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 4; ++c) checks[size_t((y * 64 + x) * 4 + c)] = (c == 3 || (x + y) % 2) ? 255 : 0;
    TextureOptions mipmapped;
    mipmapped.mipmaps = true;
    Texture fine = create_texture_rgba8(64, 64, checks.data(), mipmapped);
    begin();
    TextureDrawParams p;
    p.dest_w = 64;
    p.dest_h = 32;
    // The source is four texels wide on a texture of two, so it repeats once more. Each texel
    // covers 16 pixels, and the probes at 8, 24, 40 and 56 sit mid-stripe. Without repeating, the
    // probe at 40 could not be red again.
    p.source_w = 4;
    p.source_h = 1;
    draw_texture_ex(wrap, 0, 0, Color{255, 255, 255, 255}, p);
    TextureDrawParams small;
    small.dest_w = 5;   // off the texel grid: without mipmaps this pixel is no grey
    small.dest_h = 5;
    draw_texture_ex(fine, 30, 50, Color{255, 255, 255, 255}, small);
    end_draw_frame();
    std::vector<uint8_t> px = read_render_target_rgba(target);
    auto red_at = [&](int x, int y) { return px[size_t((y * 64 + x) * 4)]; };
    EXPECT_EQ(red_at(8, 10), 255);
    EXPECT_EQ(red_at(24, 10), 0);
    EXPECT_EQ(red_at(40, 10), 255);
    EXPECT_EQ(red_at(56, 10), 0);
    // 64 texels over 5 pixels is 12.8 texels a pixel, far below the full-size level. Every smaller
    // level averages equal parts black and white, hence about 128.
    EXPECT_NEAR(red_at(31, 51), 128, 12);
    release_texture(wrap);
    release_texture(fine);
}

TEST_F(Materials, AMipmappedTextureReadsTheNearestLevelOrBlendsTwo) {
    // Black and white checks of 2 x 2 texels: level 1 holds one-texel checks,
    // level 2 is grey. Drawn 2^1.25 times smaller, a pixel between those
    // levels either reads level 1 alone, or three quarters of it blended with
    // a quarter of level 2's grey: the checks' swing about the grey shrinks
    // to three quarters.
    std::vector<uint8_t> checks(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 4; ++c)
                checks[size_t((y * 64 + x) * 4 + c)] = (c == 3 || (x / 2 + y / 2) % 2) ? 255 : 0;
    TextureOptions nearest_level;
    nearest_level.mipmaps = true;
    nearest_level.blend_mip_levels = false;
    // Copied from the other options so that the two textures differ in this one setting and the
    // comparison measures nothing else.
    TextureOptions blended = nearest_level;
    blended.blend_mip_levels = true;
    Texture one = create_texture_rgba8(64, 64, checks.data(), nearest_level);
    Texture two = create_texture_rgba8(64, 64, checks.data(), blended);
    // A texture keeps its choice of levels when its filter is set again.
    set_texture_filter(one, FILTER_LINEAR);
    begin();
    TextureDrawParams p;
    p.dest_w = 27;  // 64 / 27 texels a pixel: level 1.245
    p.dest_h = 27;
    draw_texture_ex(one, 2, 2, Color{255, 255, 255, 255}, p);
    draw_texture_ex(two, 34, 2, Color{255, 255, 255, 255}, p);
    end_draw_frame();
    std::vector<uint8_t> px = read_render_target_rgba(target);
    // The mean distance of the red channel from the grey, inside each square.
    auto swing = [&](int left) {
        double sum = 0;
        int n = 0;
        for (int y = 4; y < 27; ++y)
            for (int x = left + 2; x < left + 25; ++x, ++n) sum += std::abs(double(px[size_t((y * 64 + x) * 4)]) - 127.5);
        return sum / n;
    };
    const double nearest_swing = swing(2), blended_swing = swing(34);
    // Also keeps the division below meaningful, since a swing near zero would make the ratio
    // arbitrary.
    EXPECT_GT(nearest_swing, 15.0);  // level 1's checks, not level 2's grey
    // Level 1.245 takes 0.245 of its colour from the grey level, which leaves 1 - 0.245 = 0.755 of
    // the swing. If both textures chose levels in the same way, the ratio would be about 1, well
    // outside the margin of 0.08.
    EXPECT_NEAR(blended_swing / nearest_swing, 0.755, 0.08) << nearest_swing << " " << blended_swing;
    release_texture(one);
    release_texture(two);
}

}  // namespace
