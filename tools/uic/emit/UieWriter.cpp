/*
 * Writes a UieDefinition as the byte format that parseUie reads, and packs pixels into PNG data
 * for its images. emitUie goes through the tables in their fixed order, each with its count in
 * front, and hands fonts, elements, animations and actions to their own functions, which append to
 * one shared UieBytes. Nothing in the output marks where a field begins, so order, widths and
 * conditions must match the reader exactly.
 */
#include "tools/uic/emit/UieWriter.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "core/PixelImage.h"

UieBytes& UieBytes::f32(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
}

// The length is in 16-bit units, not characters, and the reader rejects a negative one, so a text
// must stay within 32767 units.
UieBytes& UieBytes::text(const std::u16string& text) {
    s16(int(text.size()));
    for (const char16_t c : text) {
        s16(int(c));
    }
    return *this;
}

// Highest byte first, as the reader expects. The shifted values still carry the higher bytes, so
// u8 has to keep just the low one.
UieBytes& UieBytes::argb(std::uint32_t colour) {
    u8(int(colour >> 24));
    u8(int(colour >> 16));
    u8(int(colour >> 8));
    return u8(int(colour));
}

void emitElement(UieBytes& out, const UieElement& e) {
    out.s16(e.nameId);
    out.s16(e.x);
    out.s16(e.y);
    out.s16(e.w);
    out.s16(e.h);
    // Kind and flags share a byte: a visible, enabled element of kind 9 gives 0xC9.
    out.u8((e.kind & 0x0F) | (e.enabled ? 0x40 : 0) | (e.visible ? 0x80 : 0));
    switch (e.kind) {
    case 1:
    case 8:
        out.s16(e.image);
        out.s16(e.rect);
        if (e.kind == 8) {
            out.s16(e.imageFlags);
        }
        break;
    case 2:
        out.argb(e.colour);
        break;
    case 3:
    case 9:
        out.text(e.text);
        out.s16(e.font);
        out.s16(e.style);
        out.f32(e.scale);
        // This must be the same test as in readElement; a colour written for kind 3 would be read
        // as the wave byte and what follows it.
        if (e.kind == 9 && (e.style & 0x20)) {
            out.argb(e.colour);
        }
        out.u8(e.wave);
        if (e.wave != 0) {
            out.u8(e.amplitude);
            out.s16(e.period);
        }
        break;
    case 4:
        for (int i = 0; i < 6; ++i) {
            out.s16(e.states[i]);
        }
        break;
    case 6:
        out.u8(e.shape);
        out.u8(e.shapeFlags);
        out.u8(e.lineWidth);
        out.argb(e.colour);
        break;
    case 7:
        for (const int state : e.states) {
            out.s16(state);
        }
        break;
    case 10:
        out.s16(int(e.records.size()));
        for (const UieRecord& record : e.records) {
            out.s16(record.nameId);
            for (const int value : record.values) {
                out.s16(value);
            }
        }
        break;
    default:
        break; // 0, 5 and the invalid kinds carry no data
    }
    out.s16(int(e.children.size()));
    for (const UieElement& child : e.children) {
        emitElement(out, child);
    }
}

// Groups the glyphs by the high byte of their code, since the format stores that byte once per
// block. The maps also sort blocks and glyphs, so the output does not depend on the order of the
// glyphs in the font.
void emitFont(UieBytes& out, const UieFont& font) {
    std::map<int, std::map<int, UieGlyph>> blocks;
    for (const UieGlyph& glyph : font.glyphs) {
        // Code 0x0410 goes to block 4 under 0x10. If a code occurs twice, the later glyph replaces
        // the earlier one.
        blocks[glyph.code >> 8][glyph.code & 0xFF] = glyph;
    }
    out.s16(font.lineHeight);
    out.u8(int(font.pages.size()));
    // A count of 0 means 256 to the reader, so a font without glyphs is written as one block
    // holding only an empty space.
    if (blocks.empty()) {
        UieGlyph space;
        space.code = 32;
        blocks[0][32] = space;
    }
    // A full set of 256 blocks becomes 0 here, which the reader turns back into 256; the same
    // holds for the glyph count below.
    out.u8(int(blocks.size() & 0xFF));
    for (const auto& [block, glyphs] : blocks) {
        out.u8(block);
        out.u8(int(glyphs.size() & 0xFF));
        for (const auto& [low, g] : glyphs) {
            out.u8(low);
            out.u8(g.page);
            out.u8(g.advance);
            out.u8(g.xOffset);
            out.u8(g.yOffset);
            out.u8(g.u);
            out.u8(g.v);
            out.u8(g.width);
            out.u8(g.height);
        }
    }
    // The page numbers come after the glyphs, although their count is in the header.
    for (const int page : font.pages) {
        out.s16(page);
    }
}

void emitAnimation(UieBytes& out, const UieAnimation& animation) {
    out.s16(int(animation.tracks.size()));
    for (const UieTrack& track : animation.tracks) {
        out.s16(track.element);
        out.u8(track.anchor);
        out.s16(int(track.keys.size()));
        for (const UieKey& key : track.keys) {
            out.s16(key.frame);
            out.s16(key.actionList);
            out.s16(key.x);
            out.s16(key.y);
            out.u8(key.easing);
            out.u8(key.flags);
            // The flag decides, not the value: an alpha or scale set without its bit is not
            // written.
            if (key.flags & 0x80) {
                out.u8(key.alpha);
            }
            if (key.flags & 0x40) {
                out.f32(key.scale);
            }
        }
    }
}

void emitAction(UieBytes& out, const UieAction& a) {
    out.s16(a.type);
    switch (a.type) {
    case 1:
    case 2:
    case 5:
    case 7:
        out.s16(a.element);
        out.s16(a.value);
        break;
    case 3:
        out.s16(a.element);
        out.u8(a.r);
        out.u8(a.g);
        out.u8(a.b);
        break;
    case 4:
        out.s16(a.element);
        out.text(a.text);
        break;
    case 6:
        out.s16(a.element);
        out.u8(a.flag);
        break;
    case 8:
        out.s16(a.element);
        break;
    case 0x1000:
    case 0x1001:
        out.s16(a.value);
        break;
    case 0x2000:
        out.s16(a.value);
        out.u8(a.flag);
        break;
    default:
        break; // an unknown type has no body
    }
}

// The reader takes counts as signed 16-bit numbers and a negative one as empty, so no list may
// exceed 32767 entries.
std::vector<std::uint8_t> emitUie(const UieDefinition& d) {
    UieBytes out;
    out.s16(int(d.strings.size()));
    for (const std::u16string& text : d.strings) {
        out.text(text);
    }
    out.s16(int(d.images.size()));
    for (const UieImage& image : d.images) {
        out.s16(image.source);
        // Image data has a 32-bit length, as a PNG can easily outgrow 16 bits.
        if (image.source < 0) {
            out.u32(std::uint32_t(image.png.size()));
            out.data.insert(out.data.end(), image.png.begin(), image.png.end());
        } else {
            for (const float m : image.matrix) {
                out.f32(m);
            }
        }
    }
    out.s16(int(d.rects.size()));
    for (const UieRect& r : d.rects) {
        out.s16(r.x);
        out.s16(r.y);
        out.s16(r.w);
        out.s16(r.h);
    }
    out.s16(int(d.fonts.size()));
    for (const UieFont& font : d.fonts) {
        emitFont(out, font);
    }
    out.s16(int(d.trees.size()));
    for (const UieElement& tree : d.trees) {
        emitElement(out, tree);
    }
    out.s16(int(d.animations.size()));
    for (const UieAnimation& animation : d.animations) {
        emitAnimation(out, animation);
    }
    out.s16(int(d.actionLists.size()));
    for (const std::vector<UieAction>& list : d.actionLists) {
        out.s16(int(list.size()));
        for (const UieAction& action : list) {
            emitAction(out, action);
        }
    }
    // A member of a local object is not moved on return by itself, so the explicit move avoids
    // copying the whole buffer.
    return std::move(out.data);
}

// savePngFile writes to a stream, so the PNG takes a detour through a temporary file and is read
// back. The result is empty if the size is not positive, there are too few pixels or a file step
// fails; surplus pixels are allowed.
std::vector<std::uint8_t> uiePng(int width, int height, const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> bytes;
    // The sign tests come first, so the casts below them never see a negative size.
    if (width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height)) {
        return bytes;
    }
    std::FILE* const file = std::tmpfile();
    if (!file) {
        return bytes;
    }
    const long written = savePngFile(file, width, height, pixels.data());
    // The stream has just been written, and C requires a reposition before reading from it; this
    // also goes back to the start.
    if (written > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        bytes.resize(std::size_t(written));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            // A partial read is dropped, so the caller gets the whole PNG or nothing.
            bytes.clear();
        }
    }
    // Closing also deletes the temporary file, so it must happen whether or not the read worked.
    std::fclose(file);
    return bytes;
}
