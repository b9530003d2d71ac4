// The world material's nine surface images: decoded from their stored bytes
// into repeating, mipmapped RGBA8 textures.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image.h"
#include "platform/texture.h"

// Side of the image that stands in for one that cannot be decoded; every
// pixel is (128, 128, 255, 255): pale blue as a colour, the flat normal in
// either pair of a normal map.
inline constexpr int FALLBACK_IMAGE_SIDE = 4;  // pixels

// The decoded image (JPEG or PNG, recognised from the bytes) as RGBA8, or the
// fallback image when the bytes cannot be decoded.
DecodedImage decode_embedded_image(const uint8_t* bytes, size_t size);

// The decoded image as a texture with repeat wrapping, linear filtering and mipmaps.
Texture load_embedded_texture(const uint8_t* bytes, size_t size);
