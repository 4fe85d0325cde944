/*
 * Loads a bitmap font from a binary record, measures and wraps 16-bit text with it, and draws that
 * text as 2D sprites or 3D quads. Glyphs sit in lazily made blocks picked by a character's high
 * byte, so lookups by drawing, measuring and layout are two array steps. Reading resets the page
 * table, so textures must be attached afterwards; until then text moves the pen but shows nothing.
 * Plain, tinted, wavy and boxed 2D drawing share one pen loop, while boxed drawing first passes
 * through the global line table.
 */
#include "ui/BitmapFont.h"

#include <cmath>

#include "core/Exception.h"
#include "core/Stream.h"
#include "render/Texture.h"

// Each layoutLines call overwrites this table, and its entries are indices into the text just laid
// out, so they must be used with that same text and before the next layout.
UiLineTable gUiLineTable;

namespace {

constexpr char16_t kNewline = 10;
constexpr char16_t kSpace = 32;
constexpr char16_t kBreakMark = 0xFEFF;

bool isBreak(char16_t c) {
    return c == kSpace || c == kBreakMark;
}

} // namespace

// The glyph blocks are freed through their unique_ptrs; the page textures are borrowed and are not
// deleted here.
BitmapFont::~BitmapFont() = default;

// Consumes line height (s16), page count and block count (a byte each), then per block its high
// byte, a glyph count and nine-byte glyph records. The returned count is the one in the record, so
// a block given twice counts twice.
int BitmapFont::read(Stream& stream, int maxBlocks) {
    lineHeight = std::int16_t(stream.readU16());
    const int pages = stream.readU8();
    setPageCount(pages);
    int blockCount = stream.readU8();
    // A byte cannot hold 256, so 0 stands for a full set of 256 blocks; the glyph count below uses
    // the same rule.
    if (blockCount == 0) {
        blockCount = 256;
    }
    if (blockCount > maxBlocks) {
        throw IOException();
    }
    for (int b = 0; b < blockCount; ++b) {
        const int block = stream.readU8();
        int glyphCount = stream.readU8();
        if (glyphCount == 0) {
            glyphCount = 256;
        }
        // Nine bytes a glyph: a block the stream cannot hold is refused before it is made.
        if (!stream.fits(std::int64_t(glyphCount) * 9)) {
            throw IOException();
        }
        // A block given again replaces the earlier one whole.
        m_blocks[block] = std::make_unique<Block>();
        for (int i = 0; i < glyphCount; ++i) {
            std::uint8_t record[9];
            stream.readBytes(record, 9);
            BitmapGlyph glyph;
            // The page byte is signed: 0xFF becomes -1, no picture, and pages above 127 cannot be
            // named by a glyph.
            glyph.page = std::int8_t(record[1]);
            glyph.advance = record[2];
            glyph.xOffset = std::int8_t(record[3]);
            glyph.yOffset = std::int8_t(record[4]);
            glyph.u = record[5];
            glyph.v = record[6];
            glyph.width = record[7];
            glyph.height = record[8];
            // A page the font does not have would index past the page table when drawn.
            if (glyph.page >= pages) {
                // Only the picture is dropped; the glyph stays, so its advance still moves the pen
                // and counts in measuring.
                glyph.page = -1;
            }
            (*m_blocks[block])[record[0]] = std::make_unique<BitmapGlyph>(glyph);
        }
    }
    // Must follow the last block, since a letter's other case may arrive later in the record and
    // would then need no copy.
    fillMissingCases();
    return blockCount;
}

// The high byte picks the block and the low byte the slot: 0x0416 is block 4, slot 0x16. The
// pointer is valid until that glyph or its block is replaced.
const BitmapGlyph* BitmapFont::glyph(char16_t c) const {
    const Block* block = m_blocks[c >> 8].get();
    return block ? (*block)[c & 0xFF].get() : nullptr;
}

// The other letter case is not updated: copies made by fillMissingCases are separate objects, so a
// later change to 'A' leaves 'a' as it was.
void BitmapFont::setGlyph(char16_t c, const BitmapGlyph& glyph) {
    std::unique_ptr<Block>& block = m_blocks[c >> 8];
    if (!block) {
        block = std::make_unique<Block>();
    }
    (*block)[c & 0xFF] = std::make_unique<BitmapGlyph>(glyph);
}

void BitmapFont::fillMissingCases() {
    Block* block = m_blocks[0].get();
    if (!block) {
        return;
    }
    // Copies in whichever direction is missing; when both or neither exist nothing changes, so
    // running it again does no harm.
    const auto pair = [block](int upper, int lower) {
        std::unique_ptr<BitmapGlyph>& a = (*block)[std::size_t(upper)];
        std::unique_ptr<BitmapGlyph>& b = (*block)[std::size_t(lower)];
        if (a && !b) {
            b = std::make_unique<BitmapGlyph>(*a);
        } else if (b && !a) {
            a = std::make_unique<BitmapGlyph>(*b);
        }
    };
    for (int c = 'A'; c <= 'Z'; ++c) {
        pair(c, c + 32);
    }
    for (int c = 192; c <= 220; ++c) {
        pair(c, c + 32);
    }
}

// Empties every entry even when the count stays the same, so pages set earlier have to be set
// again.
void BitmapFont::setPageCount(int count) {
    m_pages.assign(count > 0 ? std::size_t(count) : 0u, nullptr);
}

Texture* BitmapFont::page(int i) const {
    return i >= 0 && std::size_t(i) < m_pages.size() ? m_pages[std::size_t(i)] : nullptr;
}

void BitmapFont::setPage(int i, Texture* texture) {
    if (i >= 0 && std::size_t(i) < m_pages.size()) {
        m_pages[std::size_t(i)] = texture;
    }
}

// Offset and size are added as integers before scaling: with px 10, xOffset 2, width 8 and scale 2
// the picture spans x 14 to 30. Texture coordinates are passed in texels here, whereas drawText3D
// multiplies them by the texture's own scale.
void BitmapFont::drawGlyph(Renderer* renderer, Sprite sprite, ColorRGBA colour,
                           const BitmapGlyph& glyph, float px, float py, float scale) const {
    if (glyph.page < 0) {
        return;
    }
    Texture* const texture = page(glyph.page);
    if (!texture) {
        return;
    }
    const float x0 = px + scale * float(glyph.xOffset);
    const float y0 = py + scale * float(glyph.yOffset);
    const float x1 = px + scale * float(glyph.xOffset + glyph.width);
    const float y1 = py + scale * float(glyph.yOffset + glyph.height);
    const float u0 = float(glyph.u);
    const float v0 = float(glyph.v);
    const float u1 = float(glyph.u + glyph.width);
    const float v1 = float(glyph.v + glyph.height);
    if (sprite == Sprite::Plain) {
        renderer->drawSprite(texture, x0, y0, x1, y1, u0, v0, u1, v1);
    } else {
        renderer->drawSpriteTinted(texture, colour, x0, y0, x1, y1, u0, v0, u1, v1);
    }
}

// The caller owns the wave value, so its sign carries over from one call to the next; drawBox
// relies on this to continue the wave across lines.
void BitmapFont::drawRun(Renderer* renderer, Sprite sprite, ColorRGBA colour, const char16_t* text,
                         int count, float x, float y, float scale, int* wave,
                         bool flipOnGlyph) const {
    if (!text || !renderer) {
        return;
    }
    float px = x;
    float py = y;
    // The count is tested first, so the character at index count is never read and a count of 0 or
    // less draws nothing.
    for (int i = 0; i < count && text[i] != 0; ++i) {
        const char16_t c = text[i];
        if (c == kNewline) {
            px = x;
            py += float(lineHeight) * scale;
            continue;
        }
        const BitmapGlyph* const g = glyph(c);
        if (g) {
            // The wave offset is in pixels and is not multiplied by scale.
            const float offset = wave ? float(*wave) : 0.0f;
            drawGlyph(renderer, sprite, colour, *g, px, py + offset, scale);
            px += scale * float(g->advance);
        }
        // A newline has already skipped this step, so it leaves the sign alone. With flipOnGlyph a
        // missing character leaves it alone too; without it, a missing character still flips it.
        if (wave && !isBreak(c) && (g || !flipOnGlyph)) {
            *wave = -*wave;
        }
    }
}

void BitmapFont::drawText(Renderer* renderer, const char16_t* text, float x, float y) const {
    // The colour argument has no effect here, as the plain sprite path does not pass it on.
    drawRun(renderer, Sprite::Plain, 0xFFFFFFFF, text, kUnlimited, std::trunc(x), std::trunc(y),
            1.0f, nullptr, false);
}

void BitmapFont::drawTextColored(Renderer* renderer, ColorRGBA colour, const char16_t* text,
                                 float x, float y, int maxChars) const {
    drawRun(renderer, Sprite::Tinted, colour, text, maxChars, std::trunc(x), std::trunc(y), 1.0f,
            nullptr, false);
}

void BitmapFont::drawTextScaled(Renderer* renderer, const char16_t* text, float x, float y,
                                float scale, int maxChars) const {
    // From a whole-pixel start, integer offsets and advances keep every glyph corner on whole
    // pixels at scale 1; at other scales the corners may be fractional anyway.
    if (scale == 1.0f) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    drawRun(renderer, Sprite::Plain, 0xFFFFFFFF, text, maxChars, x, y, scale, nullptr, false);
}

void BitmapFont::drawTextScaledColored(Renderer* renderer, ColorRGBA colour, const char16_t* text,
                                       float x, float y, float scale, int maxChars) const {
    if (scale == 1.0f) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    drawRun(renderer, Sprite::Tinted, colour, text, maxChars, x, y, scale, nullptr, false);
}

void BitmapFont::drawTextWavy(Renderer* renderer, ColorRGBA colour, const char16_t* text, float x,
                              float y, int offset, float scale) const {
    if (scale == 1.0f) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    // A local copy, so each call starts again with +offset.
    int wave = offset;
    drawRun(renderer, Sprite::Tinted, colour, text, kUnlimited, x, y, scale, &wave, true);
}

int BitmapFont::measure(const char16_t* text) const {
    if (!text) {
        return 0;
    }
    int sum = 0;
    const BitmapGlyph* last = nullptr;
    for (int i = 0; text[i] != 0; ++i) {
        if (const BitmapGlyph* g = glyph(text[i])) {
            sum += g->advance;
            last = g;
        }
    }
    // With advances 6 and 7 and a last picture 5 wide, the result is 6 + 7 + 5 - 7 = 11. A
    // trailing space of picture width 0 thus adds nothing.
    return last ? sum + last->width - last->advance : 0;
}

float BitmapFont::measureScaled(const char16_t* text, float scale) const {
    if (!text) {
        return 0.0f;
    }
    float sum = 0.0f;
    const BitmapGlyph* last = nullptr;
    for (int i = 0; text[i] != 0; ++i) {
        if (const BitmapGlyph* g = glyph(text[i])) {
            sum += scale * float(g->advance);
            last = g;
        }
    }
    return last ? sum + scale * float(last->width) - scale * float(last->advance) : 0.0f;
}

int BitmapFont::measurePrefix(const char16_t* text, int n) const {
    if (!text) {
        return 0;
    }
    int sum = 0;
    const BitmapGlyph* last = nullptr;
    int i = 0;
    for (; i < n && text[i] != 0; ++i) {
        if (const BitmapGlyph* g = glyph(text[i])) {
            sum += g->advance;
            last = g;
        }
    }
    if (!last) {
        return sum;
    }
    // For a letter of advance 6 and picture width 6, then a space of advance 4 and width 0, n = 2
    // keeps the space and gives 10, while n = 3 runs past the end and gives 6, as measure does.
    const bool endedEarly = i < n;
    if (endedEarly || last->width != 0) {
        sum += last->width - last->advance;
    }
    return sum;
}

int BitmapFont::indexAtX(const char16_t* text, int width) const {
    if (!text) {
        return 0;
    }
    int sum = 0;
    int i = 0;
    for (; text[i] != 0; ++i) {
        if (const BitmapGlyph* g = glyph(text[i])) {
            sum += g->advance;
            // The limit is inclusive: with advances of 6 and width 12, two characters fit and the
            // result is 2. Missing characters add nothing, so the scan never stops on one.
            if (sum > width) {
                return i;
            }
        }
    }
    return i;
}

// Scans greedily from each line start, remembering the latest break and the state just before it,
// and falls back to that state when a glyph overflows. With advance 6 and width 5 for every
// character, scale 1 and wrap width 20, "ab cd" overflows at c (18 + 6), so line one ends at index
// 2 with width 12 + 5 - 6 = 11 and line two starts at index 3.
void BitmapFont::layoutLines(const char16_t* text, float scale, float wrapWidth) const {
    UiLineTable& table = gUiLineTable;
    table.count = 0;
    if (!text) {
        return;
    }
    const bool wrap = wrapWidth != 0.0f;
    int start = 0;
    while (table.count < UiLineTable::kMaxLines) {
        float width = 0.0f;
        const BitmapGlyph* last = nullptr;
        int breakIndex = -1;
        float breakWidth = 0.0f;
        const BitmapGlyph* breakLast = nullptr;
        bool brokeAtSpace = false;
        int i = start;
        for (; text[i] != 0 && text[i] != kNewline; ++i) {
            const char16_t c = text[i];
            // Recorded before the break character's own glyph is tested, so a space that itself
            // overflows can end the line.
            if (wrap && isBreak(c)) {
                breakIndex = i;
                breakWidth = width;
                breakLast = last;
            }
            const BitmapGlyph* const g = glyph(c);
            if (!g) {
                continue;
            }
            const bool exceeds = width + scale * float(g->advance) > wrapWidth ||
                                 width + scale * float(g->width) > wrapWidth;
            // A break with no width before it is ignored; otherwise a leading space ahead of a
            // too-wide word would produce an empty line.
            if (wrap && exceeds && breakIndex >= 0 && breakWidth != 0.0f) {
                brokeAtSpace = true;
                break;
            }
            width += scale * float(g->advance);
            last = g;
        }
        int end = i;
        if (brokeAtSpace) {
            end = breakIndex;
            width = breakWidth;
            last = breakLast;
        }
        // Unlike in measure, a last glyph of picture width 0 keeps its advance, so a trailing
        // space widens the line and shifts centred or right-aligned text.
        if (last && last->width != 0) {
            width += scale * float(int(last->width) - int(last->advance));
        }
        UiLine& line = table.lines[table.count++];
        line.width = width;
        line.first = start;
        line.end = end;
        const BitmapGlyph* const first = glyph(text[start]);
        // After a final newline start is at the terminating 0, which gives an empty last line; the
        // test keeps a glyph stored for character 0 from supplying an offset.
        line.firstOffset = first && text[start] != 0 ? float(first->xOffset) : 0.0f;
        if (text[end] == 0) {
            break;
        }
        // Skips the newline or break character itself. Since end is never below start, each pass
        // moves forward; further spaces after a break open the next line.
        start = end + 1;
    }
}

void BitmapFont::drawBox(Renderer* renderer, const char16_t* text, ColorRGBA colour, int style,
                         float x, float y, float w, float h, float scale, int* wave) const {
    if (!text) {
        return;
    }
    if (scale == 1.0f) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    layoutLines(text, scale, (style & kUiTextWrap) ? w : 0.0f);
    const int lines = gUiLineTable.count;
    const float lineStep = scale * float(lineHeight);
    // Setting both vertical bits matches neither case and leaves the text at the top; both
    // horizontal bits likewise leave it at the left. For middle, three lines of step 20 in a
    // height of 100 start 20 lower.
    switch (style & (kUiTextMiddle | kUiTextBottom)) {
    case kUiTextMiddle:
        y += (h - lineStep * float(lines)) * 0.5f;
        break;
    case kUiTextBottom:
        y += h - lineStep * float(lines);
        break;
    default:
        break;
    }
    for (int n = 0; n < lines; ++n) {
        const UiLine& line = gUiLineTable.lines[n];
        // Cancels the first glyph's own offset, so its picture rather than the pen starts at the
        // box edge.
        float start = x - scale * line.firstOffset;
        switch (style & (kUiTextCentre | kUiTextRight)) {
        case kUiTextCentre:
            start += (w - line.width) * 0.5f;
            break;
        case kUiTextRight:
            start += w - line.width;
            break;
        default:
            break;
        }
        if (!wave) {
            start = std::trunc(start);
        }
        // The range leaves out the character that ended the line, so drawRun meets no newline here
        // and y advances only in this loop.
        drawRun(renderer, Sprite::Tinted, colour, text + line.first, line.end - line.first, start,
                y, scale, wave, false);
        if (text[line.end] == 0) {
            break;
        }
        y += lineStep;
    }
}

void BitmapFont::drawTextBox(Renderer* renderer, const char16_t* text, ColorRGBA colour, int style,
                             float x, float y, float w, float h, float scale) const {
    drawBox(renderer, text, colour, style, x, y, w, h, scale, nullptr);
}

void BitmapFont::drawTextBoxWavy(Renderer* renderer, const char16_t* text, ColorRGBA colour,
                                 int style, float x, float y, float w, float h, float scale,
                                 int offset) const {
    int wave = offset;
    drawBox(renderer, text, colour, style, x, y, w, h, scale, &wave);
}

// The lengths of right and up also scale the text, because they are used without being normalised.
void BitmapFont::drawText3D(Renderer* renderer, const char16_t* text, ColorRGBA colour,
                            const Vec3& origin, const Vec3& right, const Vec3& up,
                            float scale) const {
    if (!text || !renderer) {
        return;
    }
    Vec3 lineStart = origin;
    Vec3 pen = origin;
    for (int i = 0; text[i] != 0; ++i) {
        if (text[i] == kNewline) {
            // Steps from the kept line start, not from the pen, so the sideways movement along
            // right is undone.
            lineStart = vec3Sub(lineStart, vec3Scaled(up, scale * float(lineHeight)));
            pen = lineStart;
            continue;
        }
        const BitmapGlyph* const g = glyph(text[i]);
        if (!g) {
            continue;
        }
        Texture* const texture = g->page >= 0 ? page(g->page) : nullptr;
        if (texture) {
            const Vec3 topLeft =
                vec3Sub(vec3Add(pen, vec3Scaled(right, scale * float(g->xOffset))),
                        vec3Scaled(up, scale * float(g->yOffset)));
            const Vec3 topRight = vec3Add(topLeft, vec3Scaled(right, scale * float(g->width)));
            const Vec3 down = vec3Scaled(up, scale * float(g->height));
            const Vec3 bottomLeft = vec3Sub(topLeft, down);
            const Vec3 bottomRight = vec3Sub(topRight, down);
            UvRect uv;
            uv.u0 = float(g->u) * texture->uScale;
            uv.v0 = float(g->v) * texture->vScale;
            uv.u1 = float(g->u + g->width) * texture->uScale;
            uv.v1 = float(g->v + g->height) * texture->vScale;
            renderer->drawTexturedQuad3D(colour, texture, topLeft, topRight, bottomLeft,
                                         bottomRight, uv);
        }
        // Outside the texture test, so a glyph without a picture, such as a space, still moves the
        // pen.
        pen = vec3Add(pen, vec3Scaled(right, scale * float(g->advance)));
    }
}
