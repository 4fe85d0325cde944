#pragma once

#include <cstdint>

#include "shell/LevelPreviewTextures.h"
#include "ui/UiElement.h"

class Level;
class LevelSet;
class UiImage;
class UiLabel;

// The level grid: the 15 slots of a level set as a 5 x 3 grid of previews, to pick a level to
// play or edit (the level-set menu). The grid (510 x 260 pixels) is centred in the panel; slot i
// is column i % 5, row i / 5, its picture 94 x 80 pixels at a pitch of 104 x 90, each inside a
// green outline. A slot under the mouse shows a white wash and the level's name as the tooltip;
// the selected slot pulses; a level that is only a placeholder (not loaded) pulses additively.
// The panel reads the mouse itself in its update and draws the pictures in its render. Main
// thread only.
class LevelGridPanel : public UiElement {
public:
    static constexpr int kSlotCount = 15;
    static constexpr int kColumns = 5;
    static constexpr float kGridWidth = 510.0f;
    static constexpr float kGridHeight = 260.0f;
    static constexpr float kPitchX = 104.0f;
    static constexpr float kPitchY = 90.0f;
    static constexpr float kCellWidth = 94.0f;
    static constexpr float kCellHeight = 80.0f;
    static constexpr ColorRGBA kOutlineColour = 0xFF00FF00;
    static constexpr ColorRGBA kCellColour = 0x8040FF40;

    // Covers host (0, 0, host w, host h) and is appended to it (the host owns it from then on).
    // Per slot an outline (96 x 82, one pixel outside the picture) and a hidden picture without
    // a texture; nothing selected, nothing hovered, not selectable, no set.
    explicit LevelGridPanel(UiElement& host);

    std::int32_t typeId() const override { return kUiTypeLevelGridPanel; }
    UiElement* clone() const override { return nullptr; }
    // The base update; then the pulse (one cycle a second) and, unless the message box's or the
    // file dialog's modal backdrop (trees 98, 44) is attached, the mouse: over a slot that holds
    // a level the tooltip is the level's name and the UI takes the mouse when the grid is
    // selectable or the level is loaded; over an empty slot the tooltip is UI text 221 and the UI
    // takes the mouse when selectable. A left press there is consumed, clicks (unless the slot
    // is selected already) and selects the slot (selectSlot).
    void update(int elapsedMs) override;
    // The outlines (the base render), then every slot's picture: white for a loaded level, an
    // additive pulse for a placeholder; a white wash over the hovered slot (half the UI alpha,
    // three quarters over a selected empty slot) and an additive pulse over a selected level.
    void render(Renderer* renderer) override;

    // The labels the grid fills (borrowed, may be null): the set's name and the selected slot's
    // level name.
    void setLabels(UiLabel* setTitle, UiLabel* levelName);
    // Shows set (borrowed, may be null), with showName its name in the title label; the level
    // name label is emptied, the hover forgotten and the pictures refreshed.
    void setLevelSet(LevelSet* set, bool showName);
    // Each slot with a level shows its preview (the whole picture), an empty slot nothing.
    void refreshThumbnails();
    // Clicks select slots or not; the selection is dropped either way.
    void setSelectable(bool on);
    // Selectable only: selects slot and shows its level's name, or UI text 221 for an empty slot.
    // A slot outside 0..14 drops the selection.
    void selectSlot(int slot);
    // The selected slot, -1 when none or not selectable.
    int selectedSlot() const;
    // The level in the selected slot, null when none or not selectable.
    Level* selectedLevel() const;

    // Top-left corner of slot's picture relative to the panel.
    float slotX(int slot) const;
    float slotY(int slot) const;
    // Slot's picture (owned by the panel as a child).
    UiImage* cell(int slot) const { return m_cells[slot]; }

    std::int32_t selected = -1;
    bool selectable = false;
    LevelSet* levelSet = nullptr;        // borrowed
    UiLabel* setTitleLabel = nullptr;    // borrowed: UI element 773
    UiLabel* levelNameLabel = nullptr;   // borrowed: UI element 774
    std::int32_t hover = -1;
    float blink = 0.0f; // 0..1, one unit per second

private:
    // Draws slot's picture once in colour with the texture's blend mode set to blend, then puts
    // the picture back (hidden, white, alpha blending).
    void drawCell(Renderer* renderer, int slot, ColorRGBA colour, std::int32_t blend);
    Level* levelAt(int slot) const;

    UiImage* m_cells[kSlotCount] = {};
    LevelPreviewTextures m_previews{kSlotCount};
};
