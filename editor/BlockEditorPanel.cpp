/*
 * Lets the user pick a shape, texture and colour for a new block or for the current selection.
 * buildBlockEditorPanel makes the panel once, and setEditedBlock starts each round of editing. A
 * picked shape goes straight onto the edited copy, while texture and colour are only remembered,
 * drawn by render and applied later. On OK, acceptChoices turns the result into the cursor block
 * and writes the choices to that block or, with a selection, to the level. m_shapeElement and
 * m_textureEntry point into the palettes the panel owns; the two chosen flags say whether a pick
 * was made in this round.
 */
#include "editor/BlockEditorPanel.h"

#include "assets/ui/UiIds.h"
#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/EditorUi.h"
#include "editor/PalettePreview.h"
#include "editor/PaletteTrees.h"
#include "editor/PaletteUi.h"
#include "editor/ShapePalettePanel.h"
#include "editor/TexturePalettePanel.h"
#include "level/BlockIds.h"
#include "level/LevelElement.h"
#include "shell/GameResources.h"
#include "shell/PopupList.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <algorithm>
#include <cmath>
#include <vector>

BlockEditorPanel* gBlockEditorPanel = nullptr;

namespace {

// Degrees per millisecond: a 16 ms frame turns the preview by 0.72 degrees, and a full turn takes
// 8 seconds.
constexpr float kTurnPerMs = 0.001f * 45.0f; // degrees
constexpr float kPreviewCutHeight = 10000.0f;
constexpr std::uint16_t kObjectKindMask = 0xF000;
constexpr std::uint16_t kHutObjectKind = 0x9000; // the objects that work with huts
constexpr float kMenuScale = 0.75f;
constexpr float kMenuSpacing = 8.0f;
// The number of command ids set aside for each menu, so offsets 0 to 32 count as categories.
// Offsets beyond the palette's real count are dropped later by the select functions.
constexpr int kCategoryMenuSize = 0x21;

template <class Entry>
UiElement* buildCategoryMenu(const PaletteCategoryList<Entry>& palette, int firstCommand) {
    std::vector<const char16_t*> names;
    for (int c = 0; c < palette.count(); ++c)
        names.push_back(palette.categoryAt(c)->name.c_str());
    // No count is passed to buildPopupList, so the null entry marks the end of the names.
    names.push_back(nullptr);
    return buildPopupList(names.data(), firstCommand, uiid::font::kHighlight, kMenuScale,
                          kMenuSpacing);
}

// A tooltip button over element id that shows the menu below it; the menu is deleted when the
// element is missing.
void attachMenu(int id, UiElement* menu) {
    UiElement* host = paletteElement(id);
    if (!host) {
        delete menu;
        return;
    }
    auto* button = new UiTooltipButton(0.0f, 0.0f, host->w, host->h);
    host->addChild(button);
    button->setPopup(menu, 0.0f, host->h);
}

// Looks at direct children only; an element deeper in the tree is not found.
bool hasChildOfType(const UiElement& element, std::int32_t type) {
    for (const UiElement* child = element.firstChild(); child; child = child->nextSibling())
        if (child->typeId() == type)
            return true;
    return false;
}

} // namespace

BlockEditorPanel::BlockEditorPanel(UiElement& host)
    : UiElement(0.0f, 0.0f, host.w, host.h), m_blockPalette(buildBlockPalette()),
      m_materialPalette(buildMaterialPalette(gBlockCatalogue)) {
    // The host's child list holds the panel from here on, which is why the creator keeps only a
    // plain pointer.
    host.addChild(this);
    using namespace uiid::element;
    m_previewArea = paletteElement(kBlockPreview);
    m_deletePieceButton = paletteElement(kDeletePieceButton);
    m_railTargetNote = paletteElement(kRailTargetNote);
    m_title = paletteLabel(kBlockPanelTitle);
    m_shapeName = paletteLabel(kShapeName);
    m_textureName = paletteLabel(kTextureName);
    // The palette panels receive *this, so they are made after the initialiser list has built both
    // palettes.
    if (UiElement* shapeHost = paletteElement(kShapeHost))
        m_shapePanel = new ShapePalettePanel(*shapeHost, paletteElement(kShapeScrollHost), *this);
    if (UiElement* textureHost = paletteElement(kTextureHost))
        m_texturePanel =
            new TexturePalettePanel(*textureHost, paletteElement(kTextureScrollHost),
                                    {paletteElement(kRedBar), paletteElement(kGreenBar),
                                     paletteElement(kBlueBar), paletteElement(kAlphaBar)},
                                    *this);
    if (m_shapePanel)
        m_shapePanel->selectCategory(kPaletteShapes, false);
    if (m_texturePanel)
        m_texturePanel->selectCategory(kPaletteStandardMaterials, false);
    // The blank entry of a shape category stands for "Cube".
    if (const LibraryPiece* blank = m_blockPalette->categoryAt(kPaletteShapes)->entryAt(0))
        selectShape(*blank);
    if (const MaterialEntry* blank =
            m_materialPalette->categoryAt(kPaletteStandardMaterials)->entryAt(0))
        selectTexture(*blank);
    syncPalettes();
}

BlockEditorPanel::~BlockEditorPanel() {
    // Each global is cleared only when it points here, because a different panel may have been
    // installed as the editor's block panel.
    if (gBlockEditorPanel == this)
        gBlockEditorPanel = nullptr;
    if (editorBlockPanel() == this)
        setEditorBlockPanel(nullptr);
}

// The lookups in the constructor may leave a label null; testing here spares each caller the
// check.
void BlockEditorPanel::showText(UiLabel* label, const char16_t* text, bool copy) {
    if (label)
        label->setText(text, copy);
}

void BlockEditorPanel::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    // Wrapping keeps the angle small, so float steps stay exact enough however long the panel
    // lives: 359.5 plus 0.72 becomes 0.22.
    m_angle = std::fmod(m_angle + float(elapsedMs) * kTurnPerMs, 360.0f);
    // Index 0 is the blank entry and -1 means the choice lies in another category, so both hide
    // the button.
    showPaletteElement(m_deletePieceButton, showsLibrary() && chosenShapeIndex() >= 1);
}

void BlockEditorPanel::render(Renderer* renderer) {
    if (!renderer || !(flags & kUiVisible))
        return;
    // The children are drawn first so that the preview lands on top of them.
    UiElement::render(renderer);
    const LevelElement* shown = m_editedBlock ? m_editedBlock.get() : m_shapeElement;
    const UiElement* area = m_previewArea;
    if (!shown || !area || !(area->flags & kUiVisible))
        return;
    // Skips the 3D drawing when the area lies wholly outside the window. Touching an edge counts
    // as outside: an area 50 wide at x = -50 ends at 0 and is not drawn.
    if (area->absX + area->w <= 0.0f || area->absX >= float(renderer->width) ||
        area->absY + area->h <= 0.0f || area->absY >= float(renderer->height))
        return;
    PalettePreview view;
    view.x = int(area->absX);
    view.y = int(area->absY);
    view.w = int(area->w);
    view.h = int(area->h);
    view.turnDegrees = m_angle;
    view.tint = chosenColor();
    view.material = m_textureEntry ? m_textureEntry->materialId : 0;
    view.cutHeight = kPreviewCutHeight;
    view.alpha = std::min(gUiAlpha, 255);
    drawPalettePreview(*renderer, *shown, view);
}

void BlockEditorPanel::onPanelCommand(EditorScreen& screen, int id) {
    using namespace uiid::command;
    // The category ranges are tested before the switch because the id itself carries the index:
    // 0x7005 less 0x7000 shows shape category 5.
    if (id >= kShapeCategory0 && id < kShapeCategory0 + kCategoryMenuSize) {
        selectShapeCategory(id - kShapeCategory0);
        return;
    }
    if (id >= kTextureCategory0 && id < kTextureCategory0 + kCategoryMenuSize) {
        selectTextureCategory(id - kTextureCategory0);
        return;
    }
    switch (id) {
    case kSyncPalettes:
        syncPalettes();
        break;
    case kBlockPanelOk:
        acceptChoices(screen);
        break;
    case kBlockPanelCancel:
        if (!gEditor.selected)
            screen.resetCursorBlock();
        break;
    case kSyncPalettesIfPaged:
        if (m_page == 1 || m_page == 2)
            syncPalettes();
        break;
    case kSyncPalettesUnlessFirstPage:
        if (m_page != 0)
            syncPalettes();
        break;
    default:
        break;
    }
}

void BlockEditorPanel::acceptChoices(EditorScreen& screen) {
    EditorState& s = gEditor;
    // With neither an edited block nor a shape there is no preview block, and the previous cursor
    // block stays in use.
    if (std::unique_ptr<LevelElement> block = makePreviewBlock()) {
        s.cursorIsSingleBrick =
            !block->isGroup() && block->nx == 1 && block->ny == 1 && block->nz == 1;
        s.cursorBlock = std::move(block);
    }
    const ColorRGBA colour = chosenColor();
    const std::int32_t material = m_textureEntry ? m_textureEntry->materialId : 0;
    if (!s.selected) {
        if (s.cursorBlock) {
            // setEditedBlock clears m_textureChosen but keeps m_textureEntry, so makePreviewBlock
            // may have left the texture out. Setting it here gives a new block the texture picked
            // last, even in an earlier round.
            if (material != 0)
                setMaterialDeep(*s.cursorBlock, std::uint16_t(material));
            if (colour != kElementNoTint)
                setColorDeep(*s.cursorBlock, colour);
        }
        screen.resetCursorBlock();
    } else if (s.editedLevel) {
        LevelElement& target = s.selectionGroup ? *s.selectionGroup : *s.selected;
        // Each of these tests leaves a property that was not chosen untouched, so the members of a
        // group keep their differing types, materials and colours. The blank shape puts "Cube" in
        // m_shapeElement but leaves m_shapeChosen false, so it does not turn the target into
        // cubes.
        if (m_shapeChosen && m_shapeElement)
            setBlockTypeDeep(target, m_shapeElement->type);
        if (m_textureChosen && material != 0)
            setMaterialDeep(target, std::uint16_t(material));
        if (m_texturePanel && m_texturePanel->colourChosen())
            setColorDeep(target, colour);
        // Comes after the type change, so that an element that has just stopped being a Rail
        // Target is covered too.
        clearHutLinksOfNonTargets(target);
        commitSelection(s);
        refreshSelectionPreview(s);
    }
    playUiAnimation(uiid::anim::kBlockPanelOut);
}

void BlockEditorPanel::setEditedBlock(std::unique_ptr<LevelElement> block) {
    m_editedBlock = std::move(block);
    // selectShape overwrites the types in m_editedBlock; this second copy is what the blank entry
    // restores them from.
    m_editedOriginal = m_editedBlock ? m_editedBlock->clone(true) : nullptr;
    if (m_texturePanel)
        m_texturePanel->clearColour();
    m_shapeChosen = false;
    m_textureChosen = false;
    showText(m_title,
             paletteText(m_editedBlock ? uiid::text::kBlockPanelEdit : uiid::text::kBlockPanelNew),
             false);
    if (m_page == 0)
        syncPalettes();
    // A new block stops here and keeps the shape and texture entries from the round before as its
    // starting point.
    if (!m_editedBlock)
        return;
    // Must follow the reset of the flags and the making of m_editedOriginal, since selectShape
    // sets the one and reads the other. selectTexture sets m_textureChosen even for a blank entry,
    // which is why the code that applies a texture also tests for material 0.
    if (const LibraryPiece* blank = m_blockPalette->categoryAt(kPaletteShapes)->entryAt(0))
        selectShape(*blank);
    if (const MaterialEntry* blank =
            m_materialPalette->categoryAt(kPaletteStandardMaterials)->entryAt(0))
        selectTexture(*blank);
}

LibraryCategory& BlockEditorPanel::libraryCategory() {
    return *m_blockPalette->categoryAt(kPaletteLibrary);
}

bool BlockEditorPanel::showsLibrary() const {
    return m_shapePanel && m_shapePanel->category() == kPaletteLibrary;
}

// An index means something only within its own category. With entry 3 of category 0 chosen while
// category 2 is shown, the result is -1 rather than 3.
int BlockEditorPanel::chosenShapeIndex() const {
    if (!m_shapePanel || m_shapePanel->chosenCategory() != m_shapePanel->category())
        return -1;
    return m_shapePanel->chosenIndex();
}

void BlockEditorPanel::chooseFirstShape() {
    const LibraryPiece* first = libraryCategory().entryAt(0);
    if (!first)
        return;
    // markChosen updates only the palette panel's own record; selectShape below changes what the
    // preview and OK use.
    if (m_shapePanel)
        m_shapePanel->markChosen(kPaletteLibrary, 0);
    selectShape(*first);
}

bool BlockEditorPanel::selectShape(const LibraryPiece& entry) {
    const LevelElement* element = entry.element.get();
    if (!element)
        return false;
    if (m_editedBlock) {
        // Refused before any member changes, so the earlier choice stays whole. A group has no
        // single block type to put on the edited block.
        if (element->isGroup())
            return false;
        // Changes the edited copy at once, so the preview shows it in the next frame; the level is
        // untouched until OK. After trying several shapes, the blank entry brings back each
        // element's own type.
        if (element->type != 0)
            setBlockTypeDeep(*m_editedBlock, element->type);
        else if (m_editedOriginal)
            copyBlockTypes(*m_editedOriginal, *m_editedBlock);
    }
    m_shapeElement = element;
    // The group test keeps a saved group whose own type is 0 from being mistaken for the blank
    // entry.
    if (!element->isGroup() && element->type == 0)
        if (const LibraryPiece* cube = m_blockPalette->categoryAt(kPaletteShapes)->entryAt(1))
            m_shapeElement = cube->element.get();
    showPaletteElement(m_railTargetNote,
                       (m_shapeElement->type & kObjectKindMask) == kHutObjectKind);
    // Reads the type of the entry, not of m_shapeElement, which may by now be the substituted
    // "Cube". This is how the blank entry counts as no choice.
    m_shapeChosen = element->type != 0;
    showText(m_shapeName, entry.name.c_str(), true);
    return true;
}

// Unlike selectShape, this leaves the edited block alone: render passes the material to the
// preview, and makePreviewBlock puts it on a copy. The entry must outlive the choice, as only its
// address is kept.
void BlockEditorPanel::selectTexture(const MaterialEntry& entry) {
    m_textureEntry = &entry;
    m_textureChosen = true;
    showText(m_textureName, entry.name.c_str(), true);
}

std::unique_ptr<LevelElement> BlockEditorPanel::makePreviewBlock() const {
    const LevelElement* source = m_editedBlock ? m_editedBlock.get() : m_shapeElement;
    if (!source)
        return nullptr;
    std::unique_ptr<LevelElement> copy = clonePiece(*source);
    // A palette shape may carry a heading of its own, which is zeroed for a new block; an edited
    // block keeps the heading it has. The transform is applied afterwards so that the copy's
    // placement agrees with the changed relative heading.
    if (!m_editedBlock) {
        copy->relativeHeading = 0.0f;
        copy->applyParentTransform();
    }
    if (m_textureChosen && m_textureEntry && m_textureEntry->materialId != 0)
        setMaterialDeep(*copy, std::uint16_t(m_textureEntry->materialId));
    return copy;
}

// The range test matters because the menu commands allow 33 offsets: with 5 categories, 5 to 32
// arrive here and are ignored.
void BlockEditorPanel::selectShapeCategory(int n) {
    if (m_shapePanel && n >= 0 && n < m_blockPalette->count())
        m_shapePanel->selectCategory(n, false);
}

void BlockEditorPanel::selectTextureCategory(int n) {
    if (m_texturePanel && n >= 0 && n < m_materialPalette->count())
        m_texturePanel->selectCategory(n, false);
}

void BlockEditorPanel::syncPalettes() {
    if (m_shapePanel)
        m_shapePanel->syncToBlock();
    if (m_texturePanel)
        m_texturePanel->syncToBlock();
}

UiElement* BlockEditorPanel::buildShapeCategoryMenu() const {
    return buildCategoryMenu(*m_blockPalette, uiid::command::kShapeCategory0);
}

UiElement* BlockEditorPanel::buildTextureCategoryMenu() const {
    return buildCategoryMenu(*m_materialPalette, uiid::command::kTextureCategory0);
}

ColorRGBA BlockEditorPanel::chosenColor() const {
    return m_texturePanel ? m_texturePanel->chosenColor() : kElementNoTint;
}

void buildBlockEditorPanel() {
    UiElement* host = paletteElement(uiid::element::kBlockPanelHost);
    if (!host || hasChildOfType(*host, kUiTypeBlockEditorPanel))
        return;
    // Set before the menus are attached, since they are built from this panel's palettes.
    gBlockEditorPanel = new BlockEditorPanel(*host);
    if (!editorBlockPanel())
        setEditorBlockPanel(gBlockEditorPanel);
    attachMenu(uiid::element::kShapeCategoryButton, gBlockEditorPanel->buildShapeCategoryMenu());
    attachMenu(uiid::element::kTextureCategoryButton,
               gBlockEditorPanel->buildTextureCategoryMenu());
}
