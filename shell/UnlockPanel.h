#pragma once

#include <cstdint>

#include "scene/Camera.h"
#include "ui/UiElement.h"

class Texture;
class TransformNode;

// The reward announcement after a level: a title and a text for what the level unlocked, and in
// the panel's rectangle the new car skin or the new helmet and uniform turning in 3D, or the
// picture of a newly opened world. The title and text are labels 1242 and 1244 of the UI
// definition; the panel covers element 1243. Its update shows the button row of tree 59, or of
// tree 60 once every world but the first is finished. Main thread only.
class UnlockPanel : public UiElement {
public:
    // What `shown` holds besides a flag word of world bits.
    static constexpr std::uint32_t kShowSkin = 0x80000000u;    // | a car skin index
    static constexpr std::uint32_t kShowUniform = 0x20000000u; // | a uniform picture index
    static constexpr std::uint32_t kShowModel = 0xFF000000u;   // any of these: a 3D model
    static constexpr std::uint32_t kShownIndex = 0x0FFFFFFFu;

    // Covers host (0, 0, host w, host h) and is appended to it (the host owns it from then on);
    // nothing shown, spin 0; two nodes with the identity transform holding copies of the
    // driver's helmet and body geometry (sharing their materials), each empty while the loader
    // has not made the driver. The panel becomes gUnlockPanel.
    explicit UnlockPanel(UiElement& host);
    // Releases the two nodes; gUnlockPanel is cleared when it is this panel.
    ~UnlockPanel() override;

    std::int32_t typeId() const override { return kUiTypeUnlockPanel; }
    UiElement* clone() const override { return nullptr; }

    // Announces what a level completion brought (Profile::completeLevel's flag word), by the
    // first of: a finished world's level 9 (bit 28), the Sideshow's levels up to its finale
    // (bit 27), a world opened (its bit), the world's car skin (bit 31), the Sideshow's skin (bit
    // 26), the world's helmet and uniform (bit 29). Sets the title, the text and `shown`.
    void show(std::uint32_t unlockFlags);
    // The base update; the spin turns once in about 3.3 s; the button row for the current
    // profile is shown.
    void update(int elapsedMs) override;
    // Only the announcement's picture (no children): the model in a 3D view of the panel's
    // rectangle, or the world's picture centred in it. Nothing while the panel lies off the
    // renderer's surface.
    void render(Renderer* renderer) override;

    // kShowSkin | skin, kShowUniform | uniform, or world bits (1 for the Sideshow's picture).
    std::uint32_t shown = 0;
    float spin = 0.0f;                   // 0..1, one turn
    TransformNode* helmetNode = nullptr; // retained
    TransformNode* uniformNode = nullptr;

private:
    void drawSkin(int skin);
    void drawHelmetAndUniform(int uniform);
};

// The unlock panel, while it exists; not owned.
extern UnlockPanel* gUnlockPanel;
// The camera of the menus' 3D previews (the unlock announcement, the help pages' models, the
// editor's palettes): each user sets its transform, viewport and projection before drawing.
extern Camera gPreviewCamera;

// The whole image of texture (texels 0, 0 to its width and height) stretched over x, y, w, h in
// white with the renderer's alpha. Nothing for a null texture.
void drawWholeImage(Renderer* renderer, Texture* texture, float x, float y, float w, float h);
