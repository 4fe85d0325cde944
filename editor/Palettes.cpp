/*
 * Builds the two palettes as lists of named categories, each begun with a blank entry and then
 * filled from fixed type tables, the library folder or the catalogue. The panels find categories
 * by the kPalette constants or by number and the blank entry by index 0, so the order of the
 * append calls here must stay in step with them. Texts missing from gUiResources and types missing
 * from the block type table give empty names, and building goes on.
 */
#include "editor/Palettes.h"

#include "assets/ui/UiIds.h"
#include "editor/LibraryFile.h"
#include "level/LevelElement.h"
#include "level/draw/BlockCatalogue.h"
#include "ui/UiResources.h"

#include <algorithm>
#include <string>

namespace {

std::u16string_view uiText(int n) {
    const char16_t* text = gUiResources ? gUiResources->strings.get(n) : nullptr;
    return text ? std::u16string_view(text) : std::u16string_view();
}

// The catalogue's name of a block type (Latin-1), widened.
std::u16string typeName(std::uint16_t type) {
    // The first row with the id counts; a type without a row gets an empty name and still becomes
    // an entry.
    for (const BlockTypeRow& row : blockTypeTable())
        if (row.id == type) {
            std::u16string name;
            // The cast to unsigned char keeps Latin-1 letters above 0x7F in range: where char is
            // signed, 0xE9 would otherwise widen to 0xFFE9.
            for (const char* c = row.paletteName; *c; ++c)
                name.push_back(char16_t(static_cast<unsigned char>(*c)));
            return name;
        }
    return {};
}

void appendBlockEntries(LibraryCategory& category, const std::uint16_t* types, std::size_t count,
                        std::uint16_t material) {
    for (std::size_t i = 0; i < count; ++i)
        category.append(makeBlockEntry(typeName(types[i]), types[i], material));
}

void appendMaterial(MaterialCategory& category, const BlockCatalogue& catalogue, std::int32_t id) {
    // A hole in the catalogue adds no entry, so an entry's index need not equal its id; search by
    // materialId instead.
    if (const BlockMaterial* material = catalogue.blockMaterialById(id))
        category.append(std::make_unique<MaterialEntry>(material->name(), material, id));
}

} // namespace

MaterialEntry::MaterialEntry(std::u16string_view entryName, const BlockMaterial* entryMaterial,
                             std::int32_t id)
    : name(entryName.substr(0, std::min(entryName.size(), std::size_t(kMaxNameLength)))),
      material(entryMaterial), materialId(id) {}

std::unique_ptr<LibraryPiece> makeBlockEntry(std::u16string_view name, std::uint16_t type,
                                             std::uint16_t material) {
    auto element = std::make_unique<LevelElement>();
    element->type = type;
    element->material = material;
    element->nx = element->ny = element->nz = 1;
    element->extent = {1.0f, 1.0f, 1.0f};
    element->brickSize = {1.0f, 1.0f, 1.0f};
    element->setHeading(0.0f);
    return std::make_unique<LibraryPiece>(name, std::move(element));
}

std::unique_ptr<BlockPalette> buildBlockPalette() {
    auto palette = std::make_unique<BlockPalette>();
    const std::u16string_view blank = uiText(uiid::text::kPaletteBlank);
    LibraryCategory& shapes = palette->append(uiText(uiid::text::kShapesCategory));
    // Type 0 is what the shape panel's isBlank tests, whatever the entry's name, and its
    // syncToBlock expects this entry at index 0.
    shapes.append(makeBlockEntry(blank, 0, 0));
    appendBlockEntries(shapes, kPaletteShapeTypes, std::size(kPaletteShapeTypes), 1);
    LibraryCategory& objects = palette->append(uiText(uiid::text::kObjectsCategory));
    objects.append(makeBlockEntry(blank, 0, 0));
    appendBlockEntries(objects, kPaletteObjectTypes, std::size(kPaletteObjectTypes), 0);
    LibraryCategory& library = palette->append(uiText(uiid::text::kLibraryCategory));
    library.append(makeBlockEntry(blank, 0, 0));
    scanLibrary(library);
    return palette;
}

std::unique_ptr<MaterialPalette> buildMaterialPalette(const BlockCatalogue* catalogue) {
    auto palette = std::make_unique<MaterialPalette>();
    const std::u16string_view blank = uiText(uiid::text::kPaletteBlank);
    const int names[3] = {uiid::text::kPaletteBlank, uiid::text::kSpecialMaterials,
                          uiid::text::kUserTexturesCategory};
    MaterialCategory* categories[3] = {};
    for (int c = 0; c < 3; ++c) {
        // The pointer outlives the later appends: the list holds its categories by unique_ptr, so
        // a growing vector does not move them.
        categories[c] = &palette->append(uiText(names[c]));
        categories[c]->append(std::make_unique<MaterialEntry>(blank, nullptr, 0));
    }
    if (!catalogue)
        return palette;
    for (std::int32_t id = 1; id <= kBlockTextureCount; ++id)
        appendMaterial(*categories[kPaletteStandardMaterials], *catalogue, id);
    for (std::int32_t id = kBlockTextureCount + 1; id <= kBuiltInMaterialCount; ++id)
        appendMaterial(*categories[kPaletteSpecialMaterials], *catalogue, id);
    // This loop stops at the first id the catalogue lacks, whereas the two above step over a gap.
    // A catalogue with 61, 62 and 64 gives entries for 61 and 62 only.
    for (std::int32_t id = kFirstUserMaterialId; catalogue->blockMaterialById(id); ++id)
        appendMaterial(*categories[kPaletteUserMaterials], *catalogue, id);
    return palette;
}
