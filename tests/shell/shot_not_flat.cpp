// Checks that a harness screenshot shows a picture rather than one flat
// colour (a black frame, a clear colour, a single covering rectangle).
// Usage: shot_not_flat FILE.png [WIDTH HEIGHT]. Prints what it found and
// exits 1 when the picture is flat, unreadable or of another size.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include "platform/files.h"
#include "platform/image.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: shot_not_flat FILE.png [WIDTH HEIGHT]\n");
        return 2;
    }
    std::optional<std::string> bytes = read_file(argv[1]);
    if (!bytes) {
        std::printf("%s: unreadable\n", argv[1]);
        return 1;
    }
    std::optional<DecodedImage> image = decode_image(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    if (!image) {
        std::printf("%s: not an image\n", argv[1]);
        return 1;
    }
    if (argc == 4 && (image->width != std::atoi(argv[2]) || image->height != std::atoi(argv[3]))) {
        std::printf("%s: %dx%d, not %sx%s\n", argv[1], image->width, image->height, argv[2], argv[3]);
        return 1;
    }
    // Luminance spread and the number of distinct colours (5 bits a channel).
    const size_t n = size_t(image->width) * size_t(image->height);
    double sum = 0, sum2 = 0;
    std::set<uint32_t> colours;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &image->rgba[i * 4];
        const double y = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        sum += y;
        sum2 += y * y;
        colours.insert(uint32_t(p[0] >> 3) << 10 | uint32_t(p[1] >> 3) << 5 | uint32_t(p[2] >> 3));
    }
    const double mean = n ? sum / double(n) : 0.0;
    const double spread = n ? std::sqrt(std::max(sum2 / double(n) - mean * mean, 0.0)) : 0.0;
    std::printf("%s: mean %.1f spread %.1f colours %zu\n", argv[1], mean, spread, colours.size());
    const bool flat = spread < 4.0 || colours.size() < 48;
    if (flat) std::printf("%s: flat\n", argv[1]);
    return flat ? 1 : 0;
}
