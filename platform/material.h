// Materials: a GLSL ES 1.00 vertex and fragment program, adapted at load
// time for the 3.3 core context, with declared uniforms and named textures
// and a pipeline state. Every material also gets `Projection` (the camera),
// `Model` (identity), `_Time` (vec4: seconds since start, its sine, its
// cosine, 0; or a float) and the sampler `Texture` (the draw call's texture).
//
// A uniform set on a material applies to the draws issued after the call.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/draw.h"

enum UniformType : uint8_t { UNIFORM_FLOAT = 0, UNIFORM_VEC4 = 1, UNIFORM_MAT4 = 2 };

struct UniformDecl {
    std::string name;
    UniformType type = UNIFORM_FLOAT;
    int count = 1;                 // array length
};

enum DepthTest : uint8_t {
    DEPTH_NONE = 0, DEPTH_LESS, DEPTH_LESS_EQUAL, DEPTH_EQUAL, DEPTH_GREATER,
    DEPTH_GREATER_EQUAL, DEPTH_ALWAYS,
};

struct PipelineState {
    DepthTest depth_test = DEPTH_NONE;
    bool depth_write = false;
    bool alpha_blend = false;      // source alpha, one minus source alpha
};

struct MaterialDesc {
    std::string vertex_source;     // GLSL ES 1.00
    std::string fragment_source;   // GLSL ES 1.00
    std::vector<UniformDecl> uniforms;
    std::vector<std::string> textures;
    PipelineState pipeline;
};

struct Material { int id = 0; };   // 0 is no material

struct MaterialBuild {
    Material material;             // id 0 when the build failed
    std::string error;             // the stage and the driver's message when it failed
    bool ok() const { return material.id != 0; }
};

// Never fatal: a compile or link failure comes back as text.
MaterialBuild create_material(const MaterialDesc& desc);

// Starts compiling and linking the material's program on a thread of its
// own (where the system gives one), so that a create_material of the same
// sources later takes it, waiting only for what is left, with the same
// result (a failure comes back from create_material the same way). Nothing
// is built twice: a second call for the same sources before it is taken
// does nothing. Without builder threads (ORVEK_PROGRAM_THREADS=0, one core,
// or the driver refusing a second context) it does nothing.
void prebuild_material(const MaterialDesc& desc);
void release_material(Material& material);

// Programs compiled and linked since the process started (failed builds
// too) and the time it took; and the first draw with each program, where a
// driver may compile the program's machine code for the pipeline state it
// meets (the software rasteriser does), timed on the CPU.
struct ProgramFigures {
    uint64_t builds = 0;
    double build_seconds = 0;      // on the drawing thread (a program built ahead: the wait for it)
    uint64_t built_ahead = 0;      // of the builds, those taken from prebuild_material
    uint64_t first_draws = 0;
    double first_draw_seconds = 0;
};
ProgramFigures program_figures();

// The GLSL 3.30 core text a GLSL ES 1.00 source becomes.
enum ShaderStage : uint8_t { STAGE_VERTEX = 0, STAGE_FRAGMENT = 1 };
std::string adapt_glsl_es100(std::string_view source, ShaderStage stage);

// Setting a name that was not declared does nothing.
void set_material_float(Material material, std::string_view name, float value);
void set_material_vec4(Material material, std::string_view name, const float value[4]);
void set_material_vec4_array(Material material, std::string_view name, const float* values,
                             int count);
void set_material_mat4(Material material, std::string_view name, const Mat4& value);
void set_material_texture(Material material, std::string_view name, const Texture& texture);

// Draws after this use the material until use_default_material.
void use_material(Material material);
void use_default_material();
