// Text metrics and image decoding: neither needs a window.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include "platform/files.h"
#include "platform/font.h"
#include "platform/image.h"

namespace {

void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

std::vector<uint8_t> test_picture(int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x < w / 2 ? 230 : 20);   // left half red
            p[1] = uint8_t(y < h / 2 ? 20 : 210);   // bottom half green
            p[2] = 60;
            p[3] = 255;
        }
    return rgba;
}

TEST(ImageDecode, PngIsExactAndJpegIsClose) {
    const int w = 16, h = 8;
    std::vector<uint8_t> picture = test_picture(w, h);
    std::vector<uint8_t> png, jpeg;
    ASSERT_TRUE(stbi_write_png_to_func(append_bytes, &png, w, h, 4, picture.data(), w * 4));
    ASSERT_TRUE(stbi_write_jpg_to_func(append_bytes, &jpeg, w, h, 4, picture.data(), 95));

    std::optional<DecodedImage> a = decode_image(png.data(), png.size());
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->width, w);
    EXPECT_EQ(a->height, h);
    EXPECT_EQ(a->rgba, picture);

    std::optional<DecodedImage> b = decode_image(jpeg.data(), jpeg.size());
    ASSERT_TRUE(b.has_value());
    ASSERT_EQ(b->rgba.size(), picture.size());
    // Away from the colour edges a JPEG keeps its colours within a few steps.
    for (int probe : {1 * 4, (7 * w + 14) * 4})
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(b->rgba[size_t(probe + c)], picture[size_t(probe + c)], 12);
}

TEST(ImageDecode, BadBytesGiveNothing) {
    const uint8_t junk[] = "definitely not an image";
    EXPECT_FALSE(decode_image(junk, sizeof junk).has_value());
    EXPECT_FALSE(decode_image(nullptr, 0).has_value());
    std::vector<uint8_t> picture = test_picture(8, 8), png;
    ASSERT_TRUE(stbi_write_png_to_func(append_bytes, &png, 8, 8, 4, picture.data(), 32));
    png.resize(png.size() / 2);   // cut short
    EXPECT_FALSE(decode_image(png.data(), png.size()).has_value());
}

TEST(FontMetrics, WidthIsTheSumOfWholePixelAdvances) {
    Font f = default_font();
    for (uint16_t size : {8, 13, 24, 57}) {
        float whole = measure_text("AVAWaw", f, size).width;
        float parts = 0;
        for (const char* one : {"A", "V", "A", "W", "a", "w"}) parts += measure_text(one, f, size).width;
        EXPECT_EQ(whole, parts) << size;
        EXPECT_EQ(whole, float(int(whole))) << size;
    }
    EXPECT_GT(measure_text("W", f, 40).width, measure_text("i", f, 40).width);
    EXPECT_EQ(measure_text("", f, 40).width, 0.0f);
    EXPECT_EQ(measure_text("abc", f, 0).width, 0.0f);
}

// One glyph measures its advance from the font's own metrics, scaled to
// the em size and rounded to the nearest pixel: truncating would lose the
// pixel whenever the fraction is a half or more. The sizes are picked so
// that both kinds of fraction occur.
TEST(FontMetrics, GlyphAdvanceIsTheFontsAdvanceRoundedToWholePixels) {
    std::optional<std::string> bytes = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(bytes.has_value()) << "fonts-dejavu-core is installed by scripts/install-deps.sh";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)));
    // Units per em from the 'head' table (big-endian, at offset 18).
    const int head = info.head;
    ASSERT_GT(head, 0);
    const double units_per_em = double((data[head + 18] << 8) | data[head + 19]);
    EXPECT_EQ(units_per_em, 2048.0);

    int rounded_up = 0, rounded_down = 0;
    for (char32_t cp : {U'A', U'W', U'a', U'i', U'm', U'0'}) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, int(cp), &advance, &bearing);
        ASSERT_GT(advance, 0);
        for (uint16_t size : {9, 13, 17, 22, 31, 40}) {
            const double exact = advance * double(size) / units_per_em;
            const double want = std::floor(exact + 0.5);
            (exact - std::floor(exact) >= 0.5 ? rounded_up : rounded_down) += 1;
            const std::string text(1, char(cp));
            EXPECT_EQ(measure_text(text, default_font(), size).width, float(want))
                << text << " at " << size << ": " << exact << " pixels";
        }
    }
    EXPECT_GT(rounded_up, 5);
    EXPECT_GT(rounded_down, 5);
}

TEST(FontMetrics, BoxReachesFromAscentToDescent) {
    TextDimensions flat = measure_text("ace", default_font(), 40);
    TextDimensions tall = measure_text("Hgj", default_font(), 40);
    EXPECT_GT(flat.offset_y, 10.0f);
    EXPECT_GT(tall.offset_y, flat.offset_y);          // H rises above x-height
    EXPECT_GT(tall.height - tall.offset_y, 5.0f);     // g and j hang below the baseline
    EXPECT_LT(tall.height, 60.0f);
}

TEST(FontMetrics, MalformedUtf8IsMeasuredAsReplacementCharacters) {
    Font f = default_font();
    float replacement = measure_text("\xEF\xBF\xBD", f, 20).width;
    EXPECT_EQ(measure_text("\xC3", f, 20).width, replacement);            // cut short
    EXPECT_EQ(measure_text("\xC0\xAF", f, 20).width, 2 * replacement);    // overlong: two bad bytes
    EXPECT_EQ(measure_text("a\xFF" "b", f, 20).width,
              measure_text("a", f, 20).width + replacement + measure_text("b", f, 20).width);
}

TEST(FontLoading, OnlyRealFontsLoad) {
    EXPECT_FALSE(load_ttf_font({}).has_value());
    EXPECT_FALSE(load_ttf_font(std::vector<uint8_t>(100, 0x41)).has_value());
    std::optional<std::string> bytes = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    ASSERT_TRUE(bytes.has_value()) << "fonts-dejavu-core is installed by scripts/install-deps.sh";
    std::optional<Font> serif = load_ttf_font(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    ASSERT_TRUE(serif.has_value());
    EXPECT_NE(serif->id, default_font().id);
    EXPECT_NE(measure_text("Orvek Vorne", *serif, 30).width, measure_text("Orvek Vorne", default_font(), 30).width);
    // An id the layer never gave out measures with the default font.
    EXPECT_EQ(measure_text("Orvek", Font{9999}, 30).width, measure_text("Orvek", default_font(), 30).width);
}

}  // namespace
