#include "tools/probe_support/DataBlockCatalogue.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "level/BlockTextureNames.h"

bool readDataFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !bytes.empty();
}

namespace {

Ref<ModelTexture> loadTexture(const std::string& path, const char* tool) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "%s: %s is missing\n", tool, path.c_str());
        return {};
    }
    PixelImage image;
    const bool read = image.loadPngFile(file);
    std::fclose(file);
    Ref<ModelTexture> texture(new ModelTexture);
    if (!read || !texture->setImage(image)) {
        std::fprintf(stderr, "%s: %s does not load\n", tool, path.c_str());
        return {};
    }
    return texture;
}

} // namespace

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
        m_textures.push_back(loadTexture(dataDir + "/block_textures/" + name + ".png", tool));
        assets.blockTextures.push_back(m_textures.back().get());
    }
    m_env1 = loadTexture(dataDir + "/images/env1.png", tool);
    m_water = loadTexture(dataDir + "/images/scrolly_water.png", tool);
    assets.env1 = m_env1.get();
    assets.scrollyWater = m_water.get();
    return m_catalogue.build(assets, error);
}
