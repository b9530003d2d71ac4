// The scene renderer's GLSL ES 1.00 programs, embedded as text.
#include "render/shader_sources.h"

// The opening of every fragment program: GLSL ES 1.00 at high precision.
#define FRAGMENT_PREAMBLE "#version 100\n#ifdef GL_ES\nprecision highp float;\n#endif\n"

// A hash of a 2D point to 0..1, for the programs that scatter detail.
#define GLSL_HASH2                                         \
    "float hash2(vec2 p) {\n"                              \
    "    vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);\n" \
    "    q += dot(q, q.yzx + 33.33);\n"                   \
    "    return fract((q.x + q.y) * q.z);\n"              \
    "}\n"

// The world vertex program: shared by the world, glow, book and sky
// materials. Meshes are built in world coordinates (Model is the identity).
// With ViewModel 1 every fragment is pulled into the nearest 1.5 % of the
// depth range, keeping its own order.
const char* const WORLD_VERTEX_SOURCE = R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 color0;
attribute vec4 normal;
uniform mat4 Projection;
uniform mat4 Model;
uniform float ViewModel;
varying lowp vec4 v_color;
varying highp vec2 v_uv;
varying highp float v_depth;
varying highp vec3 v_pos;
varying highp vec4 v_normal;
void main() {
    vec4 p = Projection * Model * vec4(position, 1.0);
    p.z = mix(p.z, -0.97 * p.w + 0.03 * p.z, ViewModel);
    gl_Position = p;
    v_color = color0 / 255.0;
    v_uv = texcoord;
    v_depth = p.w;
    v_pos = position;
    v_normal = normal;
}
)";

// The lit world. Per pixel: the surface treatment of its kind (photo texture
// or procedural height field, bump and finish), then the fixed lights
// reshaping the baked light, the moving lights, the lantern, moonlight with
// the shadow map, hemispheric ambient, rim, emission, the tone curve, fog and
// the arena's distance haze. NO_SHADOW_MAP and NO_MIST leave out the shadow
// taps and the haze (render/world_variants.h: the place's features).
const char* const WORLD_FRAGMENT_SOURCE = FRAGMENT_PREAMBLE R"(varying lowp vec4 v_color;
varying highp vec2 v_uv;
varying highp float v_depth;
varying highp vec3 v_pos;
varying highp vec4 v_normal;
uniform float ViewModel;
uniform vec4 Fog;
uniform vec4 Amb;
uniform vec4 ValleyMist;
uniform vec4 Cam;
uniform vec4 Lantern;
uniform vec4 Sun;
uniform vec4 SunCol;
uniform vec4 LPos[8];
uniform vec4 LCol[8];
uniform float LCount;
uniform vec4 DPos[4];
uniform vec4 DCol[4];
uniform mat4 LightVP;
uniform vec4 ShadowP;
uniform sampler2D Shadow;
uniform sampler2D C0;
uniform sampler2D C1;
uniform sampler2D C2;
uniform sampler2D C3;
uniform sampler2D C4;
uniform sampler2D C5;
uniform sampler2D P0;
uniform sampler2D P1;
uniform sampler2D P2;
#ifdef PHOTO_SHARED
// A photo program shared by kinds: the kind, its images and scales (pair,
// has a normal map, scale u, scale v) are set for each draw.
uniform float PhotoKind;
uniform vec4 PhotoP;
uniform sampler2D PhotoC;
uniform sampler2D PhotoN;
#endif

)" GLSL_HASH2 R"(float hash3(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}
float noise(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash3(i);
    float b = hash3(i + vec3(1.0, 0.0, 0.0));
    float c = hash3(i + vec3(0.0, 1.0, 0.0));
    float d = hash3(i + vec3(1.0, 1.0, 0.0));
    float e = hash3(i + vec3(0.0, 0.0, 1.0));
    float g = hash3(i + vec3(1.0, 0.0, 1.0));
    float h = hash3(i + vec3(0.0, 1.0, 1.0));
    float k = hash3(i + vec3(1.0, 1.0, 1.0));
    return mix(mix(mix(a, b, f.x), mix(c, d, f.x), f.y), mix(mix(e, g, f.x), mix(h, k, f.x), f.y), f.z);
}

// One normal-map sample: the red-green pair (pair 0) or the blue-alpha pair
// (pair 1), z rebuilt.
vec3 normal_sample(sampler2D tex, vec2 c, float pair) {
    vec4 s = texture2D(tex, c);
    vec2 xy = (pair < 0.5 ? s.rg : s.ba) * 2.0 - 1.0;
    return vec3(xy, sqrt(max(1.0 - xy.x * xy.x - xy.y * xy.y, 0.0)));
}

// Triplanar photo texturing. Returns the albedo; bends N when the kind has a
// normal map (has_normal 1). The three projections are blended by the fourth
// power of the normal; one with under half a percent of the blend is left out
// (at most about one level of 255). They are read in a loop, the floor's
// projection first, that a block of pixels leaves once no pixel needs the
// projections still to come: a floor reads one image pair, a wall facing x
// two, and only the pixels turned off the axes all three (the software
// rasteriser runs both sides of an `if` for every pixel, but ends a loop for
// a block). Facing an axis the blend is that axis's projection alone.
vec3 photo_surface(sampler2D colour_tex, sampler2D normal_tex, float pair, float has_normal, vec2 sc,
                   vec3 p, inout vec3 N) {
    vec3 w = N * N;
    w = w * w;
    w /= (w.x + w.y + w.z);
    w *= step(0.005, w);
    w /= (w.x + w.y + w.z);
    vec3 s = sign(N + 0.00001);
    vec3 albedo = vec3(0.0);
    vec3 n = vec3(0.0);
    for (int i = 0; i < 3; i++) {
        vec2 c = i == 0 ? vec2(p.x * sc.x, p.z * sc.y)
                        : (i == 1 ? vec2(p.z * sc.x, p.y * sc.y) : vec2(p.x * sc.x, p.y * sc.y));
        float share = i == 0 ? w.y : (i == 1 ? w.x : w.z);
        albedo += share * texture2D(colour_tex, c).rgb;
        vec3 t = normal_sample(normal_tex, c, pair);
        n += share * (i == 0 ? vec3(t.x * s.y + N.x, abs(t.z) * N.y, t.y + N.z)
                             : (i == 1 ? vec3(abs(t.z) * N.x, t.y + N.y, t.x * s.x + N.z)
                                       : vec3(-t.x * s.z + N.x, t.y + N.y, abs(t.z) * N.z)));
        if (i == 2 || (i == 0 ? w.x + w.z : w.z) <= 0.0) break;
    }
    if (has_normal > 0.5) N = normalize(n);
    return albedo;
}

// The procedural height field of a kind at p, with its tone.
float height_field(vec3 p, vec3 N, float k, float depth, out float tone) {
    tone = 1.0;
    if (k < 0.5) return 0.5;
    if (k < 1.5) {
        float u = 1.35 * (p.x + p.z);
        float v = 2.9 * p.y;
        float row = floor(v);
        u += 0.5 * mod(row, 2.0) + 0.3 * hash2(vec2(row, 7.0));
        vec2 f = fract(vec2(u, v));
        float edge = smoothstep(0.02, 0.11, min(f.x, 1.0 - f.x)) * smoothstep(0.03, 0.17, min(f.y, 1.0 - f.y));
        float id = hash2(vec2(floor(u), row));
        tone = (0.86 + 0.18 * id) * (0.84 + 0.3 * noise(3.1 * p));
        return edge * (0.62 + 0.38 * noise(9.0 * p)) + 0.08 * id * edge;
    }
    if (k < 2.5) {
        float row = floor(1.25 * p.z);
        float u = 1.05 * p.x + 0.5 * mod(row, 2.0) + 0.4 * hash2(vec2(row, 3.0));
        vec2 f = fract(vec2(u, 1.25 * p.z));
        float edge = smoothstep(0.012, 0.07, min(f.x, 1.0 - f.x)) * smoothstep(0.012, 0.07, min(f.y, 1.0 - f.y));
        float id = hash2(vec2(floor(u), row));
        tone = (0.88 + 0.16 * id) * (0.84 + 0.3 * noise(2.7 * p));
        return edge * (0.7 + 0.3 * noise(7.0 * p)) + 0.08 * id * edge;
    }
    if (k < 3.5) {
        float h = 0.55 * noise(2.6 * p) + 0.3 * noise(11.0 * p) + 0.15 * noise(37.0 * p);
        tone = 0.72 + 0.5 * h;
        return h;
    }
    if (k < 4.5) return 0.5;
    if (k < 5.5) {
        bool floor_like = abs(N.y) >= 0.6;
        float across = floor_like ? p.z : p.y;
        float along = floor_like ? p.x : p.x + p.z;
        float id = floor(3.3 * across);
        float fr = fract(3.3 * across);
        float groove = smoothstep(0.0, 0.09, min(fr, 1.0 - fr));
        float grain = noise(vec3(1.4 * along + 7.3 * id, 40.0 * across, id));
        float knot = smoothstep(0.82, 0.9, noise(vec3(2.2 * along, 3.1 * id, 2.0)));
        tone = (0.72 + 0.32 * hash2(vec2(id, 1.0))) * (0.82 + 0.3 * grain) * (1.0 - 0.45 * knot);
        return 0.8 * groove + 0.2 * grain;
    }
    if (k < 6.5) {
        tone = 0.86 + 0.2 * noise(vec3(9.0 * p.x, 60.0 * p.y, 9.0 * p.z));
        return 0.5;
    }
    if (k < 7.5) {
        float weave = sin(72.0 * p.x + 72.0 * p.z) * sin(72.0 * (p.y + 0.35 * p.z));
        float close = 1.0 - smoothstep(1.8, 5.0, depth);
        tone = 0.81 + 0.06 * weave * close + 0.22 * noise(5.0 * p);
        return 0.5;
    }
    if (k > 9.5) {
        float coarse = noise(vec3(8.6 * p.x, 13.0 * p.y, 8.6 * p.z));
        float fine = noise(68.0 * p);
        float grain = noise(28.0 * p);
        vec3 q = p + 0.095 * vec3(noise(5.0 * p), 0.0, noise(5.0 * p + 4.0));
        float fracture = (1.0 - smoothstep(0.008, 0.034, abs(noise(vec3(7.0 * q.x, 2.0 * q.y, 6.0 * q.z)) - 0.5))) *
                         smoothstep(0.48, 0.78, noise(2.9 * p + 7.2));
        float pits = smoothstep(0.66, 0.86, grain);
        tone = 0.68 + 0.38 * coarse + 0.16 * fine - 0.19 * fracture - 0.17 * pits;
        return 0.35 * coarse + 0.33 * grain + 0.20 * fine - 0.14 * fracture - 0.13 * pits;
    }
    if (k > 8.5) {
        vec3 warped = p + 0.37 * vec3(noise(0.69 * p), noise(1.11 * p + 8.0), noise(0.84 * p + 12.0));
        float mineral = noise(vec3(2.4 * warped.x, 6.1 * warped.y, 2.8 * warped.z));
        float fault = noise(0.44 * p + vec3(13.0, 2.0, 6.0));
        float split = abs(fract(warped.y * (1.25 + 0.72 * fault) + 0.34 * warped.x - 0.27 * warped.z +
                                0.31 * mineral + 1.28 * fault) - 0.5);
        float strata = smoothstep(0.015, 0.13, split);
        float grains = noise(34.0 * p);
        float crevice = (1.0 - smoothstep(0.010, 0.048, abs(noise(vec3(1.7 * warped.x, 0.42 * warped.y, 1.9 * warped.z)) - 0.5))) *
                        smoothstep(0.44, 0.77, noise(0.71 * p + 22.0));
        tone = 0.47 + 0.31 * strata + 0.34 * mineral + 0.17 * grains - 0.23 * crevice;
        return 0.43 * mineral + 0.26 * strata + 0.25 * grains - 0.15 * crevice;
    }
    float h = 0.6 * noise(vec3(5.0 * p.x, 1.5 * p.y, 5.0 * p.z)) + 0.4 * noise(14.0 * p);
    tone = 0.62 + 0.62 * h;
    return h;
}

#ifdef NO_SHADOW_MAP
// A place without open sky has no shadow map: all is lit, and the program
// carries none of the taps (the software rasteriser would run them for
// every pixel behind the test of ShadowP).
float shadow_factor(vec3 pos, vec3 geometric_normal) {
    return 1.0;
}
#else
float unpack_depth(vec4 c) {
    return c.r + c.g / 255.0 + c.b / 65025.0 + c.a / 16581375.0;
}
float shadow_tap(vec2 s, vec2 o, float z) {
    return z <= unpack_depth(texture2D(Shadow, s + o)) ? 1.0 : 0.0;
}
// Moonlight visibility, 1 fully lit. Lit too while the map is not drawn yet.
float shadow_factor(vec3 pos, vec3 geometric_normal) {
    if (ShadowP.x < 0.5) return 1.0;
    vec4 q = LightVP * vec4(pos + 0.06 * geometric_normal, 1.0);
    vec3 s = q.xyz / q.w * 0.5 + 0.5;
    // Outside the map's square, and beyond its far plane (the far corner of
    // the largest maps, where nothing was drawn into it), all is lit.
    if (s.x < 0.0 || s.x > 1.0 || s.y < 0.0 || s.y > 1.0 || s.z > 1.0) return 1.0;
    float z = s.z - ShadowP.z;
    vec2 p = vec2(0.85, 1.25) * ShadowP.y;
    float count = shadow_tap(s.xy, vec2(-p.x, -p.y), z) + shadow_tap(s.xy, vec2(p.x, p.y), z) +
                  shadow_tap(s.xy, vec2(p.y, -p.x), z) + shadow_tap(s.xy, vec2(-p.y, p.x), z);
    if (ShadowP.w < 0.5) return count / 4.0;
    p = vec2(0.4, 2.1) * ShadowP.y;
    count += shadow_tap(s.xy, vec2(-p.x, p.y), z) + shadow_tap(s.xy, vec2(p.x, -p.y), z) +
             shadow_tap(s.xy, vec2(p.y, p.x), z) + shadow_tap(s.xy, vec2(-p.y, -p.x), z);
    return count / 8.0;
}
#endif

// The highlight's falloff: x to the surface's gloss, which is 14, 21 or 34,
// as products (a pow costs a logarithm and an exponential on the software
// rasteriser; a variant built for one kind keeps only its own line).
float shine_power(float x, float gloss) {
    float x2 = x * x;
    float x4 = x2 * x2;
    float x8 = x4 * x4;
    float x16 = x8 * x8;
    return gloss > 30.0 ? x16 * x16 * x2 : (gloss > 20.0 ? x16 * x4 * x : x8 * x4 * x2);
}

float attenuation(float s, float r) {
    float a = clamp(1.0 - s / max(r, 0.001), 0.0, 1.0);
    return a * a;
}

void main() {
    vec3 pos = v_pos;
    vec3 col = v_color.rgb;
#ifdef FIXED_KIND
    // A variant built for one surface kind: the kind is a constant, so only
    // its own treatment is compiled in.
    float k = FIXED_KIND;
    bool photo = FIXED_PHOTO;
#else
    float w = v_normal.w;
    float moving = w >= 15.5 ? 1.0 : 0.0;
    float k = w - 16.0 * moving;
    bool photo = moving < 0.5 && ((k > 0.5 && k < 3.5) || (k > 4.5 && k < 5.5) || (k > 6.5 && k < 8.5));
#endif
    vec3 geometric = normalize(v_normal.xyz + 0.00001);
    vec3 N = geometric;
    // The fog's optical depth here: the fog hides 1 - exp(-fog_depth) of the
    // surface (less where it glows).
    float density = Fog.a * (1.0 + 0.55 * clamp(1.2 - 0.6 * (pos.y - Cam.w), 0.0, 1.0));
    float fog_depth = v_depth * density;
    vec3 V = normalize(Cam.xyz - pos);
    float glow = 0.0;
    float spec = 0.07;
    float gloss = 14.0;

    // Surface treatment.
    vec3 a;
    float h0;
    if (photo) {
        vec3 albedo;
#ifdef PHOTO_SHARED
        albedo = photo_surface(PhotoC, PhotoN, PhotoP.x, PhotoP.y, PhotoP.zw, pos, N);
#else
        if (k < 1.5) albedo = photo_surface(C0, P0, 0.0, 1.0, vec2(0.42, 0.84), pos, N);
        else if (k < 2.5) albedo = photo_surface(C1, P0, 1.0, 1.0, vec2(0.75, 0.375), pos, N);
        else if (k < 3.5) albedo = photo_surface(C2, P1, 0.0, 1.0, vec2(0.42, 0.42), pos, N);
        else if (k < 5.5) albedo = photo_surface(C3, P1, 1.0, 1.0, vec2(0.85, 0.85), pos, N);
        else if (k < 7.5) albedo = photo_surface(C4, P2, 0.0, 0.0, vec2(2.6, 2.6), pos, N);
        else albedo = photo_surface(C5, P2, 0.0, 1.0, vec2(1.15, 1.15), pos, N);
#endif
        float l = 0.299 * col.r + 0.587 * col.g + 0.114 * col.b;
        a = mix(col, vec3(l), 0.45) * albedo * 2.0;
        h0 = 0.5 + 0.5 * 0.333 * (albedo.r + albedo.g + albedo.b);
    } else {
        // The height field here, and for a bumped kind a step along each
        // tangent, in a loop that a block of pixels leaves after the first
        // pass where the bump is not drawn: where the fog hides four fifths
        // of the surface or more (optical depth ln 5) leaving it out changes
        // hardly a pixel by more than 12 levels of 255, and it costs two
        // more evaluations of the height field.
        bool bumped = (k > 0.5 && k < 3.5) || (k > 4.5 && k < 5.5) || k > 7.5;
        bool bump_here = bumped && fog_depth < 1.609;
        vec3 T = abs(N.y) > 0.9 ? vec3(1.0, 0.0, 0.0) : normalize(cross(vec3(0.0, 1.0, 0.0), N));
        vec3 B = cross(N, T);
        float e = 0.022;
        float tone = 1.0;
        float hT = 0.0, hB = 0.0;
        h0 = 0.0;
        for (int i = 0; i < 3; i++) {
            float t;
            float h = height_field(i == 0 ? pos : pos + e * (i == 1 ? T : B), N, k, v_depth, t);
            h0 = i == 0 ? h : h0;
            tone = i == 0 ? t : tone;
            hT = i == 1 ? h : hT;
            hB = h;
            if (i == 2 || !bump_here) break;
        }
        a = col * tone;
        if (bump_here) {
            float st = k > 9.5 ? 0.028 : (k > 7.5 ? 0.06 : (k > 4.5 ? 0.02 : (k > 2.5 ? 0.05 : 0.034)));
            N = normalize(N - (T * (hT - h0) + B * (hB - h0)) * st / e);
        }
    }

    // Finish. A shared photo program keeps only its kinds' branches (every
    // branch costs every pixel on the software rasteriser).
#if defined(PHOTO_SHARED) && !defined(PHOTO_MOSS)
    if (false) {
#else
    if (photo && k < 2.5) {
#endif
        float m = k < 1.5 ? 1.0 - smoothstep(0.1, 1.5, pos.y) : 0.7;
        float moss = smoothstep(0.55, 0.78, noise(1.7 * pos + 3.0)) * m;
        a = mix(a, a * vec3(0.5, 0.92, 0.42) + vec3(0.0, 0.025, 0.0), 0.6 * moss);
        spec = 0.12;
    } else if (!photo && k > 0.5 && k < 2.5) {
        a *= mix(0.4, 1.0, smoothstep(0.0, 0.45, h0));
        float m = k < 1.5 ? 1.0 - smoothstep(0.1, 1.5, pos.y) : 0.7;
        float moss = smoothstep(0.52, 0.74, noise(1.7 * pos + 3.0)) * m;
        a = mix(a, a * vec3(0.5, 0.92, 0.42) + vec3(0.0, 0.025, 0.0), 0.8 * moss);
        a *= mix(0.6, 1.0, max(smoothstep(0.0, 0.012, abs(noise(2.4 * pos) - 0.5)),
                               1.0 - smoothstep(0.62, 0.74, noise(0.8 * pos + 5.0))));
        spec = 0.1;
    } else if (photo && k < 3.5) {
        spec = 0.03;
    } else if (!photo && k > 2.5 && k < 3.5) {
        a = mix(a, a * vec3(1.22, 1.16, 0.72), smoothstep(0.68, 0.85, noise(0.45 * pos + 11.0)));
        spec = 0.02;
#ifndef PHOTO_SHARED
    } else if (k > 3.5 && k < 4.5) {
        vec3 q = 11.0 * pos;
        float s = sin(q.x + 1.7 * sin(1.3 * q.y + q.z)) * sin(1.1 * q.y + 1.7 * sin(1.2 * q.z + q.x)) +
                  0.45 * sin(2.1 * q.z + 1.7 * q.x + q.y);
        float vein = 1.0 - smoothstep(0.0, 0.2, abs(s));
        a = a * (0.55 + 0.3 * noise(14.0 * pos)) + (0.9 * a + vec3(0.55)) * vein;
        glow = 0.5 * vein + 0.1;
#endif
    } else if (k > 4.5 && k < 5.5) {
        spec = mix(0.035, 0.19, smoothstep(0.53, 0.86, h0));
        gloss = 21.0;
    } else if (k > 5.5 && k < 6.5) {
        spec = mix(0.82, 0.48, ViewModel);
        gloss = 34.0;
    } else if (k > 6.5 && k < 7.5) {
        spec = 0.02;
#ifndef PHOTO_SHARED
    } else if (k > 9.5) {
        float damp = smoothstep(0.45, 0.77, noise(3.0 * pos + 9.0));
        float lichen = smoothstep(0.66, 0.82, noise(12.0 * pos + 6.0)) * smoothstep(0.45, 0.73, noise(2.8 * pos));
        a = mix(a, a * vec3(0.64, 0.72, 0.77), 0.63 * damp);
        a = mix(a, a * vec3(0.84, 1.08, 0.56) + vec3(0.027, 0.034, 0.006), 0.65 * lichen);
        spec = 0.018 + 0.026 * damp;
        gloss = 21.0;
    } else if (k > 8.5) {
        float moss = smoothstep(0.46, 0.78, noise(1.4 * pos + 8.0)) * smoothstep(0.26, 0.91, N.y);
        a = mix(a, a * vec3(0.64, 1.16, 0.78), 0.63 * moss);
        spec = 0.042;
#endif
    } else if (k > 7.5) {
        spec = 0.04;
#ifndef PHOTO_SHARED
    } else {
        a *= 0.94 + 0.1 * noise(34.0 * pos);
#endif
    }

    // The lights.
    float u = v_uv.x;
    float emissive = v_uv.y;
    float flat_sum = 0.0;
    vec3 shaped = vec3(0.0);
    vec3 sp_fixed = vec3(0.0);
    vec3 direct = vec3(0.0);
    vec3 sp = vec3(0.0);
    // The player's lantern, always lit.
    {
        vec3 d = Lantern.xyz - pos;
        float s = length(d);
        float sl = max(s, 0.01);
        float at = Amb.a / (1.0 + 0.16 * sl * sl);
        vec3 L = d / sl;
        vec3 lc = vec3(1.0, 0.78, 0.58) * at;
        direct += lc * (0.19 + 0.81 * max(dot(N, L), 0.0));
        sp += lc * shine_power(max(dot(N, normalize(L + V)), 0.0), gloss) * 0.54;
    }
    // One loop takes the other lights: first the fixed lights that reach this
    // mesh (they come first, up to LCount), then the moving lights in use
    // (they come first, an empty slot has no reach). It ends after the last
    // light in use: the software rasteriser runs every side of an `if` for
    // every pixel, but leaves a loop as soon as no pixel of the block goes
    // on, so a block pays for the lights there are (one pass when there are
    // none), not for all the slots.
    float fixed_count = min(LCount, 8.0);
    for (int i = 0; i < 12; i++) {
        bool fixed_light = float(i) < fixed_count;
        int f = i < 8 ? i : 7;
        int m = int(clamp(float(i) - fixed_count, 0.0, 3.0));
        vec4 P = fixed_light ? LPos[f] : DPos[m];
        vec3 d = P.xyz - pos;
        float s = length(d);
        float at = attenuation(s, P.w);
        vec3 L = d / max(s, 0.001);
        float diffuse = max(0.7 * dot(N, L) + 0.3, 0.0);
        vec3 lc = (fixed_light ? LCol[f].rgb : DCol[m].rgb) * at;
        vec3 shine = lc * shine_power(max(dot(N, normalize(L + V)), 0.0), gloss);
        if (fixed_light) {
            // Fixed lights reshape the baked light.
            flat_sum += at;
            shaped += lc * diffuse;
            sp_fixed += shine;
        } else {
            direct += lc * diffuse;
            sp += shine;
        }
        float next = float(i) + 1.0 - fixed_count;  // the moving slot the next pass would take
        if (next >= 0.0 && (next >= 4.0 || DPos[int(min(next, 3.0))].w <= 0.0)) break;
    }
    float blend = clamp(5.0 * flat_sum, 0.0, 1.0);
    float cap = 1.25 * u / max(flat_sum, 0.06);
    vec3 torch = mix(vec3(1.0, 0.72, 0.46) * 0.85 * u, shaped * cap, blend) + direct;
    sp += sp_fixed * min(cap, 1.5) * blend;

    // Moonlight.
    float sh = shadow_factor(pos, geometric);
    vec3 sun = SunCol.rgb * Sun.w * max(dot(N, Sun.xyz), 0.0) * sh + SunCol.rgb * Sun.w * 0.12;

    // Ambient and rim.
    float hemi = 0.48 + 0.52 * max(0.5 * N.y + 0.5, 0.0);
    float contact = smoothstep(0.0, 0.65, max(pos.y - Cam.w, 0.0));
    vec3 amb = Amb.rgb * hemi * (0.71 + 0.29 * contact) * mix(1.0, 0.72 + 0.28 * sh, ShadowP.x);
    float facing = 1.0 - max(dot(N, V), 0.0);
    float rim = facing * facing * facing;

    vec3 c = a * (amb + torch + sun) + sp * spec + a * rim * (1.6 * amb + 0.25 * torch);
    c = mix(c, col, emissive) + a * glow;
    c = 1.0 - exp(-1.3 * c);

    float f = (1.0 - exp(-fog_depth)) * (1.0 - 0.5 * emissive);
    vec3 colour = mix(c, Fog.rgb, f);

#ifndef NO_MIST
    // The arena's haze (a place without it leaves it out: its mist is 0,
    // and the noise behind the test would still cost every pixel).
    if (ValleyMist.w > 0.0 && ViewModel < 0.5) {
        float basin = 1.0 - smoothstep(7.0, 17.0, pos.y + 4.0 * noise(0.12 * pos));
        float haze = smoothstep(3.0, 42.0, v_depth) * basin * ValleyMist.w;
        colour = mix(colour, ValleyMist.rgb, haze);
    }
#endif
    gl_FragColor = vec4(colour, 1.0);
}
)";

// Soft glowing sprites: a disc fading to the billboard's inscribed circle,
// fogged at most 70 % unless the sprite is marked unfogged.
const char* const GLOW_FRAGMENT_SOURCE = FRAGMENT_PREAMBLE R"(varying lowp vec4 v_color;
varying highp vec2 v_uv;
varying highp float v_depth;
varying highp vec3 v_pos;
varying highp vec4 v_normal;
uniform vec4 Fog;
void main() {
    float d = 2.0 * distance(v_uv, vec2(0.5, 0.5));
    float s = clamp(1.0 - d, 0.0, 1.0);
    float alpha = s * s * (3.0 - 2.0 * s);
    float f = v_normal.w <= 8.5 ? (1.0 - exp(-v_depth * Fog.a)) * 0.7 : 0.0;
    gl_FragColor = vec4(mix(v_color.rgb, Fog.rgb, f), v_color.a * alpha);
}
)";

// The first-person book: the page texture as it is.
const char* const BOOK_FRAGMENT_SOURCE = FRAGMENT_PREAMBLE R"(varying lowp vec4 v_color;
varying highp vec2 v_uv;
uniform sampler2D Texture;
void main() {
    gl_FragColor = texture2D(Texture, v_uv);
}
)";

// The summit sky: warped value-noise clouds over a zenith-to-horizon
// gradient, stars between the clouds of the purple theme.
const char* const SKY_FRAGMENT_SOURCE = FRAGMENT_PREAMBLE R"(varying highp vec3 v_pos;
uniform vec4 EyeTheme;
)" GLSL_HASH2 R"(float cloud(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash2(i);
    float b = hash2(i + vec2(1.0, 0.0));
    float c = hash2(i + vec2(0.0, 1.0));
    float d = hash2(i + vec2(1.0, 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
float layers(vec2 p) {
    float sum = 0.0;
    float weight = 0.55;
    for (int i = 0; i < 5; i++) {
        sum += cloud(p) * weight;
        p = vec2(1.74 * p.x + 1.12 * p.y + 9.0, -1.12 * p.x + 1.74 * p.y + 9.0);
        weight *= 0.51;
    }
    return sum;
}
void main() {
    vec3 ray = normalize(v_pos - EyeTheme.xyz);
    float up = max(ray.y, 0.0);
    vec2 p = vec2(ray.x, ray.z) / max(ray.y + 0.39, 0.24) * 3.5;
    float n = layers(p + vec2(layers(0.59 * p), layers(0.71 * p + 9.0)));
    float light = smoothstep(0.36, 0.76, n);
    float edge = smoothstep(0.43, 0.72, n + 0.06);
    float theme = EyeTheme.w;
    float purple = theme < 0.5 ? 1.0 : 0.0;
    float amber = (theme >= 0.5 && theme < 1.5) ? 1.0 : 0.0;
    vec3 zenith = mix(vec3(0.035, 0.067, 0.12), vec3(0.041, 0.015, 0.093), purple);
    vec3 horizon = mix(vec3(0.32, 0.43, 0.52), vec3(0.35, 0.10, 0.62), purple);
    horizon = mix(horizon, vec3(0.49, 0.22, 0.19), 0.8 * amber);
    vec3 colour = mix(horizon, zenith, smoothstep(-0.13, 0.7, ray.y));
    vec3 haze = mix(vec3(0.46, 0.58, 0.68), vec3(0.32, 0.10, 0.61), purple);
    colour = mix(colour * (0.68 + 0.26 * light), haze, edge * (0.51 + 0.29 * up));
    vec2 s = vec2(atan(ray.x, ray.z), ray.y) * vec2(460.0, 570.0);
    vec2 cell = floor(s);
    float star = hash2(cell) >= 0.978 ? 1.0 : 0.0;
    star *= 1.0 - smoothstep(0.05, 0.32, distance(fract(s), vec2(0.5, 0.5)));
    colour += vec3(0.73, 0.62, 1.0) * star * purple * (1.0 - 0.68 * edge) * smoothstep(0.02, 0.35, ray.y);
    gl_FragColor = vec4(colour, 1.0);
}
)";

// The shadow map: light-space depth packed into four bytes.
const char* const SHADOW_VERTEX_SOURCE = R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 color0;
attribute vec4 normal;
uniform mat4 LightVP;
varying highp float v_z;
void main() {
    vec4 clip = LightVP * vec4(position, 1.0);
    gl_Position = clip;
    v_z = clip.z / clip.w * 0.5 + 0.5;
}
)";

const char* const SHADOW_FRAGMENT_SOURCE = FRAGMENT_PREAMBLE R"(varying highp float v_z;
void main() {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * v_z);
    e -= e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    gl_FragColor = e;
}
)";

// Full-screen passes: the source texture drawn as a rectangle.
const char* const POST_VERTEX_SOURCE = R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 color0;
attribute vec4 normal;
uniform mat4 Projection;
uniform mat4 Model;
varying highp vec2 v_uv;
void main() {
    gl_Position = Projection * Model * vec4(position, 1.0);
    v_uv = texcoord;
}
)";

// Nine-tap blur with an optional bright pass.
const char* const BLUR_FRAGMENT_SOURCE = FRAGMENT_PREAMBLE R"(varying highp vec2 v_uv;
uniform sampler2D Texture;
uniform vec4 Px;
vec3 tap(vec2 o) {
    vec3 c = texture2D(Texture, v_uv + o * Px.xy).rgb;
    float m = mix(1.0, smoothstep(Px.z, Px.z + 0.3, max(c.r, max(c.g, c.b))), Px.w);
    return c * m;
}
void main() {
    vec3 sum = 0.2 * tap(vec2(0.0, 0.0));
    sum += 0.12 * (tap(vec2(1.5, 0.0)) + tap(vec2(-1.5, 0.0)) + tap(vec2(0.0, 1.5)) + tap(vec2(0.0, -1.5)));
    sum += 0.08 * (tap(vec2(3.5, 3.5)) + tap(vec2(-3.5, 3.5)) + tap(vec2(3.5, -3.5)) + tap(vec2(-3.5, -3.5)));
    gl_FragColor = vec4(sum, 1.0);
}
)";

// The two blooms as one image for the composite: the quarter bloom (this
// pass's source, upside down) and the tenth bloom (upright) in their shares
// (Share.xy, already divided by their largest sum so the 8-bit target keeps
// all of it). The pass mirrors its source: the sum lands upright.
const char* const BLOOM_SUM_FRAGMENT_SOURCE = FRAGMENT_PREAMBLE R"(varying highp vec2 v_uv;
uniform sampler2D Texture;
uniform sampler2D Bloom2;
uniform vec4 Share;
void main() {
    vec3 b = texture2D(Texture, v_uv).rgb * Share.x + texture2D(Bloom2, vec2(v_uv.x, 1.0 - v_uv.y)).rgb * Share.y;
    gl_FragColor = vec4(b, 1.0);
}
)";

// Edge smoothing or sharpening, bloom, the colour look, contrast, vignette
// and grain.
const char* const COMPOSITE_FRAGMENT_SOURCE = FRAGMENT_PREAMBLE R"(varying highp vec2 v_uv;
uniform sampler2D Texture;
uniform sampler2D BloomSum;
uniform vec4 Px;             // scene texel size (xy), width / height (z)
uniform vec4 Params;         // clock (s), bloom strength (in BloomGain here), vignette, grain
uniform float Style;         // the colour look
uniform float BloomGain;     // what the bloom image is multiplied by before the look's halo
float luma(vec3 x) { return 0.299 * x.r + 0.587 * x.g + 0.114 * x.b; }
)" GLSL_HASH2 R"(void main() {
    vec2 px = Px.xy;
    vec2 uv = v_uv;
    vec3 c = texture2D(Texture, uv).rgb;
    vec3 cn = texture2D(Texture, uv + vec2(0.0, -px.y)).rgb;
    vec3 cs = texture2D(Texture, uv + vec2(0.0, px.y)).rgb;
    vec3 ce = texture2D(Texture, uv + vec2(px.x, 0.0)).rgb;
    vec3 cw = texture2D(Texture, uv + vec2(-px.x, 0.0)).rgb;
    float ln = luma(cn), ls = luma(cs), le = luma(ce), lw = luma(cw), lm = luma(c);
    float range = max(max(max(ln, ls), max(le, lw)), lm) - min(min(min(ln, ls), min(le, lw)), lm);
    // An edge is smoothed along its gradient, anything else sharpened. The
    // two taps along the edge are taken in a loop that a block of pixels
    // without an edge leaves after the first (the software rasteriser runs
    // both sides of an `if` for every pixel, but ends a loop for a block).
    bool edge = range > max(0.05, 0.12 * lm);
    vec2 along = 0.75 * normalize(vec2(ls - ln, le - lw) + 0.0001) * px;
    vec3 a = vec3(0.0);
    for (int i = 0; i < 2; i++) {
        a += texture2D(Texture, i == 0 ? uv + along : uv - along).rgb;
        if (i == 1 || !edge) break;
    }
    c = edge ? mix(c, a / 2.0, 0.75) : max(c + 0.35 * (c - (cn + cs + ce + cw) / 4.0), 0.0);
    float halo = 1.0, saturation = 1.12, curve = 0.38, grain = Params.w, k = 1.0;
    vec3 shadow_tint = vec3(0.90, 0.97, 1.10), highlight_tint = vec3(1.07, 1.0, 0.90);
    if (Style > 3.5) {
        halo = 0.18; saturation = 1.0; curve = 0.0; grain = 0.0; k = 0.3;
        shadow_tint = vec3(1.0); highlight_tint = vec3(1.0);
    } else if (Style > 2.5) {
        halo = 1.47; saturation = 1.16; curve = 0.20; grain = 0.4 * Params.w;
        shadow_tint = vec3(1.17, 0.79, 1.24); highlight_tint = vec3(1.11, 0.96, 1.22);
    } else if (Style > 1.5) {
        halo = 1.12; saturation = 1.16; curve = 0.42;
        shadow_tint = vec3(1.16, 0.87, 0.72); highlight_tint = vec3(1.22, 1.04, 0.77);
    } else if (Style > 0.5) {
        halo = 0.59; saturation = 0.78; curve = 0.51;
        shadow_tint = vec3(0.70, 0.96, 1.28); highlight_tint = vec3(0.89, 1.04, 1.17);
    }
    c += texture2D(BloomSum, uv).rgb * BloomGain * halo;
    float l = luma(c);
    c = mix(vec3(l), c, saturation);
    c *= mix(shadow_tint, highlight_tint, smoothstep(0.08, 0.65, l));
    c = clamp(c, 0.0, 1.0);
    c = mix(c, c * c * (3.0 - 2.0 * c), curve);
    c += 0.065 * c * (1.0 - c);  // c^0.96 within a level of 255, without a logarithm
    vec2 q = uv - 0.5;
    q.x *= Px.z;
    c *= clamp(1.0 - Params.z * dot(q, q) * 1.7 * k, 0.0, 1.0);
    c += (hash2(floor(uv / px) + vec2(fract(7.13 * Params.x) * 911.0, fract(3.71 * Params.x) * 577.0)) - 0.5) * grain;
    gl_FragColor = vec4(c, 1.0);
}
)";
