/*
 * Turns UTF-8 text into textured quads. Text is decoded one code point at a time and each is
 * looked up in a cache keyed by font, size and code point, which holds metrics from the first
 * lookup. Measuring stops at those metrics and needs no GL, while drawing also rasterises a glyph
 * into an atlas page the first time it has pixels to show. Fonts, glyphs and pages share one
 * global record with no locking. The atlas must be opened before anything is rasterised, and
 * closing or restarting it drops the textures but keeps fonts and metrics.
 */
#include "platform/font.h"
#include <epoxy/gl.h>
#include <stb_truetype.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include "platform/draw_internal.h"

extern const unsigned char orvek_default_font[];
extern const std::size_t orvek_default_font_size;

namespace {

constexpr int ATLAS_SIZE = 1024;       // pixels, square pages
// An RGBA8 page takes 1024 * 1024 * 4 bytes, 4 MB, so the atlas stays within 16 MB of texture
// memory.
constexpr int ATLAS_PAGE_LIMIT = 4;    // past this the atlas starts over
constexpr int GLYPH_PADDING = 2;       // pixels between glyphs
constexpr int WHITE_BLOCK = 4;         // white texels at the top left of page 0

struct FontData {
    std::vector<uint8_t> bytes;        // empty for the embedded default font
    // Points into bytes or at the embedded font. The info below keeps reading through it, so bytes
    // must not change once the font is parsed.
    const uint8_t* data = nullptr;
    stbtt_fontinfo info{};
};

struct Glyph {
    int glyph_index = 0;
    int advance = 0;                   // whole pixels
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bitmap box from the pen on the baseline, y down
    // -1 means the metrics are valid but no page holds the pixels, so the u and v values must not
    // be used.
    int page = -1;                     // atlas page once rasterised
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct AtlasPage {
    GLuint texture = 0;
    // Glyphs fill a shelf from left to right. shelf_x is the next free column, shelf_y the shelf's
    // top and shelf_h its tallest glyph so far, which decides where the next shelf starts.
    int shelf_x = 0, shelf_y = 0, shelf_h = 0;
};

struct Fonts {
    std::vector<std::unique_ptr<FontData>> fonts;  // index = Font id; 0 is the default
    std::unordered_map<uint64_t, Glyph> glyphs;
    std::vector<AtlasPage> pages;
    std::vector<uint8_t> coverage;                 // scratch for one glyph
    std::vector<uint8_t> rgba;                     // scratch for one glyph
};
Fonts g_fonts;

FontData* font_data(int id) {
    if (g_fonts.fonts.empty()) {
        auto d = std::make_unique<FontData>();
        d->data = orvek_default_font;
        int offset = stbtt_GetFontOffsetForIndex(d->data, 0);
        // On failure the entry stays in place with null data, so id 0 remains taken and parsing is
        // not tried again. Loaded fonts still work then, but id 0 and unknown ids give null.
        if (offset < 0 || !stbtt_InitFont(&d->info, d->data, offset)) d->data = nullptr;
        g_fonts.fonts.push_back(std::move(d));
    }
    if (id > 0 && id < int(g_fonts.fonts.size()) && g_fonts.fonts[size_t(id)])
        return g_fonts.fonts[size_t(id)].get();
    FontData* d = g_fonts.fonts[0].get();
    return d->data ? d : nullptr;
}

// Maps an id to the font that font_data really uses, so unknown ids share the default font's
// cached glyphs instead of filling the cache with copies.
int resolved_id(int id) {
    return (id > 0 && id < int(g_fonts.fonts.size()) && g_fonts.fonts[size_t(id)]) ? id : 0;
}

// Next code point of UTF-8 text; malformed bytes give U+FFFD and move on by one.
char32_t next_code_point(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. E2 82 AC starts as
    // 2, becomes 0x82, then 0x20AC, the euro sign.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        uint8_t b = byte(i + size_t(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest value that needs each length. Overlong forms such as C0 80 are refused here, as are
    // surrogates and values above 0x10FFFF.
    static const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += size_t(extra) + 1;
    return cp;
}

Glyph& find_glyph(int font_id, FontData& f, uint16_t size, char32_t cp) {
    // Font id in the top 16 bits, size in the next 16, code point in the low 32. The limit on
    // loaded fonts keeps ids from colliding here.
    uint64_t key = (uint64_t(uint32_t(font_id) & 0xFFFF) << 48) | (uint64_t(size) << 32) | cp;
    auto it = g_fonts.glyphs.find(key);
    if (it != g_fonts.glyphs.end()) return it->second;
    Glyph g;
    float scale = stbtt_ScaleForMappingEmToPixels(&f.info, float(size));
    g.glyph_index = stbtt_FindGlyphIndex(&f.info, int(cp));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&f.info, g.glyph_index, &advance, &bearing);
    // Rounded per glyph, so a text's width is a plain sum of integers and measuring agrees with
    // drawing.
    g.advance = int(std::lround(float(advance) * scale));
    stbtt_GetGlyphBitmapBox(&f.info, g.glyph_index, scale, scale, &g.x0, &g.y0, &g.x1, &g.y1);
    return g_fonts.glyphs.emplace(key, g).first->second;
}

// Leaves the new texture bound; reset_atlas relies on that for its upload of the white block.
GLuint new_page_texture() {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    std::vector<uint8_t> clear(size_t(ATLAS_SIZE) * ATLAS_SIZE * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ATLAS_SIZE, ATLAS_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 clear.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLint filter = draw_internal::layer_config().default_filter == FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    return tex;
}

void reset_atlas() {
    for (AtlasPage& p : g_fonts.pages) glDeleteTextures(1, &p.texture);
    g_fonts.pages.clear();
    // Metrics do not depend on the atlas, so only the page is forgotten and each glyph is
    // rasterised again when next drawn. Quads still queued must be flushed before this runs,
    // because their textures are deleted.
    for (auto& [key, g] : g_fonts.glyphs) g.page = -1;
    AtlasPage first;
    first.texture = new_page_texture();
    uint8_t white[WHITE_BLOCK * WHITE_BLOCK * 4];
    std::fill(std::begin(white), std::end(white), uint8_t(255));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, WHITE_BLOCK, WHITE_BLOCK, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // Glyphs on the first shelf start at x = 6, clear of the white block, and the shelf is at
    // least 4 high so the next one starts below it.
    first.shelf_x = WHITE_BLOCK + GLYPH_PADDING;
    first.shelf_h = WHITE_BLOCK;
    g_fonts.pages.push_back(first);
}

// Finds room for a w x h bitmap; false when it can never fit a page.
bool place_in_atlas(int w, int h, int& page, int& px, int& py) {
    if (w + GLYPH_PADDING > ATLAS_SIZE || h + GLYPH_PADDING > ATLAS_SIZE) return false;
    // The first pass tries the current page, the second the fresh one opened after it was full.
    // Earlier pages are never searched again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        AtlasPage& p = g_fonts.pages.back();
        if (p.shelf_x + w + GLYPH_PADDING > ATLAS_SIZE) {
            p.shelf_y += p.shelf_h + GLYPH_PADDING;
            p.shelf_x = 0;
            p.shelf_h = 0;
        }
        if (p.shelf_y + h + GLYPH_PADDING <= ATLAS_SIZE) {
            page = int(g_fonts.pages.size()) - 1;
            px = p.shelf_x;
            py = p.shelf_y;
            p.shelf_x += w + GLYPH_PADDING;
            p.shelf_h = std::max(p.shelf_h, h);
            return true;
        }
        // Page full: draw what uses the atlas so far, then open a page (or start over).
        draw_internal::flush_batch();
        if (int(g_fonts.pages.size()) >= ATLAS_PAGE_LIMIT) {
            reset_atlas();
        } else {
            AtlasPage next;
            next.texture = new_page_texture();
            g_fonts.pages.push_back(next);
        }
    }
    return false;
}

bool rasterise(FontData& f, uint16_t size, Glyph& g) {
    int w = g.x1 - g.x0, h = g.y1 - g.y0;
    int page = 0, px = 0, py = 0;
    if (!place_in_atlas(w, h, page, px, py)) return false;
    float scale = stbtt_ScaleForMappingEmToPixels(&f.info, float(size));
    // The buffer is exactly w * h with a stride of w, matching the tightly packed RGBA upload
    // below.
    g_fonts.coverage.assign(size_t(w) * h, 0);
    stbtt_MakeGlyphBitmap(&f.info, g_fonts.coverage.data(), w, h, w, scale, scale, g.glyph_index);
    g_fonts.rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < g_fonts.coverage.size(); ++i) {
        g_fonts.rgba[4 * i] = g_fonts.rgba[4 * i + 1] = g_fonts.rgba[4 * i + 2] = 255;
        g_fonts.rgba[4 * i + 3] = g_fonts.coverage[i];
    }
    // Bound explicitly because placing a glyph on an existing page binds nothing.
    glBindTexture(GL_TEXTURE_2D, g_fonts.pages[size_t(page)].texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, px, py, w, h, GL_RGBA, GL_UNSIGNED_BYTE, g_fonts.rgba.data());
    g.page = page;
    g.u0 = float(px) / ATLAS_SIZE;
    g.v0 = float(py) / ATLAS_SIZE;
    g.u1 = float(px + w) / ATLAS_SIZE;
    g.v1 = float(py + h) / ATLAS_SIZE;
    return true;
}

}  // namespace

std::optional<Font> load_ttf_font(std::vector<uint8_t> bytes) {
    font_data(0);  // the default font takes id 0
    if (bytes.size() < 12) return std::nullopt;
    auto d = std::make_unique<FontData>();
    d->bytes = std::move(bytes);
    // Taken after the move, so it points into the vector that lives as long as the font.
    d->data = d->bytes.data();
    int offset = stbtt_GetFontOffsetForIndex(d->data, 0);
    if (offset < 0 || size_t(offset) + 12 > d->bytes.size()) return std::nullopt;
    if (!stbtt_InitFont(&d->info, d->data, offset)) return std::nullopt;
    // A font without the letter A is no use for the game's text.
    if (stbtt_FindGlyphIndex(&d->info, 'A') == 0) return std::nullopt;
    // The highest id is then 0xFFFE, which fits the 16 bits it has in the glyph key.
    if (g_fonts.fonts.size() >= 0xFFFF) return std::nullopt;
    g_fonts.fonts.push_back(std::move(d));
    return Font{int(g_fonts.fonts.size()) - 1};
}

Font default_font() { return Font{0}; }

TextDimensions measure_text(std::string_view text, Font font, uint16_t size) {
    TextDimensions dim;
    FontData* f = font_data(font.id);
    if (!f || size == 0 || text.empty()) return dim;
    int id = resolved_id(font.id);
    int width = 0, top = 0, bottom = 0;
    bool any = false;
    for (size_t i = 0; i < text.size();) {
        const Glyph& g = find_glyph(id, *f, size, next_code_point(text, i));
        width += g.advance;
        if (g.x1 > g.x0 && g.y1 > g.y0) {
            // The first visible glyph sets the box, as starting from 0 would stretch it to the
            // baseline. A lone dash from y0 = -6 to y1 = -4 gives height 2 and offset_y 6. Blank
            // glyphs add only their advance.
            top = any ? std::min(top, g.y0) : g.y0;
            bottom = any ? std::max(bottom, g.y1) : g.y1;
            any = true;
        }
    }
    dim.width = float(width);
    dim.height = float(bottom - top);
    dim.offset_y = float(-top);
    return dim;
}

void draw_text(std::string_view text, float x, float y, Font font, uint16_t size, Color color) {
    // Recorded before the early returns, so a trace also holds text that draws nothing, with the
    // font id as the caller gave it.
    if (draw_internal::tracing()) {
        DrawTraceEntry e;
        e.kind = TRACE_TEXT;
        e.x = x;
        e.y = y;
        e.color = color;
        e.font = font.id;
        e.size = size;
        e.text = std::string(text);
        draw_internal::record_trace(e);
    }
    if (!draw_internal::layer_is_open() || size == 0) return;
    FontData* f = font_data(font.id);
    if (!f) return;
    int id = resolved_id(font.id);
    float pen = x;
    for (size_t i = 0; i < text.size();) {
        Glyph& g = find_glyph(id, *f, size, next_code_point(text, i));
        // Rasterising comes before reserving vertices because it may flush the batch or restart
        // the atlas, which changes g.page and the texture. If it fails, the quad is skipped but
        // the pen still moves on.
        if (g.x1 > g.x0 && g.y1 > g.y0 && (g.page >= 0 || rasterise(*f, size, g))) {
            uint16_t* idx = nullptr;
            uint16_t base = 0;
            Vertex* v = draw_internal::reserve_batch(g_fonts.pages[size_t(g.page)].texture, 4, 6,
                                                     &idx, &base);
            if (v) {
                float gx0 = pen + float(g.x0), gy0 = y + float(g.y0);
                float gx1 = pen + float(g.x1), gy1 = y + float(g.y1);
                const float px[4] = {gx0, gx1, gx1, gx0}, py[4] = {gy0, gy0, gy1, gy1};
                const float pu[4] = {g.u0, g.u1, g.u1, g.u0}, pv[4] = {g.v0, g.v0, g.v1, g.v1};
                for (int k = 0; k < 4; ++k) {
                    v[k] = Vertex{};
                    v[k].x = px[k];
                    v[k].y = py[k];
                    v[k].u = pu[k];
                    v[k].v = pv[k];
                    v[k].r = color.r;
                    v[k].g = color.g;
                    v[k].b = color.b;
                    v[k].a = color.a;
                }
                const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
                // Indices count from the batch's base: with base 8 the two triangles are 8, 9, 10
                // and 8, 10, 11.
                for (int k = 0; k < 6; ++k) idx[k] = uint16_t(base + order[k]);
            }
        }
        pen += float(g.advance);
    }
}

namespace draw_internal {

// Placing a glyph reads the last page, so at least one must exist before text is rasterised.
bool open_fonts() {
    reset_atlas();
    return true;
}

void close_fonts() {
    for (AtlasPage& p : g_fonts.pages) glDeleteTextures(1, &p.texture);
    g_fonts.pages.clear();
    for (auto& [key, g] : g_fonts.glyphs) g.page = -1;
}

// The name changes when the atlas starts over, so ask again rather than keeping it.
uint32_t white_texture() { return g_fonts.pages.empty() ? 0 : g_fonts.pages[0].texture; }
// 2 / 1024 is the middle of the 4 x 4 block, so linear filtering blends only white texels.
float white_u() { return float(WHITE_BLOCK / 2) / ATLAS_SIZE; }
float white_v() { return float(WHITE_BLOCK / 2) / ATLAS_SIZE; }

}  // namespace draw_internal
