#pragma once

#include "core/Math.h"
#include "editor/EditorParts.h"
#include "editor/Palettes.h"
#include "ui/UiElement.h"

#include <cstdint>
#include <memory>

class EditorScreen;
class LevelElement;
class ShapePalettePanel;
class TexturePalettePanel;
class UiLabel;

// The block panel of the editor: what a new block, or the selection, is made of. Its parts are
// the elements of UI tree 7 (the panel the editor shows with UI animation 20 and hides with 21):
// the shape palette on element 225, the texture palette with the colour swatches and bars on
// element 186, the category labels and menus, the names of the chosen shape (label 174) and
// texture (label 175), the title (label 234) and the turning preview inside element 173. The
// panel owns both palettes and the block it edits. It is the editor's EditorBlockPanel: the
// editor screen hands it the block to edit and passes it its commands. Main thread only.
class BlockEditorPanel : public UiElement, public EditorBlockPanel {
public:
    // Covers host (rect 0, 0, host w, host h) and is appended to it. Builds the block palette
    // (scanning the block library) and the material palette (of gBlockCatalogue), makes the two
    // palette panels on their hosts in gUiResources (each missing host leaves its palette
    // panel out), shows category 0 in each, chooses the first shape ("Cube") and the blank
    // texture, and lets both panels follow the (absent) edited block.
    explicit BlockEditorPanel(UiElement& host);
    // Stops being gBlockEditorPanel and the editor's block panel when it is either.
    ~BlockEditorPanel() override;

    std::int32_t typeId() const override { return kUiTypeBlockEditorPanel; }
    // The base update; the preview turns 45 degrees a second; the delete-piece button (element
    // 231) shows only while the library is shown with a saved piece (not its blank entry) chosen.
    void update(int elapsedMs) override;
    // The children, then the edited block, or the chosen shape, turning in 3D inside element 173
    // (when it is on screen) in the texture panel's colour and with the chosen texture.
    void render(Renderer* renderer) override;

    // EditorBlockPanel. The commands: 25 both palettes follow the edited block; 26 OK; 27 Cancel
    // (without a selection the cursor block is put back under the mouse); 29 and 31 follow the
    // block too while the page is 1 or 2, or not 0; 0x7000 + n and 0x7100 + n show shape or
    // texture category n (other n are ignored).
    //
    // OK: the preview block (makePreviewBlock) becomes the cursor block (a single brick when it
    // is one element of 1 x 1 x 1 bricks). Without a selection the chosen texture (id not 0) and
    // the chosen colour (not "no colour") go on the whole cursor block and the cursor block is
    // put back under the mouse. With a selection they go to the selection group or the selected
    // item instead: the chosen shape's block type when a shape was chosen, the texture when one
    // was chosen and its id is not 0, the colour when one is chosen; elements that are not Rail
    // Targets let go of their huts; then one commit, and the selection's preview is remade.
    // Both close the panel (UI animation 21).
    void onPanelCommand(EditorScreen& screen, int commandId) override;
    // Drops the old block and its copy, forgets the colour, shape and texture choices, and
    // keeps the block (null for a new block) with a copy of it as it was handed in. The title
    // shows UI text 226 for a new block and 227 otherwise. While the page is 0 both palettes
    // follow the block (or, for a new block, only their titles change). An edited block then
    // starts with the blank shape and the blank texture, so that OK changes only what is chosen.
    void setEditedBlock(std::unique_ptr<LevelElement> block) override;
    LibraryCategory& libraryCategory() override;
    bool showsLibrary() const override;
    // The index of the chosen entry in the category shown; -1 when the chosen entry lies in
    // another category.
    int chosenShapeIndex() const override;
    void chooseFirstShape() override;

    // Chooses an entry of the block palette; false (nothing changes) for a group entry while a
    // block is being edited. With a block being edited, an entry with a block type puts that
    // type on the whole block, the blank entry gives it back the types it had when its editing
    // began. The chosen shape is the entry's element, except that a blank entry chooses "Cube"
    // (entry 1 of category 0). The Rail Target note (element 205) shows for the 0x9xxx objects;
    // a shape counts as chosen for the block when the entry has a block type; label 174 shows the
    // entry's name.
    bool selectShape(const LibraryPiece& entry);
    // Chooses an entry of the material palette; label 175 shows its name.
    void selectTexture(const MaterialEntry& entry);
    // A copy (clonePiece) of the edited block, or of the chosen shape turned to heading 0, with
    // the chosen texture on every element when one is chosen and its id is not 0; null when
    // there is neither.
    std::unique_ptr<LevelElement> makePreviewBlock() const;
    // Category n of either palette in its panel; ignored outside the palette.
    void selectShapeCategory(int n);
    void selectTextureCategory(int n);
    // Both palettes follow the edited block: the shapes, then the textures.
    void syncPalettes();
    // Popup lists (shell/PopupList.h) naming each category of a palette in font 1 at scale 0.75
    // with 8 px between rows; row j sends 0x7000 + j (shapes) or 0x7100 + j (textures). The
    // caller owns the list.
    UiElement* buildShapeCategoryMenu() const;
    UiElement* buildTextureCategoryMenu() const;

    // The texture panel's colour (TexturePalettePanel::chosenColor), no colour without it.
    ColorRGBA chosenColor() const;

    BlockPalette& blockPalette() { return *m_blockPalette; }
    const BlockPalette& blockPalette() const { return *m_blockPalette; }
    MaterialPalette& materialPalette() { return *m_materialPalette; }
    const MaterialPalette& materialPalette() const { return *m_materialPalette; }
    ShapePalettePanel* shapePanel() const { return m_shapePanel; }
    TexturePalettePanel* texturePanel() const { return m_texturePanel; }
    const LevelElement* editedBlock() const { return m_editedBlock.get(); }
    const LevelElement* shapeElement() const { return m_shapeElement; }
    const MaterialEntry* textureEntry() const { return m_textureEntry; }
    bool shapeChosen() const { return m_shapeChosen; }
    bool textureChosen() const { return m_textureChosen; }
    int page() const { return m_page; }
    float angle() const { return m_angle; }

private:
    void acceptChoices(EditorScreen& screen);
    void showText(UiLabel* label, const char16_t* text, bool copy);

    int m_page = 0; // no part of the editor changes it from 0
    float m_angle = 0.0f;
    const LevelElement* m_shapeElement = nullptr; // of an entry of the block palette
    const MaterialEntry* m_textureEntry = nullptr;
    bool m_shapeChosen = false;
    bool m_textureChosen = false;
    std::unique_ptr<LevelElement> m_editedBlock;    // null for a new block
    std::unique_ptr<LevelElement> m_editedOriginal; // the edited block as it was handed in
    std::unique_ptr<BlockPalette> m_blockPalette;
    std::unique_ptr<MaterialPalette> m_materialPalette;
    ShapePalettePanel* m_shapePanel = nullptr; // owned by their hosts
    TexturePalettePanel* m_texturePanel = nullptr;
    // Elements of tree 7 (null when missing).
    UiElement* m_previewArea = nullptr;
    UiElement* m_deletePieceButton = nullptr;
    UiElement* m_railTargetNote = nullptr;
    UiLabel* m_title = nullptr;
    UiLabel* m_shapeName = nullptr;
    UiLabel* m_textureName = nullptr;
};

// The block panel of the game, made by buildBlockEditorPanel; null before and after its UI goes.
extern BlockEditorPanel* gBlockEditorPanel;

// Makes the block panel on the loaded UI definition, once (a second call finds it and does
// nothing): the BlockEditorPanel on element 199 becomes gBlockEditorPanel and, unless another
// block panel is installed already, the editor's block panel (setEditorBlockPanel); tooltip
// buttons over elements 228 and 203 show the shape and the texture category menus below them.
// Needs gUiResources; without element 199 nothing is made.
void buildBlockEditorPanel();
