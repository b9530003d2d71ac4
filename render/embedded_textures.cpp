#include "render/embedded_textures.h"

DecodedImage decode_embedded_image(const uint8_t* bytes, size_t size) {
    if (bytes != nullptr && size > 0) {
        if (std::optional<DecodedImage> image = decode_image(bytes, size)) return std::move(*image);
    }
    DecodedImage fallback;
    fallback.width = FALLBACK_IMAGE_SIDE;
    fallback.height = FALLBACK_IMAGE_SIDE;
    fallback.rgba.resize(size_t(FALLBACK_IMAGE_SIDE) * FALLBACK_IMAGE_SIDE * 4);
    for (size_t i = 0; i < fallback.rgba.size(); i += 4) {
        fallback.rgba[i] = 128;
        fallback.rgba[i + 1] = 128;
        fallback.rgba[i + 2] = 255;
        fallback.rgba[i + 3] = 255;
    }
    return fallback;
}

Texture load_embedded_texture(const uint8_t* bytes, size_t size) {
    DecodedImage image = decode_embedded_image(bytes, size);
    TextureOptions options;
    options.filter = FILTER_LINEAR;
    options.repeat = true;
    options.mipmaps = true;
    // Each pixel reads the nearest mipmap level: the surface images' reads
    // are most of the world program's cost on the software rasteriser, and
    // blending two levels doubles them, for a difference the fog and the
    // dark hide (docs/render.md, "The surface images").
    options.blend_mip_levels = false;
    return create_texture_rgba8(image.width, image.height, image.rgba.data(), options);
}
