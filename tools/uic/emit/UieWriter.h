#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An in-memory model of the UI definition file and its binary writer. The model holds every
// field as the file stores it, so it can also describe malformed files (a kind of 11, a negative
// period) for the reader's tests; checking a definition belongs to the compiler.
//
// The file is little-endian with seven tables in a row, each an s16 count and its entries:
// strings, images, rects, fonts, element trees, animations, action lists.

struct UieImage {
    int source = -1;                // negative: the PNG below; else an earlier image to recolour
    std::vector<std::uint8_t> png;  // the PNG file's bytes
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // row-major colour matrix of a recolour
};

struct UieRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct UieGlyph {
    char16_t code = 0;
    int page = -1; // s8; negative: no picture
    int advance = 0;
    int xOffset = 0;
    int yOffset = 0;
    int u = 0, v = 0, width = 0, height = 0;
};

struct UieFont {
    int lineHeight = 0;
    std::vector<UieGlyph> glyphs; // grouped into blocks by high byte when written
    std::vector<int> pages;       // image index of each page (the page count is their number)
};

struct UieRecord {
    int nameId = 0;
    int values[8] = {};
};

// One element record; the fields used depend on kind (see the file format).
struct UieElement {
    int nameId = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int kind = 0;          // 0-10
    bool visible = true;   // kind byte bit 7
    bool enabled = true;   // kind byte bit 6
    int image = -1;        // kinds 1, 8
    int rect = -1;         // kinds 1, 8
    int imageFlags = 0;    // kind 8
    std::uint32_t colour = 0xFFFFFFFF; // kinds 2, 6, 9 (9: written only with style 0x20)
    std::u16string text;   // kinds 3, 9
    int font = -1;         // kinds 3, 9
    int style = 0;         // kinds 3, 9
    float scale = 1.0f;    // kinds 3, 9
    int wave = 0;          // kinds 3, 9; not 0: amplitude and period follow
    int amplitude = 2;
    int period = 100;
    int states[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}; // kinds 4 (6 used), 7
    int shape = 0, shapeFlags = 0, lineWidth = 1; // kind 6
    std::vector<UieRecord> records; // kind 10
    std::vector<UieElement> children;
};

struct UieKey {
    int frame = 0;
    int actionList = -1;
    int x = 0, y = 0;
    int easing = 1;
    int flags = 1;       // 0x80 alpha follows, 0x40 scale follows, bits 0-1 shown mode
    int alpha = 255;
    float scale = 1.0f;
};

struct UieTrack {
    int element = 0;
    int anchor = 0;
    std::vector<UieKey> keys;
};

struct UieAnimation {
    std::vector<UieTrack> tracks;
};

// One action; the fields used depend on type.
struct UieAction {
    int type = 0x1000;
    int element = 0;   // types 1-8
    int value = 0;     // image (1), rect (2), command (5, 7, 0x1000), list (0x1001), animation
                       // (0x2000)
    int r = 0, g = 0, b = 0; // type 3
    int flag = 0;            // enable (6), delayed (0x2000)
    std::u16string text;     // type 4
};

struct UieDefinition {
    std::vector<std::u16string> strings;
    std::vector<UieImage> images;
    std::vector<UieRect> rects;
    std::vector<UieFont> fonts;
    std::vector<UieElement> trees;
    std::vector<UieAnimation> animations;
    std::vector<std::vector<UieAction>> actionLists;
};

// Little-endian bytes, field by field.
class UieBytes {
public:
    UieBytes& u8(int v) {
        data.push_back(std::uint8_t(v));
        return *this;
    }
    UieBytes& s16(int v) {
        u8(v & 0xFF);
        return u8((v >> 8) & 0xFF);
    }
    UieBytes& u32(std::uint32_t v) {
        s16(int(v & 0xFFFF));
        return s16(int(v >> 16));
    }
    UieBytes& f32(float v);
    UieBytes& text(const std::u16string& text); // s16 length and the 16-bit units
    UieBytes& argb(std::uint32_t colour);       // bytes A, R, G, B

    std::vector<std::uint8_t> data;
};

// The file's bytes for a definition.
std::vector<std::uint8_t> emitUie(const UieDefinition& definition);
// The parts of the file, for writers that assemble their own.
void emitElement(UieBytes& out, const UieElement& element);
void emitFont(UieBytes& out, const UieFont& font);
void emitAnimation(UieBytes& out, const UieAnimation& animation);
void emitAction(UieBytes& out, const UieAction& action);

// A PNG of width x height pixels (bytes R, G, B, A, rows top-down); empty on failure.
std::vector<std::uint8_t> uiePng(int width, int height, const std::vector<std::uint32_t>& pixels);
