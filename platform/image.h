// PNG and JPEG decoding from memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct DecodedImage {
    int width = 0;                 // pixels
    int height = 0;                // pixels
    std::vector<uint8_t> rgba;     // width*height*4 bytes, rows from the top
};

// None when the bytes are not a PNG or JPEG image stb can read.
std::optional<DecodedImage> decode_image(const uint8_t* data, size_t size);
