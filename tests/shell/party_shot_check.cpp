// Checks the joiner's screenshot of the two-process "party" scene: the host's
// knight (member 0, party red) stands in front of the camera, so the middle
// of the picture holds many pixels of its red cape, tabard and crest, and
// more of them than either side of the picture.
// Usage: party_shot_check SHOT.png
#include <cstdio>
#include <optional>

#include "platform/files.h"
#include "platform/image.h"

namespace {

constexpr int HALF_WINDOW = 80;       // pixels either side of the middle column
constexpr int MIN_RED_PIXELS = 150;   // party-red pixels the middle must hold

// The host's red under the tavern's light: bright, and red well above green
// and blue. The tavern's carpet and wood are reds too, but dark ones (red
// below about 100 in the joiner's picture, against 120-160 on the tabard),
// and the carpet lies to the left of the knight: counted, they outnumbered the
// knight in the middle.
bool is_party_red(const uint8_t* p) { return p[0] > 110 && p[0] > 1.7f * p[1] && p[0] > 1.7f * p[2]; }

int count_red(const DecodedImage& image, int x0, int x1) {
    int n = 0;
    for (int y = image.height / 4; y < image.height; ++y)
        for (int x = x0; x < x1; ++x)
            if (is_party_red(&image.rgba[(size_t(y) * image.width + x) * 4])) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: party_shot_check SHOT.png\n");
        return 2;
    }
    auto bytes = read_file(argv[1]);
    std::optional<DecodedImage> image;
    if (bytes) image = decode_image(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    if (!image || image->width < 4 * HALF_WINDOW) {
        std::fprintf(stderr, "FAIL: %s is not a readable screenshot\n", argv[1]);
        return 1;
    }
    const int mid = image->width / 2;
    const int middle = count_red(*image, mid - HALF_WINDOW, mid + HALF_WINDOW);
    const int left = count_red(*image, 0, 2 * HALF_WINDOW);
    const int right = count_red(*image, image->width - 2 * HALF_WINDOW, image->width);
    std::printf("party-red pixels: middle %d, left %d, right %d\n", middle, left, right);
    if (middle < MIN_RED_PIXELS || middle <= left || middle <= right) {
        std::fprintf(stderr, "FAIL: no knight in party red in front of the camera\n");
        return 1;
    }
    return 0;
}
