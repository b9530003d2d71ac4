/*
 * Decodes an image held in memory to RGBA through stb_image and copies the pixels into a vector,
 * so stb's own buffer is freed before returning.
 */
#include "platform/image.h"
#include <stb_image.h>
#include <climits>
#include <cstring>

std::optional<DecodedImage> decode_image(const uint8_t* data, size_t size) {
    // stb takes the length as an int, so a larger size would be cut by the cast below.
    if (!data || size == 0 || size > size_t(INT_MAX)) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    uint8_t* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    DecodedImage img;
    img.width = w;
    img.height = h;
    img.rgba.assign(pixels, pixels + size_t(w) * h * 4);
    stbi_image_free(pixels);
    return img;
}
