/*
 * Turns pairs of GLSL ES 1.00 sources into OpenGL programs, keeps them in one table with their
 * pipeline state and uniform values, and binds them for drawing. create_material takes a program
 * started earlier by prebuild_material or links one on the spot, then looks up its uniform
 * locations. The setters flush the batch and change stored values; bind_material_for_draw later
 * uploads what changed and sets depth, blending and textures. open_materials must succeed before
 * anything is drawn without a chosen material, as it makes the two defaults. close_materials
 * deletes the programs but keeps the table's length, so old ids stay invalid.
 */
#include "platform/material.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include "platform/draw_internal.h"
#include "platform/program_builder.h"

namespace {

// A declared uniform with a CPU copy of its value. The setters write `values` and raise `dirty`;
// binding for a draw uploads the value and clears the flag. A location of -1 means the program has
// no such active uniform, and the value is then stored but not uploaded.
struct UniformSlot {
    std::string name;
    UniformType type = UNIFORM_FLOAT;
    int count = 1;
    GLint location = -1;
    // Sized once at creation, count times 1, 4 or 16 floats by type; the setters never resize it.
    std::vector<float> values;
    bool dirty = false;
};

// The slot's index in MaterialData::textures fixes its texture unit: index 0 is unit 1. While
// `texture` is 0, white_texture() is bound in its place.
struct TextureSlot {
    std::string name;
    GLint location = -1;
    GLuint texture = 0;
};

// Destroying this record does not touch GL, so release_material and close_materials delete the
// program themselves before dropping it.
struct MaterialData {
    GLuint program = 0;
    PipelineState pipeline;
    std::vector<UniformSlot> uniforms;
    std::vector<TextureSlot> textures;
    GLint projection = -1, model = -1, time = -1, sampler = -1;
    // The type the program declares for _Time, which decides between uploading one float and four.
    GLenum time_type = GL_FLOAT_VEC4;
    bool drawn = false;            // drawn with at least once
};

// Ids are indices + 1 and never reused within a process, so a handle kept
// across a close and reopen of the layer finds nothing instead of another.
std::vector<std::unique_ptr<MaterialData>> g_materials;
// Totals for the whole process; closing the materials does not reset them.
ProgramFigures g_program_figures;
// Ids of the built-in materials for 2D and 3D cameras, 0 until open_materials has succeeded and
// again after close_materials.
int g_default_2d = 0;
int g_default_3d = 0;

// Vertex colors arrive as 0 to 255 per channel and are scaled here, so 128 becomes about 0.5. The
// text is ES 1.00 and goes through the same adaptation as other materials.
const char* DEFAULT_VERTEX = R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 color0;
varying lowp vec4 color;
varying vec2 uv;
uniform mat4 Model;
uniform mat4 Projection;
void main() {
    gl_Position = Projection * Model * vec4(position, 1.0);
    color = color0 / 255.0;
    uv = texcoord;
}
)";

// Texel and color are multiplied, so a white texel leaves the plain vertex color.
const char* DEFAULT_FRAGMENT = R"(#version 100
#ifdef GL_ES
precision mediump float;
#endif
varying lowp vec4 color;
varying vec2 uv;
uniform sampler2D Texture;
void main() {
    gl_FragColor = color * texture2D(Texture, uv);
}
)";

MaterialData* find_material(int id) {
    // Id 0, negative ids and ids past the end find nothing. The entry of a released material is
    // null, so a stale handle gives nullptr as well.
    if (id <= 0 || id > int(g_materials.size())) return nullptr;
    return g_materials[size_t(id - 1)].get();
}

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// Identifiers of GLSL ES 1.00 that mean something else in GLSL 3.30, and
// the ES names 3.30 replaced.
const char* replacement_for(std::string_view word, ShaderStage stage) {
    struct Pair { const char* from; const char* to; };
    static const Pair common[] = {
        // Free names in ES 1.00 that are keywords or built-ins in 3.30.
        {"texture", "orvek_texture"}, {"sample", "orvek_sample"}, {"smooth", "orvek_smooth"},
        {"flat", "orvek_flat"}, {"layout", "orvek_layout"}, {"centroid", "orvek_centroid"},
        {"noperspective", "orvek_noperspective"}, {"patch", "orvek_patch"},
        // Lookups renamed in 3.30.
        {"texture2D", "texture"}, {"texture2DProj", "textureProj"}, {"texture2DLod", "textureLod"},
        {"textureCube", "texture"}, {"textureCubeLod", "textureLod"},
    };
    // Each word is mapped once and the result is not looked up again, so texture2D becomes texture
    // and does not go on to orvek_texture.
    for (const Pair& p : common)
        if (word == p.from) return p.to;
    if (stage == STAGE_VERTEX) {
        // A varying is written by the vertex stage and read by the fragment stage, so the same
        // word turns into opposite directions.
        if (word == "attribute") return "in";
        if (word == "varying") return "out";
    } else {
        if (word == "varying") return "in";
        if (word == "gl_FragColor") return "orvek_frag_color";
    }
    return nullptr;
}

std::string shader_log(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating zero in this length; the trimming below removes it together with
    // trailing line ends and spaces.
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) {
        if (program)
            glGetProgramInfoLog(object, length, nullptr, log.data());
        else
            glGetShaderInfoLog(object, length, nullptr, log.data());
    }
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n' || log.back() == ' '))
        log.pop_back();
    return log.empty() ? std::string("no message from the driver") : log;
}

// Returns 0 on failure, with the driver's log in `error` behind a prefix naming the stage. On
// success the caller owns the shader and must delete it.
GLuint compile_stage(GLenum kind, const std::string& text, std::string& error) {
    GLuint shader = glCreateShader(kind);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") +
                shader_log(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Gives the name a declared uniform has in the adapted source. Only the orvek_ renames are
// followed: `flat` becomes `orvek_flat`, while a word mapped to a keyword or lookup is returned
// unchanged. Asking for the vertex stage is enough, because the renames of free names are in the
// table common to both stages.
std::string adapted_name(std::string_view name) {
    const char* r = replacement_for(name, STAGE_VERTEX);
    if (r && std::strncmp(r, "orvek_", 6) == 0) return r;
    return std::string(name);
}

GLenum depth_function(DepthTest t) {
    switch (t) {
        case DEPTH_LESS: return GL_LESS;
        case DEPTH_LESS_EQUAL: return GL_LEQUAL;
        case DEPTH_EQUAL: return GL_EQUAL;
        case DEPTH_GREATER: return GL_GREATER;
        case DEPTH_GREATER_EQUAL: return GL_GEQUAL;
        case DEPTH_ALWAYS: return GL_ALWAYS;
        default: return GL_ALWAYS;
    }
}

int store_material(std::unique_ptr<MaterialData> data) {
    g_materials.push_back(std::move(data));
    return int(g_materials.size());
}

// The type has to match as well as the name, so setting a vec4 uniform through the float setter
// finds nothing and changes nothing.
UniformSlot* find_uniform(Material material, std::string_view name, UniformType type) {
    MaterialData* m = find_material(material.id);
    if (!m) return nullptr;
    for (UniformSlot& u : m->uniforms)
        if (u.name == name && u.type == type) return &u;
    return nullptr;
}

void store_values(Material material, std::string_view name, UniformType type, const float* values,
                  int floats) {
    UniformSlot* u = find_uniform(material, name, type);
    if (!u) return;
    // Draws batched so far keep the old value: send them before it changes.
    draw_internal::flush_batch();
    // Clamped to the slot: an array declared with 2 vec4 holds 8 floats, so passing 3 vectors (12
    // floats) stores the first 8. Passing fewer leaves the rest as it was.
    int n = std::min(floats, int(u->values.size()));
    std::memcpy(u->values.data(), values, size_t(n) * sizeof(float));
    u->dirty = true;
}

}  // namespace

// Works in one pass over the text: comments are copied untouched, identifiers go through
// replacement_for, and other characters are copied as they stand. The line ends of the source are
// all kept, which the #line directive below depends on.
std::string adapt_glsl_es100(std::string_view source, ShaderStage stage) {
    std::string out = "#version 330 core\n";
    if (stage == STAGE_FRAGMENT) out += "out vec4 orvek_frag_color;\n";
    // Restarts the line count after the prelude, so a driver message gives the line in the ES
    // source.
    out += "#line 1\n";
    out.reserve(out.size() + source.size() + 64);
    size_t i = 0;
    bool line_start = true;
    while (i < source.size()) {
        char c = source[i];
        if (line_start) {
            // Drop the ES version line; the prelude carries ours.
            size_t j = i;
            while (j < source.size() && (source[j] == ' ' || source[j] == '\t')) ++j;
            // Skipping stops before the line end, which is then copied like any other character;
            // an empty line remains and later line numbers do not shift.
            if (source.compare(j, 8, "#version") == 0) {
                while (i < source.size() && source[i] != '\n') ++i;
                continue;
            }
        }
        line_start = false;
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i < source.size() && source[i] != '\n') out += source[i++];
            continue;
        }
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            // An unclosed comment runs to the end of the text.
            size_t end = source.find("*/", i + 2);
            end = end == std::string_view::npos ? source.size() : end + 2;
            out.append(source.substr(i, end - i));
            i = end;
            continue;
        }
        if (is_ident_start(c)) {
            // Takes the longest possible identifier, so `sampler2D` is looked up whole and the
            // entry for `sample` does not touch it.
            size_t j = i;
            while (j < source.size() && is_ident_char(source[j])) ++j;
            std::string_view word = source.substr(i, j - i);
            const char* r = replacement_for(word, stage);
            if (r)
                out += r;
            else
                out.append(word);
            i = j;
            continue;
        }
        if (c == '\n') line_start = true;
        out += c;
        ++i;
    }
    return out;
}

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

MaterialBuild build_material(const MaterialDesc& desc);

// The key a program started ahead is found by: both sources.
std::string program_key(const MaterialDesc& desc) {
    std::string key = desc.vertex_source;
    // The zero byte keeps "ab" + "c" apart from "a" + "bc". Pipeline state is left out of the key
    // because it is applied at bind time and does not affect the program.
    key += '\0';
    key += desc.fragment_source;
    return key;
}

}  // namespace

MaterialBuild create_material(const MaterialDesc& desc) {
    if (!draw_internal::layer_is_open()) {
        MaterialBuild result;
        result.error = "the drawing layer is not open";
        return result;
    }
    const auto start = std::chrono::steady_clock::now();
    MaterialBuild result = build_material(desc);
    // Failed builds are counted and timed too; a call refused because the layer is closed is not.
    g_program_figures.builds += 1;
    g_program_figures.build_seconds += seconds_since(start);
    return result;
}

ProgramFigures program_figures() { return g_program_figures; }

void prebuild_material(const MaterialDesc& desc) {
    if (!draw_internal::layer_is_open()) return;
    // Key and adapted texts are made just as in build_material, so that create_material can later
    // find this program by the same description.
    program_builder::start(program_key(desc), adapt_glsl_es100(desc.vertex_source, STAGE_VERTEX),
                           adapt_glsl_es100(desc.fragment_source, STAGE_FRAGMENT));
}

namespace {

MaterialBuild material_of_program(GLuint program, const MaterialDesc& desc);

MaterialBuild build_material(const MaterialDesc& desc) {
    MaterialBuild result;
    uint32_t ahead = 0;
    // Once take returns true its outcome is final: a program id goes on to the uniform lookup,
    // while 0 is returned as a failure without trying to link again.
    if (program_builder::take(program_key(desc), ahead, result.error)) {
        g_program_figures.built_ahead += 1;
        return ahead ? material_of_program(ahead, desc) : result;
    }
    const GLuint program = draw_internal::link_program_text(adapt_glsl_es100(desc.vertex_source, STAGE_VERTEX),
                                                            adapt_glsl_es100(desc.fragment_source, STAGE_FRAGMENT),
                                                            result.error);
    return program ? material_of_program(program, desc) : result;
}

// The material of a linked program: its uniforms' and textures' places.
MaterialBuild material_of_program(GLuint program, const MaterialDesc& desc) {
    MaterialBuild result;
    auto data = std::make_unique<MaterialData>();
    data->program = program;
    data->pipeline = desc.pipeline;
    data->projection = glGetUniformLocation(program, "Projection");
    data->model = glGetUniformLocation(program, "Model");
    data->time = glGetUniformLocation(program, "_Time");
    data->sampler = glGetUniformLocation(program, "Texture");
    if (data->time >= 0) {
        // A location says nothing about the type, so the active uniforms are searched for _Time.
        // Names longer than the buffer are cut to 63 characters, which does not disturb the
        // comparison.
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[64];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
            if (std::strcmp(name, "_Time") == 0) data->time_type = type;
        }
    }
    for (const UniformDecl& d : desc.uniforms) {
        UniformSlot u;
        u.name = d.name;
        u.type = d.type;
        // A count of 0 or less is treated as a single value.
        u.count = std::max(d.count, 1);
        std::string gl_name = adapted_name(d.name);
        u.location = glGetUniformLocation(program, gl_name.c_str());
        // Falls back to the name of the first element, `name[0]`, the form in which GL lists an
        // array.
        if (u.location < 0 && u.count > 1)
            u.location = glGetUniformLocation(program, (gl_name + "[0]").c_str());
        int per = d.type == UNIFORM_MAT4 ? 16 : d.type == UNIFORM_VEC4 ? 4 : 1;
        // Left clean on purpose of the flag: GL sets uniforms to zero at link, so this copy
        // already agrees with the program. A vec4 with count 3 gets 4 * 3 = 12 floats.
        u.values.assign(size_t(per * u.count), 0.0f);
        data->uniforms.push_back(std::move(u));
    }
    for (const std::string& name : desc.textures) {
        TextureSlot t;
        t.name = name;
        t.location = glGetUniformLocation(program, adapted_name(name).c_str());
        data->textures.push_back(std::move(t));
    }
    // Samplers never change unit: `Texture` is unit 0, named textures 1, 2, ...
    glUseProgram(program);
    // glUniform acts on the program in use, hence the glUseProgram above. The value is stored in
    // the program, so setting the samplers once is enough.
    if (data->sampler >= 0) glUniform1i(data->sampler, 0);
    for (size_t i = 0; i < data->textures.size(); ++i)
        if (data->textures[i].location >= 0) glUniform1i(data->textures[i].location, GLint(i + 1));
    result.material.id = store_material(std::move(data));
    return result;
}

}  // namespace

void release_material(Material& material) {
    MaterialData* m = find_material(material.id);
    // The built-in materials are spared because bind_material_for_draw falls back on them; the
    // caller's handle is cleared either way.
    if (m && material.id != g_default_2d && material.id != g_default_3d) {
        // Batched draws may still need this program, so they are sent first. The current material
        // is then switched away before the program and its record go.
        draw_internal::flush_batch();
        if (draw_internal::current_material() == material.id) use_default_material();
        if (draw_internal::layer_is_open()) glDeleteProgram(m->program);
        g_materials[size_t(material.id - 1)].reset();
    }
    material.id = 0;
}

void set_material_float(Material material, std::string_view name, float value) {
    store_values(material, name, UNIFORM_FLOAT, &value, 1);
}

void set_material_vec4(Material material, std::string_view name, const float value[4]) {
    store_values(material, name, UNIFORM_VEC4, value, 4);
}

void set_material_vec4_array(Material material, std::string_view name, const float* values,
                             int count) {
    store_values(material, name, UNIFORM_VEC4, values, 4 * count);
}

void set_material_mat4(Material material, std::string_view name, const Mat4& value) {
    store_values(material, name, UNIFORM_MAT4, value.m, 16);
}

void set_material_texture(Material material, std::string_view name, const Texture& texture) {
    MaterialData* m = find_material(material.id);
    if (!m) return;
    for (TextureSlot& t : m->textures)
        if (t.name == name) {
            // Draws batched so far keep the old texture. Only the GL id is stored, so the texture
            // must stay alive for as long as this material draws with it.
            draw_internal::flush_batch();
            t.texture = texture.id;
        }
}

void use_material(Material material) {
    // An unknown or released id is stored as 0, meaning the default; whether that is the 2D or the
    // 3D one is decided by the camera at draw time.
    draw_internal::set_current_material(find_material(material.id) ? material.id : 0);
}

void use_default_material() { draw_internal::set_current_material(0); }

namespace draw_internal {

bool open_materials() {
    MaterialDesc d;
    d.vertex_source = DEFAULT_VERTEX;
    d.fragment_source = DEFAULT_FRAGMENT;
    d.pipeline.alpha_blend = true;
    MaterialBuild two = create_material(d);
    // The second default shares sources and blending with the first and adds a depth test and
    // depth writes for 3D cameras.
    d.pipeline.depth_test = DEPTH_LESS_EQUAL;
    d.pipeline.depth_write = true;
    MaterialBuild three = create_material(d);
    // The default ids are set only when both builds worked, so a failed opening does not leave one
    // default without the other.
    if (!two.ok() || !three.ok()) {
        std::fprintf(stderr, "draw: default shader: %s%s\n", two.error.c_str(), three.error.c_str());
        return false;
    }
    g_default_2d = two.material.id;
    g_default_3d = three.material.id;
    return true;
}

GLuint link_program_text(const std::string& vertex_text, const std::string& fragment_text, std::string& error) {
    GLuint vs = compile_stage(GL_VERTEX_SHADER, vertex_text, error);
    if (!vs) return 0;
    GLuint fs = compile_stage(GL_FRAGMENT_SHADER, fragment_text, error);
    if (!fs) {
        // No program holds this shader yet, so it has to be deleted by hand.
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute places take effect only at link time, so they are bound before it. Fixed numbers
    // let one vertex layout serve every program linked here.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texcoord");
    glBindAttribLocation(program, 2, "color0");
    glBindAttribLocation(program, 3, "normal");
    // Must be the output name that adapt_glsl_es100 declares and puts in place of gl_FragColor.
    glBindFragDataLocation(program, 0, "orvek_frag_color");
    glLinkProgram(program);
    // An attached shader is only marked for deletion; GL frees it when the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "link: " + shader_log(program, true);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void close_materials() {
    program_builder::stop();
    // Entries are emptied but the vector keeps its length: after 5 materials, the first one of the
    // next opening gets id 6.
    for (auto& m : g_materials)
        if (m) {
            glDeleteProgram(m->program);
            m.reset();
        }
    g_default_2d = g_default_3d = 0;
}

bool bind_material_for_draw(int material, uint32_t texture) {
    MaterialData* m = find_material(material);
    // Id 0 and stale ids end up here and get the default that fits the current camera.
    if (!m) m = find_material(camera_is_3d() ? g_default_3d : g_default_2d);
    if (!m) return false;
    const bool first = !m->drawn;
    m->drawn = true;
    glUseProgram(m->program);
    const PipelineState& p = m->pipeline;
    // GL writes no depth while the depth test is disabled. A material that writes depth without
    // testing therefore keeps the test enabled with GL_ALWAYS.
    if (p.depth_test == DEPTH_NONE && !p.depth_write) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(p.depth_test == DEPTH_NONE ? GL_ALWAYS : depth_function(p.depth_test));
    }
    glDepthMask(p.depth_write ? GL_TRUE : GL_FALSE);
    if (p.alpha_blend) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that the target stays opaque: source alpha 0.5 over 1 gives
        // 0.5 + 0.5 * 1 = 1, where the color factors would give 0.5 * 0.5 + 0.5 * 1 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    if (m->projection >= 0) glUniformMatrix4fv(m->projection, 1, GL_FALSE, current_projection().m);
    if (m->model >= 0) {
        static const Mat4 identity;
        // Model is set to identity for each draw, so vertices must already be in the space that
        // Projection expects.
        glUniformMatrix4fv(m->model, 1, GL_FALSE, identity.m);
    }
    if (m->time >= 0) {
        float t = layer_time();
        if (m->time_type == GL_FLOAT) {
            glUniform1f(m->time, t);
        } else {
            // Carries the time with its sine and cosine; at time 0 the shader sees (0, 0, 1, 0).
            float v[4] = {t, std::sin(t), std::cos(t), 0};
            glUniform4fv(m->time, 1, v);
        }
    }
    for (UniformSlot& u : m->uniforms) {
        // Uniform values persist in the program between draws, so only changed ones are uploaded.
        if (!u.dirty || u.location < 0) continue;
        switch (u.type) {
            case UNIFORM_FLOAT: glUniform1fv(u.location, u.count, u.values.data()); break;
            case UNIFORM_VEC4: glUniform4fv(u.location, u.count, u.values.data()); break;
            case UNIFORM_MAT4: glUniformMatrix4fv(u.location, u.count, GL_FALSE, u.values.data()); break;
        }
        u.dirty = false;
    }
    for (size_t i = 0; i < m->textures.size(); ++i) {
        // These units must agree with the sampler numbers set in material_of_program: index 0 goes
        // to unit 1.
        glActiveTexture(GLenum(GL_TEXTURE1 + i));
        glBindTexture(GL_TEXTURE_2D, m->textures[i].texture ? m->textures[i].texture : white_texture());
    }
    // Unit 0 comes last so that it is the active unit when this returns.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : white_texture());
    return first;
}

void draw_bound_triangles(int index_count, bool first_draw, int first_index) {
    // With an index buffer bound, glDrawElements reads this pointer as a byte offset: first_index
    // 6 gives 6 * 2 = 12.
    const void* offset = reinterpret_cast<const void*>(size_t(first_index) * sizeof(uint16_t));
    if (!first_draw) {
        glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_SHORT, offset);
        return;
    }
    // Drivers may put off part of a program's compilation until its first draw, so that draw is
    // timed apart. This is CPU time spent in the call, as glDrawElements does not wait for the GPU
    // to finish.
    const auto start = std::chrono::steady_clock::now();
    glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_SHORT, offset);
    g_program_figures.first_draws += 1;
    g_program_figures.first_draw_seconds += seconds_since(start);
}

}  // namespace draw_internal
