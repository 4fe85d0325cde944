#pragma once

#include <cstdint>
#include <string_view>

// What the level model and its files need of the block catalogue: block types by id, block
// materials by id in memory and by name hash and texture fingerprint in files.
//
// The full catalogue (meshes, hulls, render materials, user textures) is built by the asset
// loader and installs itself here. Until it does (tools, tests, the level compiler), the built-in
// table answers: the fixed block types with their footprint classes, and the built-in materials
// 1..60 by name. The built-in table knows no texture fingerprints, so it writes fingerprint 0 and
// resolves by name hash alone.

// The block type of a Rail Target, which locks a hut.
constexpr std::uint16_t kRailTargetType = 0x9001;
// Footprint classes of block types.
constexpr int kSizeClassRound = 0;
constexpr int kSizeClassSquare = 1;
constexpr int kSizeClassTriangle = 2; // the half of the square where z >= x

class BlockCatalogueIds {
public:
    virtual ~BlockCatalogueIds() = default;

    // True when a block type of this id exists.
    virtual bool hasBlockType(std::uint16_t typeId) const = 0;
    // The footprint class of a block type; square for an unknown id.
    virtual int blockTypeSizeClass(std::uint16_t typeId) const = 0;
    // The material that a file's (name hash, fingerprint) pair names: 0 when both are 0; the
    // first material with that hash; else the first with that fingerprint; else material 49 when
    // the fingerprint is 0xA0D4 and otherwise material 1; 0 when that fallback does not exist.
    virtual std::uint16_t resolveMaterial(std::uint32_t nameHash,
                                          std::uint16_t fingerprint) const = 0;
    // A plain material id of an old-format level: kept when it is 0 to the last built-in id
    // (55), otherwise 1.
    virtual std::uint16_t clampMaterial(std::int32_t id) const = 0;
    // The name hash and fingerprint that a file stores for a material id; false (and both 0)
    // when the id is not in the catalogue.
    virtual bool materialKeys(std::uint16_t id, std::uint32_t& nameHash,
                              std::uint16_t& fingerprint) const = 0;
    // The material's name as 8-bit text for listings; empty when unknown.
    virtual std::string_view materialName(std::uint16_t id) const = 0;
};

// The catalogue that level reading and writing consult. Null restores the built-in table. The
// catalogue stays the caller's and must outlive its installation.
void setBlockCatalogueIds(const BlockCatalogueIds* catalogue);
const BlockCatalogueIds& blockCatalogueIds();

// The name hash of a material name of n 16-bit units c0..c(n-1): the sum modulo 2^32 of
// (ci * 31) XOR (n - 1 - i). The empty name hashes to 0.
std::uint32_t blockMaterialNameHash(std::u16string_view name);

// The last built-in material id that old-format levels may name.
constexpr std::int32_t kLastBuiltInMaterialId = 55;
