/*
 * Owns one texture per slot and hands out plain pointers, each valid until its slot is made again
 * or cleared, or the row is destroyed. A negative count gives an empty row.
 */
#include "shell/LevelPreviewTextures.h"

#include "core/PixelImage.h"
#include "level/Level.h"
#include "platform/Renderer.h"
#include "render/Texture.h"

LevelPreviewTextures::LevelPreviewTextures(int slotCount)
    : m_textures(std::size_t(slotCount > 0 ? slotCount : 0)) {}

// Defined here because deleting through unique_ptr needs the complete Texture type, which the
// header only declares.
LevelPreviewTextures::~LevelPreviewTextures() = default;

Texture* LevelPreviewTextures::make(int slot, const Level* level) {
    if (slot < 0 || std::size_t(slot) >= m_textures.size()) {
        return nullptr;
    }
    // Dropped before anything can fail, so a slot that gets no new picture does not keep the
    // previous level's.
    m_textures[std::size_t(slot)].reset();
    if (!level) {
        return nullptr;
    }
    // Decoded here, when a page shows it: a level keeps its picture compressed.
    PixelImage picture = level->previewImage();
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0) {
        return nullptr;
    }
    std::unique_ptr<Texture> texture(createTexture());
    if (!texture) {
        return nullptr;
    }
    texture->setImage(picture);
    texture->blendMode = kBlendAlpha;
    m_textures[std::size_t(slot)] = std::move(texture);
    return m_textures[std::size_t(slot)].get();
}

Texture* LevelPreviewTextures::at(int slot) const {
    if (slot < 0 || std::size_t(slot) >= m_textures.size()) {
        return nullptr;
    }
    return m_textures[std::size_t(slot)].get();
}

void LevelPreviewTextures::clear() {
    for (std::unique_ptr<Texture>& texture : m_textures) {
        texture.reset();
    }
}
