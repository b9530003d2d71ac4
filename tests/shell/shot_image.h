// What the screenshot checkers share: reading a harness screenshot of a
// known size, counting its pixels by colour in a box, and keeping the tally
// of failed checks that decides the exit status.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include "platform/files.h"
#include "platform/image.h"

// The picture at `path`, or none (with a FAIL line) when it cannot be read,
// is not a PNG or is not width x height.
inline std::optional<DecodedImage> read_shot(const char* path, int width, int height) {
    std::optional<std::string> bytes = read_file(path);
    std::optional<DecodedImage> image;
    if (bytes) image = decode_image(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    if (!image || image->width != width || image->height != height) {
        std::printf("FAIL: %s is not a readable %dx%d PNG\n", path, width, height);
        return std::nullopt;
    }
    return image;
}

struct Shot {
    DecodedImage image;

    int width() const { return image.width; }
    int height() const { return image.height; }
    const uint8_t* at(int x, int y) const {
        return &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    }

    // Pixels in [x0, x1) x [y0, y1), cut to the picture, that pass `test`.
    template <class Test>
    int count_if(int x0, int y0, int x1, int y1, Test test) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x)
                if (test(at(x, y))) ++n;
        return n;
    }

    // Pixels in the box within `tol` of the colour on every channel.
    int count(int x0, int y0, int x1, int y1, int r, int g, int b, int tol = 20) const {
        return count_if(x0, y0, x1, y1, [&](const uint8_t* p) {
            return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
        });
    }

    // Distinct colours on every third pixel of every third row.
    size_t colour_count() const {
        std::set<uint32_t> colours;
        for (int y = 0; y < image.height; y += 3)
            for (int x = 0; x < image.width; x += 3) {
                const uint8_t* p = at(x, y);
                colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        return colours.size();
    }
};

// The failed checks so far: main returns 1 when any failed. Every check
// prints its line, passed or not, with the value it measured and its bound:
// a test's log then shows how far from its threshold each count lies.
inline int shot_failures = 0;

inline void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok) ++shot_failures;
}
