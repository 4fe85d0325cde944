/*
 * Answers questions about block types and materials from fixed tables until another catalogue is
 * installed. Files name a material by the hash of its name, so the built-in catalogue hashes its
 * names once, when constructed, and resolveMaterial() searches those hashes. blockCatalogueIds()
 * picks the catalogue on each call, so a reference obtained earlier does not follow a later
 * installation.
 */
#include "level/BlockIds.h"

#include <array>
#include <iterator>
#include <string>

#include "level/BlockTextureNames.h"

namespace {

struct TypeEntry {
    std::uint16_t id;
    std::uint8_t sizeClass;
};

// Every block type id with its footprint class.
constexpr TypeEntry kBlockTypes[] = {
    {1, 1},      {2, 1},      {3, 1},      {4, 2},      {5, 0},      {6, 0},      {7, 0},
    {8, 0},      {9, 1},      {10, 0},     {11, 0},     {12, 1},     {13, 1},     {14, 2},
    {15, 1},     {16, 1},     {17, 2},     {18, 1},     {19, 1},     {32, 1},     {33, 2},
    {34, 1},     {48, 1},     {49, 1},     {50, 2},     {51, 2},     {52, 2},     {53, 2},
    {64, 2},     {65, 2},     {80, 1},     {81, 1},     {82, 1},     {83, 1},     {96, 1},
    {97, 1},     {112, 2},    {113, 2},    {0x1070, 2}, {0x1071, 2}, {0x1072, 2}, {0x1073, 2},
    {0x1074, 1}, {0x1075, 1}, {0x9001, 0}, {0xA000, 0}, {0x8001, 0}, {0x8002, 0}, {0x8003, 0},
    {0x8004, 0}, {0x8005, 0}, {0x8006, 0}, {0x8007, 0}, {0x8008, 0}, {0x8009, 0}, {0x800A, 0},
};

// The built-in materials, id = index + 1: first the textured ones (named after their textures),
// then these.
constexpr std::string_view kUntexturedMaterialNames[] = {
    "Shiny Metal", "Unlit", "Sliding #1a", "Sliding #1b", "Sliding #1c", "Sliding #1d",
};
constexpr int kMaterialCount = kBlockTextureCount + int(std::size(kUntexturedMaterialNames));

// Takes an index from 0 to 59, not an id: index 54 is the first untextured name, "Shiny Metal",
// which has id 55.
std::string_view builtInMaterialName(int index) {
    return index < kBlockTextureCount ? std::string_view(blockTextureNames()[std::size_t(index)])
                                      : kUntexturedMaterialNames[index - kBlockTextureCount];
}

std::uint32_t hashOfNarrow(std::string_view name) {
    std::u16string wide;
    // Without the cast, a byte above 127 would be sign-extended where char is signed: 0xE9 would
    // become 0xFFE9 and change the hash.
    for (const char c : name)
        wide.push_back(char16_t(static_cast<unsigned char>(c)));
    return blockMaterialNameHash(wide);
}

class BuiltInBlockIds final : public BlockCatalogueIds {
public:
    BuiltInBlockIds() {
        for (int i = 0; i < kMaterialCount; ++i)
            m_hashes[std::size_t(i)] = hashOfNarrow(builtInMaterialName(i));
    }

    bool hasBlockType(std::uint16_t typeId) const override { return find(typeId) != nullptr; }

    int blockTypeSizeClass(std::uint16_t typeId) const override {
        const TypeEntry* entry = find(typeId);
        return entry ? entry->sizeClass : kSizeClassSquare;
    }

    std::uint16_t resolveMaterial(std::uint32_t nameHash,
                                  std::uint16_t fingerprint) const override {
        // This must come first, or the "no material" pair would fall through to material 1.
        if (nameHash == 0 && fingerprint == 0)
            return 0;
        for (int i = 0; i < kMaterialCount; ++i)
            if (m_hashes[std::size_t(i)] == nameHash)
                return std::uint16_t(i + 1);
        // No fingerprints are known without the textures, so the fallback decides.
        return fingerprint == 0xA0D4 ? 49 : 1;
    }

    std::uint16_t clampMaterial(std::int32_t id) const override {
        // The limit is 55, not the 60 materials of the table, so id 56 becomes 1 although
        // materialName() knows it.
        return (id < 0 || id > kLastBuiltInMaterialId) ? 1 : std::uint16_t(id);
    }

    bool materialKeys(std::uint16_t id, std::uint32_t& nameHash,
                      std::uint16_t& fingerprint) const override {
        fingerprint = 0;
        if (id < 1 || id > kMaterialCount) {
            nameHash = 0;
            return false;
        }
        nameHash = m_hashes[std::size_t(id - 1)];
        return true;
    }

    std::string_view materialName(std::uint16_t id) const override {
        // The views point at string literals, so they stay valid for the whole run.
        return (id < 1 || id > kMaterialCount) ? std::string_view() : builtInMaterialName(id - 1);
    }

private:
    // A linear search, because the table is not sorted: 0xA000 stands before 0x8001.
    static const TypeEntry* find(std::uint16_t typeId) {
        for (const TypeEntry& entry : kBlockTypes)
            if (entry.id == typeId)
                return &entry;
        return nullptr;
    }

    std::array<std::uint32_t, kMaterialCount> m_hashes{};
};

const BlockCatalogueIds* installedCatalogue = nullptr;

} // namespace

std::uint32_t blockMaterialNameHash(std::u16string_view name) {
    const std::uint32_t n = std::uint32_t(name.size());
    std::uint32_t hash = 0;
    // The XOR with the distance from the end makes the order of letters count: "ab" gives 3006 +
    // 3038 = 6044, "ba" gives 3039 + 3007 = 6046. Overflow wraps, as the type is unsigned.
    for (std::uint32_t i = 0; i < n; ++i)
        hash += (std::uint32_t(name[i]) * 31u) ^ (n - 1 - i);
    return hash;
}

void setBlockCatalogueIds(const BlockCatalogueIds* catalogue) { installedCatalogue = catalogue; }

const BlockCatalogueIds& blockCatalogueIds() {
    static const BuiltInBlockIds builtIn;
    return installedCatalogue ? *installedCatalogue : builtIn;
}
