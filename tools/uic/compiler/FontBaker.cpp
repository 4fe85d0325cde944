/*
 * Renders characters through FreeType one at a time, places each picture on a page with a shelf
 * packer and blends fill and outline into the page's pixels. For each baked character a glyph
 * record is added with its advance, offsets and place on the page. The packer only moves forward,
 * so the order of the character list decides the layout. Characters the face lacks are collected
 * and baking goes on, while a glyph or page limit that is exceeded ends the bake with an error.
 */
#include "tools/uic/compiler/FontBaker.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr int kPadding = 1; // transparent texels between glyphs: pages are sampled bilinearly
// Page numbers run from 0 to 126.
constexpr int kMaxPages = 127;

// Owns the library and face.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace() {
        // The face goes before the library, because FT_Done_FreeType also destroys the faces that
        // belong to it. The null checks cover a bake that ends before either was opened.
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

// A shelf packer over pages of kFontPageSize squared.
struct ShelfPacker {
    // -1 means no page is open yet; the first place call opens page 0.
    int page = -1;
    int x = 0;
    int y = 0;
    int shelfHeight = 0;

    // Room for w x h; false when no page can hold it.
    bool place(int w, int h, int& outPage, int& outX, int& outY) {
        if (w + kPadding > kFontPageSize || h + kPadding > kFontPageSize) {
            return false;
        }
        if (page < 0) {
            newPage();
        }
        // Starts a new shelf when the row is full. With glyphs 100 wide and 20 high, the first two
        // go to x 1 and 102; the third would start at 203, and 203 + 100 + 1 exceeds 256, so it
        // goes to x 1, y 22.
        if (x + w + kPadding > kFontPageSize) {
            x = kPadding;
            y += shelfHeight + kPadding;
            shelfHeight = 0;
        }
        // Tested after the shelf change, which may have moved y. Space left on earlier pages is
        // not used again.
        if (y + h + kPadding > kFontPageSize) {
            newPage();
        }
        outPage = page;
        outX = x;
        outY = y;
        x += w + kPadding;
        shelfHeight = std::max(shelfHeight, h);
        return true;
    }
    void newPage() {
        ++page;
        x = kPadding;
        y = kPadding;
        shelfHeight = 0;
    }
};

// Takes channels from 0 to 1 and puts red in the lowest byte, so a little-endian machine stores R,
// G, B, A. Opaque red gives 0xFF0000FF.
std::uint32_t packedRgba(float r, float g, float b, float a) {
    auto byte = [](float v) {
        return std::uint32_t(std::clamp(int(std::lround(v * 255.0f)), 0, 255));
    };
    return byte(a) << 24 | byte(b) << 16 | byte(g) << 8 | byte(r);
}

float channel(std::uint32_t argb, int shift) {
    return float((argb >> shift) & 0xFF) / 255.0f;
}

} // namespace

bool bakeFont(const FontBakeSpec& spec, const std::vector<char16_t>& codes, BakedFont& out,
              std::string& error) {
    // Clears whatever an earlier bake left in out. A failure further down leaves the glyphs and
    // pages made so far, so out counts only when true is returned.
    out = BakedFont();
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    if (FT_New_Face(ft.library, spec.path.c_str(), 0, &ft.face) != 0) {
        error = "cannot open the font file \"" + spec.path + "\"";
        return false;
    }
    if (spec.pixelSize < 4 || spec.pixelSize > 128 ||
        FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(spec.pixelSize)) != 0) {
        error = "cannot size the font at " + std::to_string(spec.pixelSize) + " px";
        return false;
    }
    // An outline outside 0 to 8 is clamped, not reported, unlike a bad pixel size.
    const int o = std::clamp(spec.outline, 0, 8);
    // FreeType gives these metrics in 1/64 pixel: an ascender of 1000 is 15.6 pixels and rounds up
    // to 16.
    const int ascender = int(std::ceil(double(ft.face->size->metrics.ascender) / 64.0));
    out.font.lineHeight = int(std::lround(double(ft.face->size->metrics.height) / 64.0));

    const float fillR = channel(spec.colour, 16), fillG = channel(spec.colour, 8),
                fillB = channel(spec.colour, 0), fillA = channel(spec.colour, 24);
    const float lineR = channel(spec.outlineColour, 16), lineG = channel(spec.outlineColour, 8),
                lineB = channel(spec.outlineColour, 0), lineA = channel(spec.outlineColour, 24);

    ShelfPacker packer;
    for (const char16_t code : codes) {
        // Line feed, byte order mark, surrogates and zero are passed over without being listed as
        // missing.
        if (code == 10 || code == 0xFEFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0) {
            continue;
        }
        // Index 0 is the face's missing-glyph picture. Without this test FT_Load_Char would
        // succeed and that picture would be baked as the character.
        if (FT_Get_Char_Index(ft.face, FT_ULong(code)) == 0) {
            out.missing.push_back(code);
            continue;
        }
        if (FT_Load_Char(ft.face, FT_ULong(code), FT_LOAD_RENDER) != 0) {
            out.missing.push_back(code);
            continue;
        }
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        UieGlyph glyph;
        glyph.code = code;
        glyph.advance = std::clamp(int(std::lround(double(slot->advance.x) / 64.0)), 0, 255);
        const int bw = int(bitmap.width);
        const int bh = int(bitmap.rows);
        if (bw == 0 || bh == 0 || code == 32 || code == 160 ||
            bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            out.font.glyphs.push_back(glyph); // no picture: a space
            continue;
        }
        const int w = bw + 2 * o;
        const int h = bh + 2 * o;
        // The outline widens the picture on every side, so both offsets move back by o. With
        // ascender 16, bitmap_top 12 and outline 2, yOffset is 2, measured down from the top of
        // the line.
        const int xOffset = slot->bitmap_left - o;
        const int yOffset = ascender - slot->bitmap_top - o;
        if (w > 255 || h > 255 || xOffset < -128 || xOffset > 127 || yOffset < -128 ||
            yOffset > 127) {
            error = "glyph " + std::to_string(int(code)) + " does not fit the font record";
            return false;
        }
        int page = 0, u = 0, v = 0;
        // Width and height are at most 255 here, which place accepts, so the page limit is what
        // can fail.
        if (!packer.place(w, h, page, u, v) || page >= kMaxPages) {
            error = "the font needs more than 127 pages";
            return false;
        }
        // New pages start with all pixels zero, that is fully transparent.
        while (int(out.pages.size()) <= page) {
            out.pages.emplace_back(std::size_t(kFontPageSize * kFontPageSize), 0u);
        }
        std::vector<std::uint32_t>& pixels = out.pages[std::size_t(page)];
        // Reads as zero outside the bitmap, so the outline loops can sample past its edges. Rows
        // are pitch bytes apart, which need not equal the width.
        auto coverage = [&](int gx, int gy) -> float {
            if (gx < 0 || gy < 0 || gx >= bw || gy >= bh) {
                return 0.0f;
            }
            return float(bitmap.buffer[gy * bitmap.pitch + gx]) / 255.0f;
        };
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                const float fill = coverage(px - o, py - o) * fillA;
                float ring = 0.0f;
                // Takes the strongest coverage within a disc of radius o, which gives round
                // corners: for o = 2 the offset (1, 1) counts, but (2, 1) does not, as 5 > 4.
                // Without an outline the loop is skipped and ring stays 0.
                for (int dy = -o; o > 0 && dy <= o; ++dy) {
                    for (int dx = -o; dx <= o; ++dx) {
                        if (dx * dx + dy * dy <= o * o) {
                            ring = std::max(ring, coverage(px - o + dx, py - o + dy));
                        }
                    }
                }
                ring *= lineA;
                // Lays the fill over the outline. With fill 0.5 and ring 1, alpha is 1 and each
                // colour contributes half. The sums below are divided by alpha because the page
                // stores colours that are not premultiplied.
                const float a = fill + ring * (1.0f - fill);
                // Leaves the pixel transparent and avoids dividing by zero below.
                if (a <= 0.0f) {
                    continue;
                }
                const float r = (fillR * fill + lineR * ring * (1.0f - fill)) / a;
                const float g = (fillG * fill + lineG * ring * (1.0f - fill)) / a;
                const float b = (fillB * fill + lineB * ring * (1.0f - fill)) / a;
                pixels[std::size_t((v + py) * kFontPageSize + u + px)] = packedRgba(r, g, b, a);
            }
        }
        glyph.page = page;
        glyph.xOffset = xOffset;
        glyph.yOffset = yOffset;
        glyph.u = u;
        glyph.v = v;
        glyph.width = w;
        glyph.height = h;
        out.font.glyphs.push_back(glyph);
    }
    return true;
}
