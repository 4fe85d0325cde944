/*
 * Builds the block type and material records that play reads, finds them again by id, and keeps
 * one global pointer to the installed catalogue. Each type sits in its own heap entry next to the
 * hull it points to, so references handed out survive later additions and end only with clear() or
 * the catalogue itself. Lookups scan from the oldest record, which is why the first of an id wins.
 */
#include "game/PlayCatalogue.h"

#include "game/BlockBody.h"
#include "game/BlockHulls.h"

namespace {

const PlayCatalogue* gInstalledCatalogue = nullptr;

} // namespace

void setPlayCatalogue(const PlayCatalogue* catalogue) {
    gInstalledCatalogue = catalogue;
}

const PlayCatalogue* playCatalogue() {
    return gInstalledCatalogue;
}

// Constructor and destructor are defined here because the header only forward-declares BlockBody,
// and deleting a hull through its unique_ptr needs the complete type.
HullCatalogue::HullCatalogue() = default;
HullCatalogue::~HullCatalogue() = default;

const PlayBlockType& HullCatalogue::addBlockType(std::uint16_t id, int sizeClass, int shapeCode,
                                                 std::span<const Vec3> meshTriangles,
                                                 std::span<const Vec3> hullTriangles,
                                                 bool radialNormals) {
    auto entry = std::make_unique<TypeEntry>();
    if (!hullTriangles.empty()) {
        entry->hull = buildMeshHull(hullTriangles);
    } else {
        switch (shapeCode) {
        case 1:
            entry->hull = sizeClass == 2 ? buildPrismHull() : buildBoxHull();
            break;
        case 2:
            entry->hull = buildHullShape2();
            break;
        case 3:
            entry->hull = buildHullShape3();
            break;
        case 4:
            entry->hull = buildHullShape4();
            break;
        case 5:
            entry->hull = buildHullShape5();
            break;
        case 6:
            entry->hull = buildHullShape6();
            break;
        case 7:
            entry->hull = buildHullShape7();
            break;
        default:
            entry->hull = buildMeshHull(meshTriangles);
            break;
        }
    }
    // Catches a null from whichever builder ran, so the pointer stored below comes from the box at
    // worst.
    if (!entry->hull) {
        entry->hull = buildBoxHull();
        entry->fallback = true;
    }
    entry->type.id = id;
    entry->type.sizeClass = sizeClass;
    entry->type.radialNormals = radialNormals;
    // Points into the same entry. Moving the unique_ptr into the vector leaves the entry's address
    // unchanged, so the pointer stays good.
    entry->type.hull = entry->hull.get();
    m_types.push_back(std::move(entry));
    return m_types.back()->type;
}

PlayBlockMaterial& HullCatalogue::addMaterial(const PlayBlockMaterial& material) {
    m_materials.push_back(std::make_unique<PlayBlockMaterial>(material));
    return *m_materials.back();
}

void HullCatalogue::clear() {
    // Pointers from earlier lookups dangle from here on, so nothing in play may still hold one.
    m_types.clear();
    m_materials.clear();
}

const PlayBlockType* HullCatalogue::blockTypeById(std::uint16_t id) const {
    for (const auto& entry : m_types)
        if (entry->type.id == id)
            return &entry->type;
    return nullptr;
}

const PlayBlockMaterial* HullCatalogue::blockMaterialById(std::uint16_t id) const {
    for (const auto& material : m_materials)
        if (material->id == id)
            return material.get();
    return nullptr;
}
