/*
 * Reads the block data, copies its hull sources and materials into a HullCatalogue and makes both
 * catalogues the current ones. Nothing is installed when the data fails to load.
 */
#include "tools/benchfixture/BusyCatalogue.h"

#include <cstdlib>

BusyCatalogue::~BusyCatalogue() {
    // Clears the play catalogue only while it is still this object's, so one installed later by
    // someone else stays in place.
    if (m_hulls && playCatalogue() == m_hulls.get())
        setPlayCatalogue(nullptr);
}

bool BusyCatalogue::load(const std::string& dataDir, std::string& error) {
    if (!m_data.load(dataDir, "benchfixture", error))
        return false;
    const BlockCatalogue& blocks = m_data.catalogue();
    m_hulls = std::make_unique<HullCatalogue>();
    for (const BlockHullSource& source : blocks.hullSources())
        m_hulls->addBlockType(source.id, source.sizeClass, source.shapeCode, source.meshTriangles,
                              source.hullTriangles, source.radialNormals);
    for (int i = 0; i < blocks.materialCount(); ++i) {
        const BlockMaterial& m = blocks.materialAt(i);
        PlayBlockMaterial material;
        material.id = std::uint16_t(m.id);
        material.breakable = m.breakable;
        material.materialKind = m.materialKind;
        for (int k = 0; k < 8; ++k)
            material.sampleTexels[k] = m.sampleTexels[k];
        m_hulls->addMaterial(material);
    }
    m_data.catalogue().install();
    setPlayCatalogue(m_hulls.get());
    return true;
}

std::string benchDataDir() {
    const char* const named = std::getenv("TW_DATA_DIR");
    // A variable that is set but empty counts as unset, so the default folder is used.
    return named && *named ? named : TW_DEFAULT_DATA_DIR;
}
