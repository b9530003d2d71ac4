// The world's nine surface images, built into the executable: six colour
// images (JPEG) and three normal-map images (PNG), painted at build time by
// assets/paint_textures.cpp. Index order: C0..C5, then P0..P2.
#pragma once
#include <cstddef>

struct EmbeddedImage {
    const char* name;             // "C0" .. "C5", "P0" .. "P2"
    const unsigned char* bytes;   // the stored file
    size_t size;                  // bytes
};

inline constexpr int EMBEDDED_IMAGE_COUNT = 9;
extern const EmbeddedImage EMBEDDED_IMAGES[EMBEDDED_IMAGE_COUNT];
