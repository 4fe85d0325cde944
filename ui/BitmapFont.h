#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Math.h"
#include "platform/Renderer.h"

class Stream;
class Texture;

// One character of a bitmap font: a picture cut from one of the font's page images, placed
// relative to the pen, and the pen advance after it. All values are pixels at scale 1.
struct BitmapGlyph {
    std::int8_t page = -1;   // page image index; negative: no picture (a space)
    std::int8_t xOffset = 0; // picture left edge relative to the pen x
    std::int8_t yOffset = 0; // picture top edge relative to the line top
    std::uint8_t u = 0;      // picture top-left corner in the page image, texels
    std::uint8_t v = 0;
    std::uint8_t width = 0; // picture size in texels (and in pixels at scale 1)
    std::uint8_t height = 0;
    std::uint8_t advance = 0; // pen advance after the character
};

// One laid-out line: characters first .. end - 1 of the text.
struct UiLine {
    float width = 0.0f;       // scaled width of the line
    int first = 0;            // index of the line's first character
    int end = 0;              // index one past its last character (a newline, a break space or 0)
    float firstOffset = 0.0f; // unscaled xOffset of the first character's glyph, 0 without one
};

// The lines filled by BitmapFont::layoutLines and read by the box drawers.
struct UiLineTable {
    static constexpr int kMaxLines = 256;
    UiLine lines[kMaxLines];
    int count = 0;
};

// The one line table of the UI (main thread only).
extern UiLineTable gUiLineTable;

// Bits of a label's style (`UiTextStyle`), also taken by BitmapFont::drawTextBox.
enum UiTextStyle : std::int32_t {
    kUiTextCentre = 0x01,  // horizontal centre
    kUiTextRight = 0x02,   // right edge
    kUiTextMiddle = 0x04,  // vertical centre
    kUiTextBottom = 0x08,  // bottom edge
    kUiTextShrink = 0x10,  // shrink to fit the width and draw scaled
    kUiTextColour = 0x20,  // the label has its own colour
    kUiTextWrap = 0x40,    // wrap at the box width
    kUiTextWaving = 0x100, // draw with the wave offset (set and cleared by wave labels)
};

// A font of the UI definition: 16-bit text (zero-terminated char16_t) drawn from glyph pictures
// on page images. A character c lives in block c / 256 at slot c % 256; a missing character draws
// nothing and does not move the pen. Character 0 ends a text; character 10 starts a new line in
// the drawing operations (pen x back to the start, y down by lineHeight x scale) and is an
// ordinary (normally missing) character to the measuring operations.
//
// Drawing never fails: missing characters and glyphs on a page without an image draw nothing.
// Positions are 2D pixels; colours 0xAARRGGBB. Main thread only.
class BitmapFont {
public:
    // A character limit that never stops a text.
    static constexpr int kUnlimited = 0x7FFFFFFF;

    // No glyphs, no pages, line height 0.
    BitmapFont() = default;
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Reads the font record of the UI definition (line height, page count, glyph blocks) from a
    // stream in its byte order and fills the missing letter cases. The page images are attached
    // afterwards (setPage). A glyph whose page is not below the page count gets no picture. A
    // block or character given twice replaces the earlier one. Returns the number of glyph
    // blocks the record holds. Throws IOException on a short stream and, before any block is
    // made, for a record of more than maxBlocks blocks; the font is then partly filled and only
    // fit to be deleted.
    int read(Stream& stream, int maxBlocks = 256);

    // The glyph of c, or null when the font lacks it.
    const BitmapGlyph* glyph(char16_t c) const;
    // Stores a copy of glyph for c, replacing any earlier one.
    void setGlyph(char16_t c, const BitmapGlyph& glyph);
    // For A-Z / a-z and Latin-1 192-220 / 224-252 in block 0: when exactly one of a pair has a
    // glyph, the other gets a copy of it.
    void fillMissingCases();

    // Makes the page table count entries long, all empty (count < 0 counts as 0).
    void setPageCount(int count);
    int pageCount() const { return int(m_pages.size()); }
    // Page image i (borrowed), or null when empty or out of range.
    Texture* page(int i) const;
    // Sets page image i (borrowed; null empties it); nothing outside the table.
    void setPage(int i, Texture* texture);

    // Text at pen (x, y) truncated to whole pixels, with Renderer::drawSprite (the renderer's own
    // alpha and colour).
    void drawText(Renderer* renderer, const char16_t* text, float x, float y) const;
    // At most maxChars characters in colour with Renderer::drawSpriteTinted, pen start truncated.
    void drawTextColored(Renderer* renderer, ColorRGBA colour, const char16_t* text, float x,
                         float y, int maxChars) const;
    // Offsets, picture sizes, advances and line height times scale; at scale exactly 1 the pen
    // start is truncated to whole pixels, otherwise used as given.
    void drawTextScaled(Renderer* renderer, const char16_t* text, float x, float y, float scale,
                        int maxChars) const;
    void drawTextScaledColored(Renderer* renderer, ColorRGBA colour, const char16_t* text, float x,
                               float y, float scale, int maxChars) const;
    // As drawTextScaledColored, with the first character moved down by offset pixels (unscaled)
    // and the sign flipping after every character that has a glyph and is neither a space nor
    // 0xFEFF.
    void drawTextWavy(Renderer* renderer, ColorRGBA colour, const char16_t* text, float x, float y,
                      int offset, float scale) const;

    // Width of the text in pixels: the advances of the found characters, with the last found
    // character's picture width in place of its advance; 0 for an empty or null text.
    int measure(const char16_t* text) const;
    // The same with every term times scale.
    float measureScaled(const char16_t* text, float scale) const;
    // Width of the first n characters: as measure, except that the last glyph's width replaces
    // its advance only when it is not 0, unless the text ends before n characters.
    int measurePrefix(const char16_t* text, int n) const;
    // Number of characters whose summed advances stay within width: the index of the first
    // character whose advance makes the sum exceed it, or the text's length.
    int indexAtX(const char16_t* text, int width) const;

    // Fills gUiLineTable with the lines of text at scale, wrapped at wrapWidth pixels (0: only at
    // newlines). Breaks fall on spaces and 0xFEFF; a word wider than the width stays whole. At most
    // UiLineTable::kMaxLines lines; text beyond them is not laid out.
    void layoutLines(const char16_t* text, float scale, float wrapWidth) const;

    // The text laid out in the box x, y, w, h by style (kUiTextCentre / kUiTextRight,
    // kUiTextMiddle / kUiTextBottom, kUiTextWrap at w) in colour at scale. At scale 1 the box
    // corner is truncated; every line start is truncated. Nothing for a null text.
    void drawTextBox(Renderer* renderer, const char16_t* text, ColorRGBA colour, int style, float x,
                     float y, float w, float h, float scale) const;
    // The same lines without truncating the line starts, every character's y moved by the wave
    // offset (+offset first, the sign flipping after every character that is neither a space nor
    // 0xFEFF, across lines).
    void drawTextBoxWavy(Renderer* renderer, const char16_t* text, ColorRGBA colour, int style,
                         float x, float y, float w, float h, float scale, int offset) const;

    // The text as textured quads in 3D with Renderer::drawTexturedQuad3D: the pen starts at
    // origin and moves along right by advance x scale; pictures extend along right and down
    // (-up). A newline moves the pen back to the start of the line and down by lineHeight x scale.
    void drawText3D(Renderer* renderer, const char16_t* text, ColorRGBA colour, const Vec3& origin,
                    const Vec3& right, const Vec3& up, float scale) const;

    std::int32_t lineHeight = 0; // pixels from one line to the next at scale 1

private:
    using Block = std::array<std::unique_ptr<BitmapGlyph>, 256>;

    enum class Sprite { Plain, Tinted };
    // Draws at most count characters of text from pen (x, y), stopping at 0; a newline moves the
    // pen to the next line. With wave, *wave is added to every character's y and its sign flips
    // after each character that is neither a space nor 0xFEFF (and, with flipOnGlyph, has a
    // glyph).
    void drawRun(Renderer* renderer, Sprite sprite, ColorRGBA colour, const char16_t* text,
                 int count, float x, float y, float scale, int* wave, bool flipOnGlyph) const;
    void drawGlyph(Renderer* renderer, Sprite sprite, ColorRGBA colour, const BitmapGlyph& glyph,
                   float px, float py, float scale) const;
    void drawBox(Renderer* renderer, const char16_t* text, ColorRGBA colour, int style, float x,
                 float y, float w, float h, float scale, int* wave) const;

    std::unique_ptr<Block> m_blocks[256];
    std::vector<Texture*> m_pages; // borrowed from the UI image table
};
