#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/Texture.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/BitmapFont.h"

// A glyph on page 0 with the given advance and picture width (height 10, at u = code % 16 x 16).
inline BitmapGlyph testGlyph(int advance, int width, int xOffset = 0, int yOffset = 0) {
    BitmapGlyph g;
    g.page = 0;
    g.advance = std::uint8_t(advance);
    g.width = std::uint8_t(width);
    g.height = 10;
    g.xOffset = std::int8_t(xOffset);
    g.yOffset = std::int8_t(yOffset);
    return g;
}

// A font with one 256 x 256 page (a MemoryTexture; a RecordingRenderer must be current), line
// height 12; letters a-z and A-Z with advance 10 and width 10, space and 0xFEFF with advance 5 and
// no picture, 'A' and 'B' as in the measuring examples (advance 10 / width 12, advance 9 /
// width 8), 'W' wide (advance 40 / width 40), 'i' narrow with a left offset of 2.
struct TestFont {
    TestFont() {
        page.reset(createTexture(256, 256, nullptr));
        font.lineHeight = 12;
        font.setPageCount(1);
        font.setPage(0, page.get());
        for (char16_t c = u'a'; c <= u'z'; ++c) {
            font.setGlyph(c, testGlyph(10, 10));
            font.setGlyph(char16_t(c - 32), testGlyph(10, 10));
        }
        BitmapGlyph space;
        space.advance = 5;
        font.setGlyph(u' ', space);
        font.setGlyph(u'\uFEFF', space);
        font.setGlyph(u'A', testGlyph(10, 12));
        font.setGlyph(u'B', testGlyph(9, 8));
        font.setGlyph(u'W', testGlyph(40, 40));
        font.setGlyph(u'i', testGlyph(4, 3, 2, 1));
    }

    std::unique_ptr<Texture> page;
    BitmapFont font;
};

inline std::u16string repeatText(const std::u16string& unit, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) {
        out += unit;
    }
    return out;
}
