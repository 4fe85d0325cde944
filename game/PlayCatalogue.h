#pragma once

#include "core/Math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class BlockBody;

// What play needs of a block type: its id, footprint class, radial-normal flag and unit
// collision hull. The block catalogue owns these records (the hull with them) and hands out
// pointers that stay valid until it is freed.
struct PlayBlockType {
    std::uint16_t id = 0;
    int sizeClass = 1;          // 0 round, 1 square, 2 triangular (the half where z >= x)
    bool radialNormals = false; // hits get a horizontal normal away from the vertical axis
    const BlockBody* hull = nullptr;
};

// What play needs of a block material: its id, whether bricks of it break, its break-sound
// kind (0 plain, 1 glass, 2 wood) and eight colours sampled from its texture for debris.
struct PlayBlockMaterial {
    std::uint16_t id = 0;
    bool breakable = true;
    int materialKind = 0;
    ColorRGBA sampleTexels[8] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

// The block catalogue as play sees it. Lookups return null for an unknown id.
class PlayCatalogue {
public:
    virtual ~PlayCatalogue() = default;
    virtual const PlayBlockType* blockTypeById(std::uint16_t id) const = 0;
    virtual const PlayBlockMaterial* blockMaterialById(std::uint16_t id) const = 0;
};

// The catalogue that the play-field builder consults; null (the start) means none, so no brick
// can be built. The catalogue stays the caller's and must outlive its installation.
void setPlayCatalogue(const PlayCatalogue* catalogue);
const PlayCatalogue* playCatalogue();

// A catalogue that holds its records itself, filled by whoever builds the catalogue: the hull
// of a new type is chosen as block types choose theirs (see addBlockType).
class HullCatalogue : public PlayCatalogue {
public:
    HullCatalogue();
    ~HullCatalogue() override;

    // A new block type (the first of an id wins lookups). The hull: with hull triangles,
    // buildMeshHull of them; otherwise by shape code: 1 the prism for size class 2, else the
    // box; 2..7 the fixed shapes 2..7; any other code buildMeshHull of meshTriangles. A mesh
    // hull that cannot be built (no triangles, or more than the mesh-hull limit) falls back to
    // the box, so the type still collides. Triangles are given as three vertices each.
    const PlayBlockType& addBlockType(std::uint16_t id, int sizeClass, int shapeCode,
                                      std::span<const Vec3> meshTriangles,
                                      std::span<const Vec3> hullTriangles, bool radialNormals);
    // A new material (appended; the first of an id wins lookups).
    PlayBlockMaterial& addMaterial(const PlayBlockMaterial& material);
    // Deletes every type with its hull and every material.
    void clear();

    const PlayBlockType* blockTypeById(std::uint16_t id) const override;
    const PlayBlockMaterial* blockMaterialById(std::uint16_t id) const override;
    int blockTypeCount() const { return int(m_types.size()); }
    const PlayBlockType& blockTypeAt(int i) const { return m_types[std::size_t(i)]->type; }
    // True when the type's hull came from the box fallback of a failed mesh hull.
    bool usedFallbackHull(int i) const { return m_types[std::size_t(i)]->fallback; }

private:
    struct TypeEntry {
        PlayBlockType type;
        std::unique_ptr<BlockBody> hull;
        bool fallback = false;
    };
    std::vector<std::unique_ptr<TypeEntry>> m_types;
    std::vector<std::unique_ptr<PlayBlockMaterial>> m_materials;
};
