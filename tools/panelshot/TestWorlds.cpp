/*
 * Builds substitute level sets for world banks that have no levels, each level with a small
 * painted preview. fillMissingWorldSets walks the banks and asks makeShowLevel for ten levels per
 * bank; that takes the bank's row of kLooks and paints back to front through fill, so later shapes
 * cover earlier ones. Colours stay 0xRRGGBB until fill converts them with pixel, which lets mix
 * blend them first. The picture depends only on bank and pattern, so it repeats from run to run.
 */
#include "tools/panelshot/TestWorlds.h"

#include <algorithm>
#include <string>

#include "level/Level.h"
#include "level/LevelSet.h"
#include "shell/WorldBanks.h"

namespace {

constexpr int kPreviewW = 128;
constexpr int kPreviewH = 92;

// Sky top, sky bottom, ground, and three block colours of each world (design/worlds.md).
struct WorldLook {
    const char16_t* name;
    std::uint32_t skyTop, skyBottom, ground;
    std::uint32_t blocks[3];
};
// Colours as 0xRRGGBB.
const WorldLook kLooks[kWorldBankCount] = {
    {u"Sideshow", 0x141046, 0x4A1E6E, 0x2E1A40, {0xD83040, 0xF4E8D8, 0xFFD040}},
    {u"Western", 0x58A8E8, 0xF0D8A0, 0xC89850, {0x8A5A30, 0xB07840, 0x60A040}},
    {u"Oriental", 0x203050, 0x804060, 0x305038, {0xC02828, 0x40A080, 0xE0B040}},
    {u"Space", 0x02020C, 0x181838, 0x606070, {0x9098A8, 0x50C0F0, 0xD0D0E0}},
    {u"Dino", 0x3A7050, 0x9AC080, 0x4A6030, {0x807060, 0x60A040, 0xA08050}},
    {u"Egypt", 0x3070C0, 0xF0C070, 0xD8B070, {0xC8A060, 0xE8D8B0, 0x4080A0}},
    {u"Ghost", 0x080818, 0x303058, 0x202028, {0x504030, 0xE07020, 0xA0A0B8}},
    {u"Medieval", 0x6080A8, 0xD0D8E8, 0xE8F0F8, {0x808890, 0x406040, 0x904030}},
    {u"Sea", 0x1878C8, 0x60C8E8, 0xE0D090, {0x8A5A30, 0xF07850, 0x30A0A0}},
};

// For example 0xD83040 becomes 0xFF4030D8, which a little-endian machine stores as D8 30 40 FF,
// fully opaque.
std::uint32_t pixel(std::uint32_t rgb) {
    // PixelImage keeps bytes R, G, B, A in memory.
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// Blends each channel separately and drops the fraction: mix(0xFFD040, 0x000000, 0.35f) gives
// 0xA58729. Keep t within 0 to 1, or a channel may leave its eight bits.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = float(a >> shift & 0xFF);
        const float cb = float(b >> shift & 0xFF);
        out |= std::uint32_t(ca + (cb - ca) * t) << shift;
    }
    return out;
}

// Clips the rectangle to the image first, so a shape may hang over an edge.
void fill(std::uint32_t* px, int x, int y, int w, int h, std::uint32_t rgb) {
    for (int j = std::max(y, 0); j < std::min(y + h, kPreviewH); ++j) {
        for (int i = std::max(x, 0); i < std::min(x + w, kPreviewW); ++i) {
            px[j * kPreviewW + i] = pixel(rgb);
        }
    }
}

} // namespace

// The pattern must not be negative, because its remainder indexes the block colours; bank is
// clamped instead.
std::unique_ptr<Level> makeShowLevel(const char16_t* name, int bank, int pattern) {
    const WorldLook& look = kLooks[std::clamp(bank, 0, kWorldBankCount - 1)];
    auto level = std::make_unique<Level>();
    level->setName(name);
    level->loaded = true;
    PixelImage& image = level->preview;
    image.width = kPreviewW;
    image.height = kPreviewH;
    image.flags = 0;
    image.pixels = std::make_unique<std::uint32_t[]>(std::size_t(kPreviewW * kPreviewH));
    std::uint32_t* const px = image.pixels.get();
    for (int y = 0; y < kPreviewH; ++y) {
        const std::uint32_t sky = mix(look.skyTop, look.skyBottom, float(y) / float(kPreviewH));
        fill(px, 0, y, kPreviewW, 1, sky);
    }
    // The floor in perspective: the ground band, then the field's side walls.
    fill(px, 0, 62, kPreviewW, 30, look.ground);
    fill(px, 0, 62, kPreviewW, 2, mix(look.ground, 0xFFFFFF, 0.3f));
    // A wall of blocks whose shape the pattern picks: rows of alternating colours with gaps.
    const int rows = 3 + pattern % 3;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 9; ++c) {
            const int bit = (pattern * 7 + r * 3 + c * 5) % 11;
            // Pattern 0 opens row 0 only at column 0. Patterns 1, 5, 9 and so on also lose column
            // 4 and the even columns of row 1.
            if (bit < 2 || (pattern % 4 == 1 && (c == 4 || (r == 1 && c % 2 == 0)))) {
                continue;
            }
            const std::uint32_t colour = look.blocks[(r + c + pattern) % 3];
            const int bx = 10 + c * 12;
            // The lowest case is row 4 of pattern 5: 14 + 36 + 4 = 54, and eight rows more end
            // just above the ground at 62.
            const int by = 14 + r * 9 + (pattern % 2) * 4;
            // The dark base shows as a one-pixel shadow right of and below the face painted next.
            fill(px, bx, by, 11, 8, mix(colour, 0x000000, 0.35f));
            fill(px, bx, by, 10, 7, colour);
            fill(px, bx + 1, by + 1, 8, 2, mix(colour, 0xFFFFFF, 0.45f));
        }
    }
    // The ball and the bat.
    const int ballX = 30 + (pattern * 17) % 70;
    fill(px, ballX, 56, 4, 4, 0xF0F8FF);
    fill(px, 50, 80, 28, 5, 0x2A2A30);
    fill(px, 51, 80, 26, 3, 0xD83838);
    return level;
}

int fillMissingWorldSets() {
    int filled = 0;
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        // A load that stopped at the level sets leaves them made but empty.
        if (gWorldSets[bank] && gWorldSets[bank]->count > 0) {
            continue;
        }
        // Handles both cases, as deleting a null pointer does nothing.
        delete gWorldSets[bank];
        auto* set = new LevelSet();
        set->setName(kLooks[bank].name);
        for (int slot = 0; slot < 10; ++slot) {
            // Slots 0 to 8 give the digits 1 to 9; slot 9 would give a colon, so the finale name
            // replaces it.
            const std::u16string name =
                std::u16string(kLooks[bank].name) + u" " + std::u16string(1, char16_t(u'1' + slot));
            auto level = makeShowLevel(slot == 9 ? (std::u16string(kLooks[bank].name) + u" finale").c_str()
                                                 : name.c_str(),
                                       bank, slot + bank);
            // Sixteen ids per bank leave room for ten slots without overlap: bank 8, slot 9 gets
            // 0x5089.
            level->id = std::uint32_t(0x5000 + bank * 16 + slot);
            set->setLevelAt(slot, std::move(level));
        }
        gWorldSets[bank] = set;
        ++filled;
    }
    return filled;
}
