#pragma once

#include <string>
#include <vector>

#include "level/draw/BlockCatalogue.h"
#include "scene/Model.h"
#include "scene/RefCounted.h"
#include "scene/RenderMaterial.h"

// The game's block catalogue built from a data folder the way the asset loader builds it: the
// shape meshes exported from DIR/models/themes.gd, the 54 textures under DIR/block_textures and
// the shared images DIR/images/env1.png and DIR/images/scrolly_water.png. For the tools that draw
// levels and block shapes with the real, textured blocks. Needs a current renderer (the textures
// are made for it).
class DataBlockCatalogue {
public:
    DataBlockCatalogue() = default;
    DataBlockCatalogue(const DataBlockCatalogue&) = delete;
    DataBlockCatalogue& operator=(const DataBlockCatalogue&) = delete;
    // Uninstalls and frees the catalogue.
    ~DataBlockCatalogue();

    // Builds the catalogue from dataDir. False with error set when the model file is missing or
    // does not read, or a shape mesh is missing; a missing or broken texture is reported on
    // stderr after tool's name and gives a material without texture.
    bool load(const std::string& dataDir, const char* tool, std::string& error);
    BlockCatalogue& catalogue() { return m_catalogue; }

private:
    Model m_model;
    std::vector<Ref<ModelTexture>> m_textures;
    Ref<ModelTexture> m_env1;
    Ref<ModelTexture> m_water;
    BlockCatalogue m_catalogue;
};
