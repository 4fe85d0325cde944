/*
 * Fills a BlockCatalogueAssets from a model file and PNG images, then has the catalogue built from
 * it. The assets carry plain pointers, while the members hold the references that keep the
 * textures alive.
 */
#include "tools/probe_support/DataBlockCatalogue.h"

#include "level/BlockTextureNames.h"
#include "tools/probe_support/DataFiles.h"

// The body runs before any member is destroyed, so the model and textures still exist during
// free().
DataBlockCatalogue::~DataBlockCatalogue() { m_catalogue.free(); }

bool DataBlockCatalogue::load(const std::string& dataDir, const char* tool, std::string& error) {
    if (!readDataModel(dataDir + "/models/themes.gd", m_model, error)) {
        return false;
    }
    BlockCatalogueAssets assets;
    assets.shapeMesh = [this](std::uint16_t id) { return m_model.findExport(id, false); };
    for (const char* name : blockTextureNames()) {
        // A texture that fails to load is still added, as null, so the later ones keep their
        // places in the name order.
        m_textures.push_back(loadDataTexture(dataDir + "/block_textures/" + name + ".png", tool));
        assets.blockTextures.push_back(m_textures.back().get());
    }
    m_env1 = loadDataTexture(dataDir + "/images/env1.png", tool);
    m_water = loadDataTexture(dataDir + "/images/scrolly_water.png", tool);
    assets.env1 = m_env1.get();
    assets.scrollyWater = m_water.get();
    return m_catalogue.build(assets, error);
}
