#pragma once

#include <memory>
#include <vector>

class Level;
class Texture;

// Textures showing the preview pictures of a row of level slots, for the menu panels that draw
// them. A level keeps its preview as pixels; each texture here is made from a copy of them, so a
// texture never points into a level that may be deleted or changed. Textures are alpha-blended
// (blend mode 1), so they fade with the UI alpha. Main thread only; textures are made for the
// current renderer (none without one).
class LevelPreviewTextures {
public:
    explicit LevelPreviewTextures(int slotCount);
    ~LevelPreviewTextures();
    LevelPreviewTextures(const LevelPreviewTextures&) = delete;
    LevelPreviewTextures& operator=(const LevelPreviewTextures&) = delete;

    // Replaces the texture of slot by one made from level's preview and returns it (owned here);
    // null, leaving the slot empty, for a null level, a preview without pixels, no current
    // renderer or a slot outside the row.
    Texture* make(int slot, const Level* level);
    // The slot's texture, or null.
    Texture* at(int slot) const;
    // Deletes every texture.
    void clear();

private:
    std::vector<std::unique_ptr<Texture>> m_textures;
};
