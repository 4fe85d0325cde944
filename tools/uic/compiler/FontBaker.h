#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/uic/emit/UieWriter.h"

// Bakes a bitmap font of the UI definition from a TrueType font with FreeType: every character
// is rendered at a pixel size, optionally ringed by a dark outline, and packed onto 256 x 256
// page images (glyph positions are bytes in the file, so no page can be larger). The result is
// deterministic for one FreeType version: characters are baked in code order.

struct FontBakeSpec {
    std::string path;                  // the TrueType file
    int pixelSize = 16;                // em size in pixels
    int outline = 0;                   // outline width in pixels, 0 none
    std::uint32_t colour = 0xFFFFFFFF; // fill, 0xAARRGGBB (labels tint it further)
    std::uint32_t outlineColour = 0xFF000000;
};

struct BakedFont {
    UieFont font; // line height and glyphs; pages are left to the caller
    std::vector<std::vector<std::uint32_t>> pages; // 256 x 256 pixels each, bytes R, G, B, A
    std::vector<char16_t> missing;                 // requested characters the face has no glyph for
};

constexpr int kFontPageSize = 256;

// Bakes the characters codes (sorted, without duplicates; 10 and 0xFEFF are never baked) into
// out. False with error set when the face cannot be opened or sized, a glyph does not fit the
// file's byte fields, or more than 127 pages would be needed.
bool bakeFont(const FontBakeSpec& spec, const std::vector<char16_t>& codes, BakedFont& out,
              std::string& error);
