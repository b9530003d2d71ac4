// The GLSL ES 1.00 programs of the scene renderer's materials.
#pragma once

extern const char* const WORLD_VERTEX_SOURCE;        // world, glow, book and sky materials
extern const char* const WORLD_FRAGMENT_SOURCE;      // the lit world and its surface kinds
extern const char* const GLOW_FRAGMENT_SOURCE;       // soft glowing sprites
extern const char* const BOOK_FRAGMENT_SOURCE;       // the spell book's page texture
extern const char* const SKY_FRAGMENT_SOURCE;        // the summit sky
extern const char* const SHADOW_VERTEX_SOURCE;       // light-space depth
extern const char* const SHADOW_FRAGMENT_SOURCE;     // packed into four bytes
extern const char* const POST_VERTEX_SOURCE;         // full-screen passes
extern const char* const BLUR_FRAGMENT_SOURCE;       // bloom blur with a bright pass
extern const char* const BLOOM_SUM_FRAGMENT_SOURCE;  // the two blooms as one image
extern const char* const COMPOSITE_FRAGMENT_SOURCE;  // the scene to the screen
