#pragma once

#include <cstdint>

#include "shell/LevelPreviewTextures.h"
#include "ui/UiElement.h"

class Texture;
class UiImage;

// World select: the ten levels of one world bank in two rows of five previews (120 x 96 pixels),
// under the world's title picture, greyed where the current profile has not opened them, each
// with its completion mark and number. Stepping to another world fades the levels out while the
// title pictures cross-fade (0.5 s), then fades the new world's levels in (0.5 s). The start
// button (UI element 1069) is enabled exactly while the world shown is the one of the selected
// level. Main thread only.
//
// UI elements used: 1041 and 1048 (the title pictures of the world coming in and of the world
// going out), 1042 and 1045 (the previous and next arrows, shown while there is a world that
// way), 1069 (the start button). The front end reads selectedWorld and selectedLevel when the
// start button is used.
class WorldSelectPanel : public UiElement {
public:
    static constexpr int kLevelSlots = 10;
    static constexpr int kColumns = 5;
    static constexpr float kCellWidth = 120.0f;
    static constexpr float kCellHeight = 96.0f;
    static constexpr ColorRGBA kLockedColour = 0x404040; // red, green, blue of a locked level
    static constexpr ColorRGBA kNumberShadow = 0x202020;

    // Covers host (0, 0, host w, host h) and is appended to it (the host owns it from then on);
    // world 0 shown, no selection, fully faded in; the title pictures lose their textures.
    explicit WorldSelectPanel(UiElement& host);

    std::int32_t typeId() const override { return kUiTypeWorldSelectPanel; }
    UiElement* clone() const override { return nullptr; }
    // Arrows and start button by the world and the selection, the base update, the fade (0.002
    // per ms), the pulse; then, while the levels are shown (fading in), the mouse: over an open
    // level the tooltip is its name and the UI takes the mouse; a left press there is consumed,
    // clicks (unless it is the selection already) and selects the level. A locked level has no
    // tooltip and cannot be chosen.
    void update(int elapsedMs) override;
    // The base render; the title pictures at their cross-fade; the panel's alpha = the fade;
    // then the shown world's previews (grey when locked, the selection pulsing additively), the
    // completion marks and the level numbers in font 3 with a shadow.
    void render(Renderer* renderer) override;

    // Shows world and selects its level (-1: none) at once, without a fade.
    void setWorld(int world, int level);
    // To the next or previous world, fading; nothing at the last or the first.
    void next();
    void previous();

    // Top-left corner of a level's cell relative to the panel: column pitch (w - 600) / 4 + 120,
    // row pitch h - 96.
    float cellX(int slot) const;
    float cellY(int slot) const;
    // The title picture of world bank b (source rect 0, 0, 256, 128); null outside the banks.
    static Texture* worldPicture(int bank);

    std::int32_t current = 0;       // world shown or being faded in
    std::int32_t shown = 0;         // world whose levels are drawn (the previous while fading out)
    std::int32_t selectedLevel = -1;
    std::int32_t selectedWorld = -1;
    float fade = 1.0f;              // 0..1
    bool fadingIn = true;           // the levels fade in or are fully shown
    float blink = 0.0f;             // 0..1, one unit per second

private:
    // Whether the current profile may play level slot of bank (false without a profile).
    static bool isOpen(int slot, int bank);
    // The preview textures of the shown world, made again whenever the shown world changes.
    void preparePreviews();

    UiImage* m_title = nullptr;       // UI element 1041, borrowed
    UiImage* m_titleFading = nullptr; // UI element 1048, borrowed
    UiElement* m_previousArrow = nullptr;
    UiElement* m_nextArrow = nullptr;
    UiElement* m_startButton = nullptr;
    LevelPreviewTextures m_previews{kLevelSlots};
    int m_previewBank = -1;
};
