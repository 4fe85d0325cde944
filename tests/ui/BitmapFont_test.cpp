#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/Stream.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "tests/ui/FontTestSupport.h"
#include "tools/uic/emit/UieWriter.h"
#include "ui/BitmapFont.h"

namespace {

class BitmapFontTest : public ::testing::Test {
public:
    RecordingRenderer renderer;
    TestFont test;
    BitmapFont& font = test.font;
};

TEST_F(BitmapFontTest, MeasuresTexts) {
    struct Case {
        std::u16string text;
        int measure;
    };
    const Case cases[] = {
        {u"", 0},
        {u"A", 12},
        {u"AB", 18},    // 10 + 8: the last picture width replaces its advance
        {u"A?B", 18},   // ? is missing: it adds nothing
        {u"A B", 23},   // 10 + 5 + 8
        {u"AB ", 19},   // the space is the last found character: width 0 replaces advance 5
        {u"A\nB", 18},  // a newline has no glyph
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font.measure(c.text.c_str()), c.measure) << std::string(c.text.begin(), c.text.end());
        EXPECT_FLOAT_EQ(font.measureScaled(c.text.c_str(), 2.0f), 2.0f * float(c.measure));
    }
    EXPECT_EQ(font.measure(nullptr), 0);

    struct Prefix {
        std::u16string text;
        int n;
        int width;
    };
    const Prefix prefixes[] = {
        {u"AB", 0, 0},
        {u"AB", 1, 12},  // A's width 12 replaces its advance
        {u"AB", 2, 18},
        {u"AB", 9, 18},  // the text ends first
        {u"A B", 2, 15}, // the space's width is 0: its advance stays
        {u"A ", 9, 10},  // ended early: the space's width 0 replaces its advance
    };
    for (const Prefix& p : prefixes) {
        EXPECT_EQ(font.measurePrefix(p.text.c_str(), p.n), p.width) << p.n;
    }

    struct Index {
        int width;
        int index;
    };
    for (const Index& i : {Index{0, 0}, Index{9, 0}, Index{10, 1}, Index{18, 1}, Index{19, 3},
                           Index{1000, 3}}) {
        EXPECT_EQ(font.indexAtX(u"AB?", i.width), i.index) << i.width;
    }
}

TEST_F(BitmapFontTest, ReadFillsMissingCasesReplacesDuplicatesAndDropsForeignPages) {
    UieFont source;
    source.lineHeight = 17;
    source.pages = {0, 1};
    UieGlyph capitalA;
    capitalA.code = u'A';
    capitalA.page = 0;
    capitalA.advance = 11;
    capitalA.width = 9;
    UieGlyph smallB = capitalA;
    smallB.code = u'b';
    smallB.advance = 7;
    UieGlyph eAcute = capitalA;
    eAcute.code = 0xC9; // capital E acute only
    eAcute.advance = 13;
    UieGlyph foreign = capitalA;
    foreign.code = 0x263A;
    foreign.page = 5; // the font has two pages
    foreign.advance = 21;
    UieGlyph bothCases = capitalA;
    bothCases.code = u'C';
    bothCases.advance = 3;
    UieGlyph smallC = bothCases;
    smallC.code = u'c';
    smallC.advance = 4;
    source.glyphs = {capitalA, smallB, eAcute, foreign, bothCases, smallC};

    UieBytes bytes;
    emitFont(bytes, source);
    MemoryStream stream(bytes.data.data(), 0, int(bytes.data.size()));
    BitmapFont read;
    read.read(stream);
    EXPECT_EQ(read.lineHeight, 17);
    EXPECT_EQ(read.pageCount(), 2);
    ASSERT_TRUE(read.glyph(u'a'));
    EXPECT_EQ(read.glyph(u'a')->advance, 11);
    EXPECT_NE(read.glyph(u'a'), read.glyph(u'A')); // a copy of its own
    ASSERT_TRUE(read.glyph(u'B'));
    EXPECT_EQ(read.glyph(u'B')->advance, 7);
    ASSERT_TRUE(read.glyph(0xE9));
    EXPECT_EQ(read.glyph(0xE9)->advance, 13);
    EXPECT_EQ(read.glyph(u'c')->advance, 4); // both defined: each keeps its own
    EXPECT_EQ(read.glyph(u'C')->advance, 3);
    EXPECT_FALSE(read.glyph(u'd'));
    ASSERT_TRUE(read.glyph(0x263A));
    EXPECT_EQ(read.glyph(0x263A)->page, -1); // page 5 of 2: no picture, the advance stays
    EXPECT_EQ(read.glyph(0x263A)->advance, 21);

    // Byte-level: two blocks 0, the second holding only 'Z' (and 'Z' twice).
    UieBytes dup;
    dup.s16(10);
    dup.u8(0);
    dup.u8(2);
    for (int block = 0; block < 2; ++block) {
        dup.u8(0);
        const int count = block == 0 ? 1 : 2;
        dup.u8(count);
        for (int i = 0; i < count; ++i) {
            const int fields[9] = {block == 0 ? 'Y' : 'Z', -1, 5 + i, 0, 0, 0, 0, 0, 0};
            for (const int f : fields) {
                dup.u8(f);
            }
        }
    }
    MemoryStream dupStream(dup.data.data(), 0, int(dup.data.size()));
    BitmapFont replaced;
    replaced.read(dupStream);
    EXPECT_FALSE(replaced.glyph(u'Y'));
    ASSERT_TRUE(replaced.glyph(u'Z'));
    EXPECT_EQ(replaced.glyph(u'Z')->advance, 6);
    EXPECT_EQ(replaced.glyph(u'z')->advance, 6);

    for (std::size_t cut = 0; cut < bytes.data.size() - 4; ++cut) {
        MemoryStream shortStream(bytes.data.data(), 0, int(cut));
        BitmapFont partial;
        EXPECT_THROW(partial.read(shortStream), IOException) << cut;
    }
}

TEST_F(BitmapFontTest, DrawsAtThePenSkippingMissingCharactersAndBreakingLines) {
    font.drawText(&renderer, u"A?B\nAi", 10.7f, 20.2f);
    const std::vector<RecordedCall> sprites = renderer.callsNamed("drawSprite");
    ASSERT_EQ(sprites.size(), 4u);
    // values: x0, y0, x1, y1, u0, v0, u1, v1
    EXPECT_FLOAT_EQ(sprites[0].values[0], 10.0f);
    EXPECT_FLOAT_EQ(sprites[0].values[1], 20.0f);
    EXPECT_FLOAT_EQ(sprites[0].values[2], 22.0f);
    EXPECT_FLOAT_EQ(sprites[1].values[0], 20.0f); // ? did not move the pen
    EXPECT_FLOAT_EQ(sprites[2].values[0], 10.0f); // new line
    EXPECT_FLOAT_EQ(sprites[2].values[1], 32.0f);
    EXPECT_FLOAT_EQ(sprites[3].values[0], 22.0f); // i: pen 20 + xOffset 2
    EXPECT_FLOAT_EQ(sprites[3].values[1], 33.0f); // line top 32 + yOffset 1
    EXPECT_FLOAT_EQ(sprites[3].values[6], 3.0f);  // u1 = u + width
    EXPECT_EQ(sprites[0].texture, test.page.get());

    renderer.clearCalls();
    font.drawTextColored(&renderer, 0x80FF0000, u"ABAB", 0.0f, 0.0f, 3);
    const std::vector<RecordedCall> tinted = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(tinted.size(), 3u); // maxChars
    EXPECT_EQ(tinted[0].colours[0], 0x80FF0000u);

    renderer.clearCalls();
    font.drawTextScaled(&renderer, u"AB", 1.5f, 2.5f, 2.0f, BitmapFont::kUnlimited);
    const std::vector<RecordedCall> scaled = renderer.callsNamed("drawSprite");
    ASSERT_EQ(scaled.size(), 2u);
    EXPECT_FLOAT_EQ(scaled[0].values[0], 1.5f); // not truncated at scale 2
    EXPECT_FLOAT_EQ(scaled[0].values[2], 1.5f + 24.0f);
    EXPECT_FLOAT_EQ(scaled[0].values[3], 2.5f + 20.0f);
    EXPECT_FLOAT_EQ(scaled[1].values[0], 1.5f + 20.0f);

    // A glyph whose page has no image and a glyph without a picture draw nothing.
    font.setPageCount(2);
    font.setPage(0, test.page.get());
    font.setGlyph(u'Q', [] {
        BitmapGlyph g = testGlyph(6, 6);
        g.page = 1;
        return g;
    }());
    renderer.clearCalls();
    font.drawText(&renderer, u"Q A", 0.0f, 0.0f);
    const std::vector<RecordedCall> sparse = renderer.callsNamed("drawSprite");
    ASSERT_EQ(sparse.size(), 1u);
    EXPECT_FLOAT_EQ(sparse[0].values[0], 11.0f); // 6 + 5
}

TEST_F(BitmapFontTest, WavesEveryOtherCharacter) {
    // drawTextWavy flips only after characters with a glyph that are not spaces.
    font.drawTextWavy(&renderer, 0xFFFFFFFF, u"ab?c d", 0.0f, 10.0f, 3, 1.0f);
    std::vector<float> ys;
    for (const RecordedCall& call : renderer.callsNamed("drawSpriteTinted")) {
        ys.push_back(call.values[1]);
    }
    EXPECT_EQ(ys, (std::vector<float>{13.0f, 7.0f, 13.0f, 7.0f}));

    // The box form flips after every non-space character, found or not.
    renderer.clearCalls();
    font.drawTextBoxWavy(&renderer, u"ab?c d", 0xFFFFFFFF, 0, 0.0f, 10.0f, 500.0f, 20.0f, 1.0f, 3);
    ys.clear();
    for (const RecordedCall& call : renderer.callsNamed("drawSpriteTinted")) {
        ys.push_back(call.values[1]);
    }
    EXPECT_EQ(ys, (std::vector<float>{13.0f, 7.0f, 7.0f, 13.0f}));
}

TEST_F(BitmapFontTest, LaysOutLinesWithWrapping) {
    struct Line {
        int first;
        int end;
        float width;
    };
    struct Case {
        const char* name;
        std::u16string text;
        float wrap;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        // "one two" is 10 x 3 + 5 + 10 x 3 = 65: the third word goes to the second line, the
        // first ending at the space before it.
        {"three words", u"one two three", 70.0f, {{0, 7, 65.0f}, {8, 13, 50.0f}}},
        {"no wrap", u"one two three", 0.0f, {{0, 13, 120.0f}}},
        {"newlines", u"ab\n\ncd", 0.0f, {{0, 2, 20.0f}, {3, 3, 0.0f}, {4, 6, 20.0f}}},
        {"long word stays whole", u"abcdefgh kl", 30.0f, {{0, 8, 80.0f}, {9, 11, 20.0f}}},
        {"break mark", u"abc\uFEFFdef", 40.0f, {{0, 3, 30.0f}, {4, 7, 30.0f}}},
        // The picture of A (12 wide) passes 56 though its advance would not: 45 + 12 > 56.
        {"picture width counts", u"abcd A", 56.0f, {{0, 4, 40.0f}, {5, 6, 12.0f}}},
        // Only the break space is consumed: the second space starts the next line.
        {"double space", u"abcd  efgh", 42.0f, {{0, 4, 40.0f}, {5, 10, 45.0f}}},
    };
    for (const Case& c : cases) {
        font.layoutLines(c.text.c_str(), 1.0f, c.wrap);
        ASSERT_EQ(gUiLineTable.count, int(c.lines.size())) << c.name;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(gUiLineTable.lines[i].first, c.lines[i].first) << c.name << " " << i;
            EXPECT_EQ(gUiLineTable.lines[i].end, c.lines[i].end) << c.name << " " << i;
            EXPECT_FLOAT_EQ(gUiLineTable.lines[i].width, c.lines[i].width) << c.name << " " << i;
        }
    }

    font.layoutLines(u"iab", 2.0f, 0.0f);
    ASSERT_EQ(gUiLineTable.count, 1);
    EXPECT_FLOAT_EQ(gUiLineTable.lines[0].firstOffset, 2.0f);
    EXPECT_FLOAT_EQ(gUiLineTable.lines[0].width, 2.0f * (4 + 10 + 10));

    const std::u16string many = repeatText(u"a\n", 299) + u"a";
    font.layoutLines(many.c_str(), 1.0f, 0.0f);
    EXPECT_EQ(gUiLineTable.count, UiLineTable::kMaxLines);
    EXPECT_EQ(gUiLineTable.lines[255].first, 510);
}

TEST_F(BitmapFontTest, BoxAlignsLinesOnWholePixels) {
    // Box 0.5, 0.5, 101 x 50: centred lines of widths 30 and 20 in 101 px start at 35.5 and 40.5
    // and are truncated; the box itself is truncated first at scale 1.
    font.drawTextBox(&renderer, u"abc\nab", 0xFFFFFFFF, kUiTextCentre | kUiTextMiddle, 0.5f, 0.5f,
                     101.0f, 50.0f, 1.0f);
    const std::vector<RecordedCall> glyphs = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_FLOAT_EQ(glyphs[0].values[0], 35.0f);
    EXPECT_FLOAT_EQ(glyphs[3].values[0], 40.0f);
    // Two lines of 12 in 50: y = 0 + (50 - 24) / 2.
    EXPECT_FLOAT_EQ(glyphs[0].values[1], 13.0f);
    EXPECT_FLOAT_EQ(glyphs[3].values[1], 25.0f);

    renderer.clearCalls();
    font.drawTextBox(&renderer, u"ab", 0xFFFFFFFF, kUiTextRight | kUiTextBottom, 0.0f, 0.0f,
                     100.0f, 50.0f, 1.0f);
    const std::vector<RecordedCall> right = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(right.size(), 2u);
    EXPECT_FLOAT_EQ(right[0].values[0], 80.0f);
    EXPECT_FLOAT_EQ(right[0].values[1], 38.0f);

    // Wrapping at the box width; the first picture's offset is taken off the line start.
    renderer.clearCalls();
    font.drawTextBox(&renderer, u"iab cd", 0xFFFFFFFF, kUiTextWrap, 0.0f, 0.0f, 30.0f, 50.0f,
                     1.0f);
    const std::vector<RecordedCall> wrapped = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(wrapped.size(), 5u);
    EXPECT_FLOAT_EQ(wrapped[0].values[0], 0.0f); // pen -2, picture at +2
    EXPECT_FLOAT_EQ(wrapped[3].values[0], 0.0f);
    EXPECT_FLOAT_EQ(wrapped[3].values[1], 12.0f);

    renderer.clearCalls();
    font.drawTextBox(&renderer, nullptr, 0xFFFFFFFF, 0, 0.0f, 0.0f, 10.0f, 10.0f, 1.0f);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(BitmapFontTest, DrawsQuadsIn3D) {
    font.drawText3D(&renderer, u"a?i", 0xFF00FF00, Vec3{1.0f, 2.0f, 3.0f}, Vec3{1.0f, 0.0f, 0.0f},
                    Vec3{0.0f, 1.0f, 0.0f}, 0.5f);
    const std::vector<RecordedCall> quads = renderer.callsNamed("drawTexturedQuad3D");
    ASSERT_EQ(quads.size(), 2u);
    // values: p0 xyz, p1 xyz, p2 xyz, p3 xyz, uv u0 v0 u1 v1
    const std::vector<float>& i = quads[1].values;
    // Pen 1 + 0.5 x 10; picture at +0.5 x 2 right and -0.5 x 1 down, 1.5 wide and 5 high.
    EXPECT_FLOAT_EQ(i[0], 7.0f);
    EXPECT_FLOAT_EQ(i[1], 1.5f);
    EXPECT_FLOAT_EQ(i[3], 8.5f);
    EXPECT_FLOAT_EQ(i[7], -3.5f);
    EXPECT_FLOAT_EQ(i[10], -3.5f);
    EXPECT_FLOAT_EQ(i[14], 3.0f / 256.0f); // u1 = 3 texels of a 256-texel page
    EXPECT_FLOAT_EQ(i[15], 10.0f / 256.0f);
    EXPECT_EQ(quads[0].colours[0], 0xFF00FF00u);
}

} // namespace
