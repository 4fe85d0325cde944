#include "tools/probe_support/DataBlockCatalogue.h"

#include "core/Stream.h"
#include "level/BlockTextureNames.h"
#include "tools/probe_support/DataFiles.h"

DataBlockCatalogue::~DataBlockCatalogue() { m_catalogue.free(); }

bool DataBlockCatalogue::load(const std::string& dataDir, const char* tool, std::string& error) {
    std::vector<std::uint8_t> bytes;
    const std::string modelPath = dataDir + "/models/themes.gd";
    if (!readDataFile(modelPath, bytes)) {
        error = modelPath + " is missing";
        return false;
    }
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    if (!m_model.read(stream)) {
        error = modelPath + " does not read";
        return false;
    }
    BlockCatalogueAssets assets;
    assets.shapeMesh = [this](std::uint16_t id) { return m_model.findExport(id, false); };
    for (const char* name : blockTextureNames()) {
        m_textures.push_back(loadDataTexture(dataDir + "/block_textures/" + name + ".png", tool));
        assets.blockTextures.push_back(m_textures.back().get());
    }
    m_env1 = loadDataTexture(dataDir + "/images/env1.png", tool);
    m_water = loadDataTexture(dataDir + "/images/scrolly_water.png", tool);
    assets.env1 = m_env1.get();
    assets.scrollyWater = m_water.get();
    return m_catalogue.build(assets, error);
}
