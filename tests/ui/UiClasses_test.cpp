#include <cmath>
#include <string>

#include "os/clipboard/Clipboard.h"
#include "tests/ui/FontTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"

namespace {

class UiClassesTest : public UiTest {
public:
    ~UiClassesTest() override {
        os::setClipboardProvider(nullptr);
        gUiFocusedEntry = nullptr;
    }
    // Runs one update of the root (and everything attached) with the mouse at (x, y).
    void step(int elapsedMs, int mouseX = -100, int mouseY = -100, std::uint32_t pressed = 0) {
        gInput->mouseX = mouseX;
        gInput->mouseY = mouseY;
        gInput->pressed = pressed;
        gUiRoot->update(elapsedMs);
        gInput->pressed = 0;
    }

    TestFont test;
};

// The clipboard the seam serves in these tests.
std::string sClipboard;
bool sClipboardHasText = false;
bool testClipboard(std::string& utf8) {
    utf8 = sClipboard;
    return sClipboardHasText;
}

TEST_F(UiClassesTest, ShrinkToFitScalesBetweenTheLimits) {
    struct Case {
        int letters; // 10 px each
        float scale;
    };
    for (const Case c : {Case{40, 0.25f}, Case{5, 1.0f}, Case{10, 1.0f}, Case{200, 0.1f}}) {
        UiLabel label(0, 0, 100, 20, &test.font, nullptr);
        label.style = kUiTextShrink;
        label.setText(repeatText(u"x", c.letters).c_str(), true);
        EXPECT_FLOAT_EQ(label.scale, c.scale) << c.letters;
    }
    // Without the bit the scale stays.
    UiLabel plain(0, 0, 100, 20, &test.font, nullptr);
    plain.scale = 0.5f;
    plain.setText(repeatText(u"x", 40).c_str(), true);
    EXPECT_FLOAT_EQ(plain.scale, 0.5f);
}

TEST_F(UiClassesTest, SetTextCopiesReusesBorrowsAndEmpties) {
    UiLabel label(0, 0, 100, 20, &test.font, u"hello");
    EXPECT_TRUE(label.ownsText());
    EXPECT_EQ(label.capacity(), 6);
    const char16_t* const buffer = label.text();
    label.setText(u"hi", true); // fits: the same buffer
    EXPECT_EQ(label.text(), buffer);
    EXPECT_EQ(std::u16string(label.text()), u"hi");
    label.setText(u"longer text", true); // a new buffer of exactly the size
    EXPECT_EQ(label.capacity(), 12);
    static const char16_t kStatic[] = u"static";
    label.setText(kStatic, false);
    EXPECT_EQ(label.text(), kStatic);
    EXPECT_FALSE(label.ownsText());
    EXPECT_EQ(label.capacity(), 0);
    label.setText(nullptr, true); // borrowed: shows an empty text, the caller's is untouched
    EXPECT_EQ(label.text()[0], 0);
    EXPECT_EQ(std::u16string(kStatic), u"static");
    label.setText(u"own", true);
    label.setText(nullptr, true); // owned: emptied in place
    EXPECT_TRUE(label.ownsText());
    EXPECT_EQ(label.text()[0], 0);
    label.setText(label.text(), false); // its own text again changes nothing
    EXPECT_TRUE(label.ownsText());
}

TEST_F(UiClassesTest, LabelColoursAlignmentAndDisabledLook) {
    struct Case {
        const char* name;
        std::int32_t style;
        bool enabled;
        ColorRGBA colour;
        int uiAlpha;
        ColorRGBA drawn;
    };
    const Case cases[] = {
        {"white", 0, true, 0xFFFFFFFF, 256, 0xFFFFFFFF},
        {"ui alpha", 0, true, 0xFF112233, 128, 0x7F112233},
        {"disabled grey", 0, false, 0xFF112233, 256, 0xFF808080},
        {"disabled own colour halves every byte", kUiTextColour, false, 0x80FF2040, 256,
         0x407F1020},
        {"halved before the ui alpha", kUiTextColour, false, 0x80FF2040, 128, 0x207F1020},
    };
    for (const Case& c : cases) {
        UiLabel label(10, 20, 100, 30, &test.font, u"ab");
        label.style = c.style;
        label.colour = c.colour;
        if (!c.enabled) {
            label.flags &= ~std::uint32_t(kUiEnabled);
        }
        label.update(0);
        renderer.clearCalls();
        gUiAlpha = c.uiAlpha;
        label.drawSelf(&renderer);
        gUiAlpha = kUiOpaque;
        const std::vector<RecordedCall> glyphs = renderer.callsNamed("drawSpriteTinted");
        ASSERT_EQ(glyphs.size(), 2u) << c.name;
        EXPECT_EQ(glyphs[0].colours[0], c.drawn) << c.name;
        EXPECT_EQ(label.colour, c.colour) << c.name; // restored
        EXPECT_EQ(label.style, c.style) << c.name;
    }

    // Centred at scale 1: (100 - 20) / 2; vertically (30 - 12) / 2 truncated.
    UiLabel centred(10, 20, 100, 31, &test.font, u"ab");
    centred.style = kUiTextCentre | kUiTextMiddle;
    centred.update(0);
    renderer.clearCalls();
    centred.drawSelf(&renderer);
    std::vector<RecordedCall> glyphs = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(glyphs[0].values[0], 50.0f);
    EXPECT_FLOAT_EQ(glyphs[0].values[1], 29.0f);

    // Shrunk and right-aligned: drawn scaled, the first picture's offset taken off the start.
    UiLabel shrunk(0, 0, 10, 12, &test.font, nullptr);
    shrunk.style = kUiTextShrink | kUiTextRight | kUiTextBottom;
    shrunk.setText(u"iab", true); // 24 px wide in 10: scale 10 / 24
    shrunk.update(0);
    renderer.clearCalls();
    shrunk.drawSelf(&renderer);
    glyphs = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(glyphs.size(), 3u);
    const float s = 10.0f / 24.0f;
    EXPECT_NEAR(glyphs[0].values[0], -2.0f * s + (10.0f - 24.0f * s) + 2.0f * s, 1e-4);
    EXPECT_NEAR(glyphs[0].values[1], 12.0f - 12.0f * s + 1.0f * s, 1e-4);

    // Without a font or with an empty text nothing is drawn.
    UiLabel noFont(0, 0, 10, 10, nullptr, u"ab");
    UiLabel empty(0, 0, 10, 10, &test.font, u"");
    renderer.clearCalls();
    noFont.drawSelf(&renderer);
    empty.drawSelf(&renderer);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(UiClassesTest, WaveLabelFollowsTheTriangleUnderTheMouse) {
    // Elements attached to the root stay their owner's (here the test's).
    auto owned = std::make_unique<UiWaveLabel>(100, 100, 50, 20, &test.font, u"ab");
    UiWaveLabel* const label = owned.get();
    gUiRoot->addChild(label);
    label->alwaysWave = true;
    std::vector<int> offsets;
    for (int i = 0; i < 8; ++i) {
        step(i == 0 ? 0 : 50);
        offsets.push_back(label->waveOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 2, 1, 0, -1, -2, -1}));
    EXPECT_TRUE(label->style & kUiTextWaving);

    // Without alwaysWave it waves only while it is the element under the mouse.
    label->alwaysWave = false;
    step(50, 10, 10);
    EXPECT_EQ(label->waveOffset, 0);
    EXPECT_EQ(label->phaseMs, 0);
    EXPECT_FALSE(label->style & kUiTextWaving);
    step(50, 110, 110);
    EXPECT_EQ(label->waveOffset, 1);
    label->flags &= ~std::uint32_t(kUiEnabled);
    step(50, 110, 110);
    EXPECT_EQ(label->waveOffset, 0);

    // A period of 0 is taken as 1 instead of dividing by zero.
    label->flags |= kUiEnabled;
    label->alwaysWave = true;
    label->periodMs = 0;
    step(3);
    EXPECT_GE(label->phaseMs, 0);
    EXPECT_LT(label->phaseMs, 4);

    // The wave is drawn: every other glyph moved.
    label->periodMs = 100;
    label->phaseMs = 0;
    step(100);
    renderer.clearCalls();
    label->drawSelf(&renderer);
    const std::vector<RecordedCall> glyphs = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(glyphs[0].values[1] - glyphs[1].values[1], 4.0f);
}

TEST_F(UiClassesTest, TextEntryKeyTable) {
    struct Case {
        const char* name;
        std::u16string start; // set with setText (caret at the end, Enter open)
        int caret;
        std::vector<int> keys;
        std::u16string text;
        int caretAfter;
        int edits; // onBeforeEdit calls
    };
    const Case cases[] = {
        {"type", u"", 0, {'a', 'b'}, u"ab", 2, 2},
        {"insert in the middle", u"ac", 1, {'b'}, u"abc", 2, 1},
        {"full entry ignores a fifth", u"abcd", 4, {'e'}, u"abcd", 4, 0},
        {"left right", u"abc", 3, {kInputLeft, kInputLeft, kInputRight}, u"abc", 2, 3},
        {"left at the start", u"ab", 0, {kInputLeft}, u"ab", 0, 1},
        {"backspace", u"abc", 2, {kInputBackspace}, u"ac", 1, 1},
        {"backspace at the start", u"abc", 0, {kInputBackspace}, u"abc", 0, 1},
        {"delete", u"abc", 1, {kInputDelete}, u"ac", 1, 1},
        {"delete at the end", u"abc", 3, {kInputDelete}, u"abc", 3, 1},
        {"quotes refused", u"", 0, {34, 171, 187, 'a'}, u"a", 1, 1},
        {"not in the font", u"", 0, {'?', '1', 'a'}, u"a", 1, 1},
    };
    for (const Case& c : cases) {
        UiTextEntry entry(0, 0, 100, 20, &test.font, 4);
        int edits = 0;
        entry.onBeforeEdit = [&edits](UiTextEntry&) { ++edits; };
        entry.setText(c.start.c_str());
        entry.caret = c.caret;
        gUiFocusedEntry = &entry;
        gInput->clearKeys();
        for (const int key : c.keys) {
            gInput->pushKey(key);
        }
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            entry.update(16);
        }
        EXPECT_EQ(std::u16string(entry.text()), c.text) << c.name;
        EXPECT_EQ(entry.length(), int(c.text.size())) << c.name;
        EXPECT_EQ(entry.caret, c.caretAfter) << c.name;
        EXPECT_EQ(edits, c.edits) << c.name;
        EXPECT_EQ(gInput->keyCount, 0) << c.name;
    }
    EXPECT_EQ(gUiFocusedEntry, nullptr); // each entry gave the focus up when it was deleted
}

TEST_F(UiClassesTest, TextEntryPastesThroughTheClipboardSeam) {
    os::setClipboardProvider(testClipboard);
    struct Case {
        const char* name;
        std::string clipboard; // UTF-8
        bool hasText;
        const char* allowed;
        std::u16string start;
        std::u16string text;
        int edits;
    };
    const Case cases[] = {
        {"letters", "xyz", true, nullptr, u"a", u"axyz", 1},
        // e acute is 0xE9 in Latin-1; the euro sign is above 0xFF and dropped; the quote is
        // refused.
        {"latin-1 kept, others dropped", "\xC3\xA9\xE2\x82\xAC\"b", true,
         "\xE9"
         "b",
         u"", u"\u00E9b", 1},
        {"cut at the maximum", "wxyzuv", true, nullptr, u"ab", u"abwx", 1},
        {"full entry inserts nothing", "xy", true, nullptr, u"abcd", u"abcd", 1},
        {"no text does nothing", "xy", false, nullptr, u"a", u"a", 0},
        {"allowed set", "a1b2", true, "12", u"", u"12", 1},
    };
    for (const Case& c : cases) {
        sClipboard = c.clipboard;
        sClipboardHasText = c.hasText;
        UiTextEntry entry(0, 0, 100, 20, &test.font, 4);
        entry.allowedChars = c.allowed;
        int edits = 0;
        entry.onBeforeEdit = [&edits](UiTextEntry&) { ++edits; };
        entry.setText(c.start.c_str());
        gUiFocusedEntry = &entry;
        gInput->clearKeys();
        gInput->pushKey(UiTextEntry::kPasteKey);
        entry.update(16);
        EXPECT_EQ(std::u16string(entry.text()), c.text) << c.name;
        EXPECT_EQ(entry.caret, int(c.text.size())) << c.name;
        EXPECT_EQ(edits, c.edits) << c.name;
    }

    // Ctrl+V reaches the entry as a "v" with Ctrl held and pastes; a plain "v" is typed.
    sClipboard = "xy";
    sClipboardHasText = true;
    for (const bool ctrl : {true, false}) {
        UiTextEntry entry(0, 0, 100, 20, &test.font, 8);
        gUiFocusedEntry = &entry;
        gInput->clearKeys();
        gInput->heldKeys = ctrl ? kHeldCtrl : 0;
        gInput->pushKey('v');
        entry.update(16);
        EXPECT_EQ(std::u16string(entry.text()), ctrl ? u"xy" : u"v") << ctrl;
    }
    gInput->heldKeys = 0;

    EXPECT_EQ(os::utf8ToLatin1("a\xC3\xA9\xF0\x9F\x98\x80z"), "a\xE9z");
    EXPECT_EQ(os::utf8ToLatin1("\xC3"), "");             // cut sequence
    EXPECT_EQ(os::utf8ToLatin1("\x80x\xC1\x81y"), "xy"); // stray and overlong bytes
}

TEST_F(UiClassesTest, TextEntryEnterGuardPassThroughAndFocusClick) {
    auto owned = std::make_unique<UiTextEntry>(100, 100, 200, 20, &test.font, 10);
    UiTextEntry* const entry = owned.get();
    gUiRoot->addChild(entry);
    int submits = 0;
    entry->onSubmit = [&submits](UiTextEntry&) { ++submits; };
    static const char kEscOnly[] = {char(kInputEscape), 0};
    entry->passThroughKeys = kEscOnly;

    // A click inside focuses it and empties the queue.
    gInput->pushKey('q');
    step(16, 150, 110, kButtonLeft);
    EXPECT_EQ(gUiFocusedEntry, entry);
    EXPECT_EQ(gInput->keyCount, 0);
    EXPECT_TRUE(gUiHasMouse);

    // Enter is dropped during the first 2000 ms.
    gInput->pushKey(kInputEnter);
    step(16);
    EXPECT_EQ(submits, 0);
    EXPECT_EQ(gInput->keyCount, 0);
    step(2000);
    gInput->pushKey(kInputEnter);
    step(16);
    EXPECT_EQ(submits, 1);
    // Two Enters within 2000 ms submit once.
    gInput->pushKey(kInputEnter);
    step(16);
    EXPECT_EQ(submits, 1);
    // setText opens the guard at once.
    entry->setText(u"abc");
    gInput->pushKey(kInputEnter);
    step(16);
    EXPECT_EQ(submits, 2);

    // Esc stays queued for the screen.
    gInput->pushKey(kInputEscape);
    step(16);
    step(16);
    EXPECT_EQ(gInput->keyCount, 1);
    EXPECT_EQ(gInput->peekKey(), kInputEscape);
    gInput->clearKeys();

    // A click places the caret: the text (30 px) is centred in 200 px, so x 100 + 85 + 12 is
    // past the first character.
    entry->setText(u"abc");
    step(16, 100 + 85 + 12, 110, kButtonLeft);
    EXPECT_EQ(entry->caret, 1);

    // Keys go only to the focused entry.
    gUiFocusedEntry = nullptr;
    gInput->pushKey('z');
    step(16);
    EXPECT_EQ(std::u16string(entry->text()), u"abc");
    EXPECT_EQ(gInput->keyCount, 1);
}

TEST_F(UiClassesTest, TextEntryRendersCaretAndScrollsInsideItsClip) {
    auto owned = std::make_unique<UiTextEntry>(100, 100, 60, 20, &test.font, 20);
    UiTextEntry* const entry = owned.get();
    gUiRoot->addChild(entry);
    entry->setText(u"abcdefghkl"); // 100 px in 60: the caret at the end is 20 px beyond
    gUiFocusedEntry = entry;
    step(0);
    entry->blinkMs = 500;
    renderer.clearCalls();
    entry->render(&renderer);
    // caretX = 100 + 30 - 50 + 100 = 180; the limit is 100 + 60 - 8 = 152: shift -28.
    const std::vector<RecordedCall> origin = renderer.callsNamed("moveOrigin");
    ASSERT_EQ(origin.size(), 2u);
    EXPECT_FLOAT_EQ(origin[0].values[0], -28.0f);
    EXPECT_FLOAT_EQ(origin[1].values[0], 28.0f);
    const std::vector<RecordedCall> clip = renderer.callsNamed("setClipRect");
    ASSERT_GE(clip.size(), 1u);
    EXPECT_FLOAT_EQ(clip[0].values[0], 128.0f); // 100 + 28: the clip stays where the entry is
    const std::vector<RecordedCall> fills = renderer.callsNamed("fillRectColor");
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_FLOAT_EQ(fills[0].values[0], 180.0f);
    EXPECT_EQ(fills[0].colours[0], 0xFF000000u);
    EXPECT_EQ(renderer.countOf("drawLineColor"), 3);
    EXPECT_FLOAT_EQ(entry->clipRect->x, 0.0f); // restored

    // Blink off: no caret; not focused: no shift either.
    entry->blinkMs = 100;
    renderer.clearCalls();
    entry->render(&renderer);
    EXPECT_EQ(renderer.countOf("fillRectColor"), 0);
    gUiFocusedEntry = nullptr;
    renderer.clearCalls();
    entry->render(&renderer);
    EXPECT_EQ(renderer.countOf("moveOrigin"), 0);
}

// A tiled image draws the tiles on the 800 x 600 surface only; an image so small that the
// surface would take more than kMaxTiles tiles is stretched in one sprite. (A 1-pixel image over
// a large element used to draw a sprite per pixel of the element, a billion of them.)
TEST_F(UiClassesTest, TiledImagesDrawOnlyWhatTheSurfaceShows) {
    std::unique_ptr<Texture> texture(createTexture(64, 32, nullptr));
    std::unique_ptr<Texture> pixel(createTexture(1, 1, nullptr));

    UiImage big(-1000, -100, 32767, 32767, texture.get(), RectF{0, 0, 64, 32});
    big.imageFlags = kUiImageTiled;
    big.update(0);
    big.drawSelf(&renderer);
    std::vector<RecordedCall> sprites = renderer.callsNamed("drawSpriteTinted");
    // Columns from x -1000 + 15 x 64 = -40 to 800 (14 tiles), rows from -100 + 3 x 32 = -4 to
    // 600 (19 tiles).
    ASSERT_EQ(sprites.size(), 14u * 19u);
    EXPECT_FLOAT_EQ(sprites.front().values[0], -40.0f);
    EXPECT_FLOAT_EQ(sprites.front().values[1], -4.0f);
    EXPECT_FLOAT_EQ(sprites.back().values[0], -1000.0f + 28.0f * 64.0f);
    EXPECT_FLOAT_EQ(sprites.back().values[1], -100.0f + 21.0f * 32.0f);

    UiImage fine(0, 0, 32767, 32767, pixel.get(), RectF{0, 0, 1, 1});
    fine.imageFlags = kUiImageTiled;
    fine.update(0);
    renderer.clearCalls();
    fine.drawSelf(&renderer);
    sprites = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].values, (std::vector<float>{0, 0, 32767, 32767, 0, 0, 1, 1}));

    UiImage offSurface(900, 0, 500, 500, texture.get(), RectF{0, 0, 64, 32});
    offSurface.imageFlags = kUiImageTiled;
    offSurface.update(0);
    renderer.clearCalls();
    offSurface.drawSelf(&renderer);
    EXPECT_EQ(renderer.countOf("drawSpriteTinted"), 0);
}

TEST_F(UiClassesTest, ImagesStretchTileAndTakeTheStateOverride) {
    std::unique_ptr<Texture> texture(createTexture(64, 32, nullptr));
    std::unique_ptr<Texture> other(createTexture(16, 16, nullptr));

    UiImage image(10, 20, 150, 40, texture.get(), RectF{0, 0, 64, 32});
    image.update(0);
    image.drawSelf(&renderer);
    std::vector<RecordedCall> sprites = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].values, (std::vector<float>{10, 20, 160, 60, 0, 0, 64, 32}));

    // Tiled: 3 x 2 tiles, the right column 22 px wide and the bottom row 8 px high.
    image.imageFlags = kUiImageTiled;
    image.sourceRect = RectF{4, 2, 64, 32};
    renderer.clearCalls();
    image.drawSelf(&renderer);
    sprites = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(sprites.size(), 6u);
    const float widths[] = {64, 64, 22};
    const float heights[] = {32, 8};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
            const std::vector<float>& v = sprites[std::size_t(i * 3 + j)].values;
            EXPECT_FLOAT_EQ(v[0], 10.0f + 64.0f * float(j));
            EXPECT_FLOAT_EQ(v[1], 20.0f + 32.0f * float(i));
            EXPECT_FLOAT_EQ(v[2] - v[0], widths[j]);
            EXPECT_FLOAT_EQ(v[3] - v[1], heights[i]);
            EXPECT_FLOAT_EQ(v[4], 4.0f);
            EXPECT_FLOAT_EQ(v[6], 4.0f + widths[j]);
            EXPECT_FLOAT_EQ(v[7], 2.0f + heights[i]);
        }
    }

    // Disabled: red, green and blue halved, alpha kept, then the UI alpha.
    image.imageFlags = 0;
    image.colour = 0x80FF4020;
    image.flags &= ~std::uint32_t(kUiEnabled);
    renderer.clearCalls();
    gUiAlpha = 128;
    image.drawSelf(&renderer);
    gUiAlpha = kUiOpaque;
    EXPECT_EQ(renderer.callsNamed("drawSpriteTinted")[0].colours[0], 0x407F2010u);

    // The override replaces a matching texture, with its rect or the image's own.
    const RectF replacementRect{1, 2, 3, 4};
    gUiStateOverride = UiStateEntry{texture.get(), other.get(), &replacementRect};
    renderer.clearCalls();
    image.drawSelf(&renderer);
    sprites = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].texture, other.get());
    EXPECT_FLOAT_EQ(sprites[0].values[4], 1.0f);
    gUiStateOverride = UiStateEntry{other.get(), texture.get(), nullptr};
    renderer.clearCalls();
    image.drawSelf(&renderer);
    EXPECT_EQ(renderer.callsNamed("drawSpriteTinted")[0].texture, texture.get());
    gUiStateOverride = UiStateEntry{};

    UiImage none(0, 0, 10, 10, nullptr, RectF{});
    renderer.clearCalls();
    none.drawSelf(&renderer);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(UiClassesTest, ShapesAndColourRects) {
    struct Case {
        std::uint8_t shape;
        std::uint8_t flags;
        std::vector<float> firstLine;
        int lines;
    };
    const Case cases[] = {
        {kUiShapeLine, kUiShapeFallingDiagonal, {10, 20, 110, 70, 3}, 1},
        {kUiShapeLine, 0, {110, 20, 10, 70, 3}, 1},
        {kUiShapeRect, 0, {10, 20, 110, 20, 3}, 4},
        {kUiShapeEllipse,
         0,
         {110, 45, 10 + 50 + 50 * std::cos(6.28318530717958647692f / 32),
          45 + 25 * std::sin(6.28318530717958647692f / 32), 3},
         32},
    };
    for (const Case& c : cases) {
        UiShape shape(10, 20, 100, 50, c.shape, 3, c.flags, 0xFF00FF00);
        shape.update(0);
        renderer.clearCalls();
        gUiAlpha = 128;
        shape.drawSelf(&renderer);
        gUiAlpha = kUiOpaque;
        const std::vector<RecordedCall> lines = renderer.callsNamed("drawLineWidth");
        ASSERT_EQ(int(lines.size()), c.lines) << int(c.shape);
        for (std::size_t i = 0; i < c.firstLine.size(); ++i) {
            EXPECT_NEAR(lines[0].values[i], c.firstLine[i], 1e-4) << int(c.shape) << " " << i;
        }
        EXPECT_EQ(lines[0].color, 0x7F00FF00u);
        if (c.shape == kUiShapeEllipse) {
            EXPECT_NEAR(lines.back().values[2], 110.0f, 1e-4); // closed
            EXPECT_NEAR(lines.back().values[3], 45.0f, 1e-4);
        }
    }

    UiColorRect rect(5, 6, 7, 8, 0xC0102030);
    rect.flags &= ~std::uint32_t(kUiEnabled); // no disabled look
    rect.update(0);
    renderer.clearCalls();
    rect.drawSelf(&renderer);
    const std::vector<RecordedCall> fills = renderer.callsNamed("fillRectColor");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].colours[0], 0xC0102030u);
    EXPECT_EQ(fills[0].values, (std::vector<float>{5, 6, 7, 8}));
}

TEST_F(UiClassesTest, StatePanelChoosesPressedHoverNormalAndDisabled) {
    std::unique_ptr<Texture> match(createTexture(8, 8, nullptr));
    std::unique_ptr<Texture> hover(createTexture(8, 8, nullptr));
    std::unique_ptr<Texture> disabled(createTexture(8, 8, nullptr));
    std::unique_ptr<Texture> pressed(createTexture(8, 8, nullptr));
    const RectF pressedRect{0, 0, 4, 4};

    auto owned = std::make_unique<UiElement>(100, 100, 100, 40);
    UiElement* const button = owned.get();
    auto* panel = new UiStatePanel(0, 0, 100, 40);
    auto* image = new UiImage(0, 0, 100, 40, match.get(), RectF{0, 0, 8, 8});
    button->commandId = 0x7001;
    button->addChild(panel);
    panel->addChild(image);
    gUiRoot->addChild(button);
    panel->states[kUiStateNormal] = UiStateEntry{match.get(), nullptr, nullptr};
    panel->states[kUiStateHover] = UiStateEntry{match.get(), hover.get(), nullptr};
    panel->states[kUiStateDisabled] = UiStateEntry{match.get(), disabled.get(), nullptr};
    panel->states[kUiStatePressed] = UiStateEntry{nullptr, pressed.get(), &pressedRect};

    const auto drawn = [&]() -> Texture* {
        renderer.clearCalls();
        gUiRoot->render(&renderer);
        const std::vector<RecordedCall> sprites = renderer.callsNamed("drawSpriteTinted");
        return sprites.empty() ? nullptr : sprites[0].texture;
    };

    step(0);
    EXPECT_EQ(drawn(), nullptr); // normal: the match image replaced by nothing
    step(0, 150, 120);
    gUiHasMouse = false;
    EXPECT_EQ(drawn(), hover.get());
    EXPECT_TRUE(gUiHasMouse);
    // A click on the parent shows the pressed replacement for 250 ms.
    button->dispatchClick(150, 120, context);
    step(100, 150, 120);
    EXPECT_EQ(drawn(), pressed.get());
    step(200, 150, 120);
    EXPECT_EQ(drawn(), hover.get());
    panel->flags &= ~std::uint32_t(kUiEnabled);
    step(0, 150, 120);
    EXPECT_EQ(drawn(), disabled.get());
    EXPECT_EQ(gUiStateOverride.match, nullptr); // restored after the panel
    panel->flags &= ~std::uint32_t(kUiVisible);
    EXPECT_EQ(drawn(), nullptr);
}

TEST_F(UiClassesTest, ScaleGroupScalesItsSubtreeAndRecordsAgainWhenItGrows) {
    auto owned = std::make_unique<UiScaleGroup>(100, 100, 200, 100);
    UiScaleGroup* const group = owned.get();
    auto* child = new UiElement(10, 20, 30, 40);
    auto* label = new UiLabel(0, 0, 50, 10, &test.font, u"ab");
    label->scale = 0.5f;
    group->addChild(child);
    child->addChild(label);
    gUiRoot->addChild(group);

    struct Case {
        int alignment;
        float x;
        float y;
    };
    // Scale 2: the group is 400 x 200; centred it moves by -100, -50.
    for (const Case c : {Case{0, 0, 50}, Case{1 | 4, 100, 100}, Case{2 | 8, -100, 0}}) {
        group->alignment = c.alignment;
        group->scale = 2.0f;
        step(0);
        EXPECT_FLOAT_EQ(group->absX, c.x) << c.alignment;
        EXPECT_FLOAT_EQ(group->absY, c.y) << c.alignment;
        EXPECT_FLOAT_EQ(group->x, 100.0f); // the unshifted position is kept
        EXPECT_FLOAT_EQ(group->w, 400.0f);
        EXPECT_FLOAT_EQ(child->x, 20.0f);
        EXPECT_FLOAT_EQ(child->w, 60.0f);
        EXPECT_FLOAT_EQ(label->w, 100.0f);
        EXPECT_FLOAT_EQ(label->scale, 1.0f);
    }
    // Moving the group (as an animation does) moves the recorded rect.
    group->x = 150.0f;
    group->scale = 1.0f;
    group->alignment = 0;
    step(0);
    EXPECT_FLOAT_EQ(group->absX, 150.0f);
    EXPECT_FLOAT_EQ(child->w, 30.0f);

    // An element attached later makes the group record again instead of indexing past the
    // recorded rects.
    auto* late = new UiElement(1, 2, 3, 4);
    child->addChild(late);
    group->scale = 3.0f;
    step(0);
    EXPECT_EQ(group->recordedRects.size(), 4u);
    EXPECT_FLOAT_EQ(late->w, 9.0f);
    EXPECT_FLOAT_EQ(child->w, 90.0f);
}

// Attaching to (or taking from) a group while it is scaled must not make the scaled sizes its
// natural ones: back at scale 1 every element has its own size again.
TEST_F(UiClassesTest, ScaleGroupKeepsNaturalSizesWhenItsSubtreeChangesWhileScaled) {
    auto owned = std::make_unique<UiScaleGroup>(100, 100, 200, 100);
    UiScaleGroup* const group = owned.get();
    auto* child = new UiElement(10, 20, 30, 40);
    auto* label = new UiLabel(0, 0, 50, 10, &test.font, u"ab");
    group->addChild(child);
    group->addChild(label);
    gUiRoot->addChild(group);
    group->scale = 0.5f;
    step(0);
    ASSERT_FLOAT_EQ(group->w, 100.0f);
    ASSERT_FLOAT_EQ(child->w, 15.0f);

    auto* late = new UiElement(4, 8, 60, 20); // attached at its natural size
    child->addChild(late);
    step(0);
    struct Size {
        const UiElement* element;
        float w, h;
    };
    const Size natural[] = {{group, 200, 100}, {child, 30, 40}, {label, 50, 10}, {late, 60, 20}};
    for (const Size& n : natural) {
        EXPECT_FLOAT_EQ(n.element->w, n.w * 0.5f);
        EXPECT_FLOAT_EQ(n.element->h, n.h * 0.5f);
    }
    EXPECT_FLOAT_EQ(label->scale, 0.5f);

    // Taking an element out while scaled, then back to scale 1.
    group->removeChild(label);
    std::unique_ptr<UiElement> removed(label);
    step(0);
    group->scale = 1.0f;
    step(0);
    for (const Size& n : natural) {
        if (n.element != label) {
            EXPECT_FLOAT_EQ(n.element->w, n.w);
            EXPECT_FLOAT_EQ(n.element->h, n.h);
        }
    }
    EXPECT_FLOAT_EQ(late->x, 4.0f);
    EXPECT_FLOAT_EQ(group->absX, 100.0f);

    // A child swapped for another keeps no one's recording: same count, other element.
    child->removeChild(late);
    std::unique_ptr<UiElement> gone(late);
    auto* swapped = new UiElement(1, 1, 7, 7);
    child->addChild(swapped);
    group->scale = 2.0f;
    step(0);
    EXPECT_FLOAT_EQ(swapped->w, 14.0f);
}

TEST_F(UiClassesTest, ClonesCopyFieldsAndChildren) {
    UiRecordList list(0, 0, 10, 10);
    auto* first = new UiLabel(1, 2, 3, 4, &test.font, u"one");
    auto* second = new UiImage(5, 6, 7, 8, nullptr, RectF{1, 1, 2, 2});
    first->nameId = 7;
    second->nameId = 8;
    list.addChild(first);
    list.addChild(second);
    UiRecordListEntry record;
    record.nameId = 8;
    record.values[3] = 42;
    list.records.push_back(record);
    list.bindRecords();
    ASSERT_EQ(list.records[0].child, second);

    std::unique_ptr<UiElement> copy(list.clone());
    auto* copiedList = static_cast<UiRecordList*>(copy.get());
    ASSERT_EQ(copiedList->recordCount(), 1);
    ASSERT_TRUE(copiedList->records[0].child);
    EXPECT_EQ(copiedList->records[0].child->parent(), copiedList);
    EXPECT_EQ(copiedList->records[0].child->typeId(), kUiTypeImage);
    EXPECT_EQ(copiedList->records[0].values[3], 42);
    auto* copiedLabel = static_cast<UiLabel*>(copiedList->firstChild());
    EXPECT_EQ(std::u16string(copiedLabel->text()), u"one");
    EXPECT_NE(copiedLabel->text(), first->text());

    UiTextEntry entry(0, 0, 50, 10, &test.font, 6);
    entry.setText(u"abc");
    entry.onSubmit = [](UiTextEntry&) {};
    std::unique_ptr<UiElement> entryCopy(entry.clone());
    auto* copiedEntry = static_cast<UiTextEntry*>(entryCopy.get());
    EXPECT_EQ(copiedEntry->typeId(), kUiTypeTextEntry);
    EXPECT_EQ(copiedEntry->maxLength(), 6);
    EXPECT_EQ(std::u16string(copiedEntry->text()), u"abc");
    EXPECT_FALSE(copiedEntry->onSubmit);

    UiWaveLabel wave(0, 0, 10, 10, &test.font, u"w");
    wave.periodMs = 77;
    std::unique_ptr<UiElement> waveCopy(wave.clone());
    EXPECT_EQ(waveCopy->typeId(), kUiTypeWaveLabel);
    EXPECT_EQ(static_cast<UiWaveLabel*>(waveCopy.get())->periodMs, 77);
}

} // namespace
