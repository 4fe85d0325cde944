#pragma once

#include "core/String.h"
#include "editor/LibraryPiece.h"
#include "editor/PaletteCategory.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class BlockCatalogue;
class BlockMaterial;

// The two palettes of the block panel: the block palette (shapes, objects and the saved pieces of
// the block library, each entry a LibraryPiece whose element is what gets placed) and the
// material palette (the catalogue's materials). Each category starts with a blank entry, which
// stands for "as the block is": block type 0 with material 0, or material id 0.

// One entry of the material palette.
struct MaterialEntry {
    // Names longer than this are cut.
    static constexpr int kMaxNameLength = 32;

    MaterialEntry(std::u16string_view entryName, const BlockMaterial* entryMaterial,
                  std::int32_t id);

    WideString name;
    const BlockMaterial* material = nullptr; // the catalogue's, not owned; null for the blank entry
    std::int32_t materialId = 0;             // 0 for the blank entry
};

using MaterialCategory = PaletteCategory<MaterialEntry>;

// The categories of a palette in the order they were appended; it owns them.
template <class Entry> class PaletteCategoryList {
public:
    int count() const { return int(m_categories.size()); }
    // The n-th category counting from 0; null outside 0..count-1.
    PaletteCategory<Entry>* categoryAt(int n) const {
        return n >= 0 && n < count() ? m_categories[std::size_t(n)].get() : nullptr;
    }
    // A new empty category of that name at the end.
    PaletteCategory<Entry>& append(std::u16string_view name) {
        m_categories.push_back(std::make_unique<PaletteCategory<Entry>>(name));
        return *m_categories.back();
    }

private:
    std::vector<std::unique_ptr<PaletteCategory<Entry>>> m_categories;
};

using BlockPalette = PaletteCategoryList<LibraryPiece>;
using MaterialPalette = PaletteCategoryList<MaterialEntry>;

// The block palette's categories.
constexpr int kPaletteShapes = 0;
constexpr int kPaletteObjects = 1;
constexpr int kPaletteLibrary = 2;
// The material palette's categories.
constexpr int kPaletteStandardMaterials = 0; // materials 1 to 54
constexpr int kPaletteSpecialMaterials = 1;  // materials 55 to 60
constexpr int kPaletteUserMaterials = 2;     // the user textures, 61 and up

// The shapes and the objects of the block palette, by block type, in palette order.
constexpr std::uint16_t kPaletteShapeTypes[] = {
    1,  2,  3,  4,  5,  6,  7,   8,   9,      10,     11,     12,     13,     14,     15,
    16, 17, 18, 19, 32, 33, 34,  48,  49,     50,     51,     52,     53,     64,     65,
    80, 81, 82, 83, 96, 97, 112, 113, 0x1070, 0x1071, 0x1072, 0x1073, 0x1074, 0x1075,
};
constexpr std::uint16_t kPaletteObjectTypes[] = {
    0xA000, 0x9001, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008, 0x8009, 0x800A,
};

// A palette entry of one new element: a single 1 x 1 x 1 brick of the block type and material,
// extent and brick size 1 on every axis, heading 0.
std::unique_ptr<LibraryPiece> makeBlockEntry(std::u16string_view name, std::uint16_t type,
                                             std::uint16_t material);

// The block palette: the shapes (UI text 211; material 1), the objects (UI text 212; material 0)
// and the library (UI text 213: every piece scanLibrary loads from the library folder), each led
// by a blank entry named by UI text 127. Entry names are the catalogue's names of the block
// types. The texts come from gUiResources (empty without it).
std::unique_ptr<BlockPalette> buildBlockPalette();
// The material palette: UI text 127 with materials 1 to 54, UI text 238 with 55 to 60, UI text 214
// with the user textures from 61 up for as long as the catalogue holds them; each led by a blank
// entry (UI text 127, id 0). Each entry has its material's name and id; materials the catalogue
// does not hold are left out, so without a catalogue there are only the blank entries.
std::unique_ptr<MaterialPalette> buildMaterialPalette(const BlockCatalogue* catalogue);
