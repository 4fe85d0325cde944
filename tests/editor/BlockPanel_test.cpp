// The block panel as the editor shows it: the real panel made by the editor's screen factory on
// the editor's UI compiled from its sources, a material catalogue of plain materials (1 to 60,
// then ten user textures), driven through its commands and through mouse clicks on its cells,
// swatches and bars.
#include "core/PixelImage.h"
#include "editor/BlockEditorPanel.h"
#include "editor/EditorSelection.h"
#include "editor/LibraryFile.h"
#include "editor/PaletteTrees.h"
#include "editor/ShapePalettePanel.h"
#include "editor/TexturePalettePanel.h"
#include "editor/UndoHistory.h"
#include "level/BlockIds.h"
#include "level/draw/BlockCatalogue.h"
#include "platform/InputState.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/MessageBox.h"
#include "tests/editor/EditorScreenFixture.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace uiid;

constexpr int kUserTextures = 10;
// A user swatch stored with an alpha below the floor.
constexpr int kFaintSwatch = 20;
constexpr ColorRGBA kFaintColour = 0x02804020u;

std::u16string text(const UiLabel* label) {
    return label && label->text() ? std::u16string(label->text()) : std::u16string();
}

std::u16string labelText(int id) {
    return text(static_cast<const UiLabel*>(gUiResources->trees.findElement(id)));
}

std::u16string uiText(int n) {
    return gUiResources->strings.get(n);
}

std::u16string materialName(int id) {
    return u"material " + std::u16string(1, char16_t('A' + id % 26)) + char16_t('0' + id / 26);
}

bool shown(int id) {
    const UiElement* e = gUiResources->trees.findElement(id);
    return e && (e->flags & kUiVisible) && (e->flags & kUiEnabled);
}

class BlockPanelTest : public EditorScreenTest {
protected:
    void SetUp() override {
        for (int id = 1; id <= kBuiltInMaterialCount + kUserTextures; ++id)
            catalogue.createBlockMaterial(nullptr, id, false, true, materialName(id), 0);
        // A gap ends the user textures.
        catalogue.createBlockMaterial(nullptr, kFirstUserMaterialId + kUserTextures + 1, false,
                                      true, u"after the gap", 0);
        gBlockCatalogue = &catalogue;
        gEditorColors = builtInEditorColors();
        gEditorColors[kFaintSwatch - 16] = kFaintColour;
        EditorScreenTest::SetUp();
        blockPanel = gBlockEditorPanel;
        ASSERT_NE(blockPanel, nullptr);
        setEditorBlockPanel(blockPanel);
        shapes = blockPanel->shapePanel();
        textures = blockPanel->texturePanel();
        ASSERT_NE(shapes, nullptr);
        ASSERT_NE(textures, nullptr);
    }
    void TearDown() override {
        EditorScreenTest::TearDown();
        EXPECT_EQ(gBlockEditorPanel, nullptr); // went with the UI
        gBlockCatalogue = nullptr;
        gEditorColors = builtInEditorColors();
    }

    void open(int command) {
        screen->onCommand(command);
        steps(4);
    }
    void click(float x, float y) {
        gInput->mouseX = int(x);
        gInput->mouseY = int(y);
        steps(1);
        gInput->pressed |= kButtonLeft;
        steps(1);
    }
    void clickShape(int cell) {
        const RectF r = ShapePalettePanel::cellRect(cell);
        click(shapes->absX + r.x + 20.0f, shapes->absY + r.y + 20.0f);
    }
    void clickTexture(int cell) {
        const RectF r = TexturePalettePanel::cellRect(cell);
        click(textures->absX + r.x + 10.0f, textures->absY + r.y + 10.0f);
    }
    void clickSwatch(int i) {
        const RectF r = TexturePalettePanel::swatchRect(i);
        click(textures->absX + r.x + 4.0f, textures->absY + r.y + 4.0f);
    }
    void clickStrip() {
        const RectF r = TexturePalettePanel::stripRect();
        click(textures->absX + r.x + 4.0f, textures->absY + r.y + 30.0f);
    }
    // The bars moved to red, green, blue and alpha positions, then one step.
    void setBars(int r, int g, int b, int a) {
        const int values[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i)
            textures->bar(i)->position = values[i];
        steps(1);
    }
    const LibraryPiece& shapeEntry(int category, int index) {
        return *blockPanel->blockPalette().categoryAt(category)->entryAt(index);
    }
    const MaterialEntry& textureEntry(int category, int index) {
        return *blockPanel->materialPalette().categoryAt(category)->entryAt(index);
    }
    // A piece holding a group of two elements, the second linked to the first.
    LibraryPiece& addGroupPiece(const char16_t* name) {
        auto group = std::make_unique<ElementGroup>();
        group->ownsChildren = true;
        auto* a = new LevelElement();
        a->type = 1;
        a->position = {-0.5f, 0.0f, 0.0f};
        auto* b = new LevelElement();
        b->type = 9;
        b->position = {0.5f, 0.0f, 0.0f};
        b->link = a->id;
        group->toggleMember(a, false);
        group->toggleMember(b, false);
        group->setHeading(30.0f);
        group->storeRelativeTransform();
        auto piece = std::make_unique<LibraryPiece>(name, std::move(group));
        LibraryPiece& added = *piece;
        blockPanel->libraryCategory().append(std::move(piece));
        return added;
    }

    BlockCatalogue catalogue;
    BlockEditorPanel* blockPanel = nullptr;
    ShapePalettePanel* shapes = nullptr;
    TexturePalettePanel* textures = nullptr;
};

TEST_F(BlockPanelTest, TheBlockPaletteHoldsTheShapesTheObjectsAndTheLibraryInOrder) {
    const BlockPalette& palette = blockPanel->blockPalette();
    ASSERT_EQ(palette.count(), 3);
    EXPECT_EQ(palette.categoryAt(kPaletteShapes)->name.view(), uiText(text::kShapesCategory));
    EXPECT_EQ(palette.categoryAt(kPaletteObjects)->name.view(), uiText(text::kObjectsCategory));
    EXPECT_EQ(palette.categoryAt(kPaletteLibrary)->name.view(), uiText(text::kLibraryCategory));
    EXPECT_EQ(palette.categoryAt(3), nullptr);
    EXPECT_EQ(palette.categoryAt(kPaletteShapes)->count(), 45);
    EXPECT_EQ(palette.categoryAt(kPaletteObjects)->count(), 13);
    EXPECT_EQ(palette.categoryAt(kPaletteLibrary)->count(), 1);
    // Each category starts with the blank entry.
    for (int c = 0; c < 3; ++c) {
        const LibraryPiece& blank = shapeEntry(c, 0);
        EXPECT_EQ(blank.name.view(), uiText(text::kPaletteBlank)) << c;
        ASSERT_TRUE(blank.element);
        EXPECT_FALSE(blank.element->isGroup());
        EXPECT_EQ(blank.element->type, 0);
        EXPECT_EQ(blank.element->material, 0);
    }
    const struct {
        int index;
        std::uint16_t type;
        const char16_t* name;
    } shapeCases[] = {
        {1, 1, u"Cube"},
        {2, 2, u"Wedge (Up)"},
        {19, 19, u"Cylinder Inner Quarter (Side Bot"}, // names are cut to 32 units
        {20, 32, u"Cylinder Bend Up To Side"},
        {23, 48, u"Square Corner Wedge (Up)"},
        {29, 64, u"Triangular Corner Wedge (Top)"},
        {37, 112, u"Round Corner Wedge (Top)"},
        {39, 0x1070, u"Cone Corner (Up)"},
        {40, 0x1071, u"Cone Corner (Down"},
        {44, 0x1075, u"Half Wedge (Down)"},
    };
    for (const auto& c : shapeCases) {
        const LibraryPiece& entry = shapeEntry(kPaletteShapes, c.index);
        EXPECT_EQ(entry.element->type, c.type) << c.index;
        EXPECT_EQ(entry.name.view(), std::u16string_view(c.name)) << c.index;
    }
    std::uint16_t previous = 0;
    for (int i = 1; i < 45; ++i) {
        const LevelElement& e = *shapeEntry(kPaletteShapes, i).element;
        EXPECT_GT(e.type, previous) << i; // by type
        previous = e.type;
        EXPECT_FALSE(e.isGroup());
        EXPECT_EQ(e.material, 1);
        EXPECT_EQ(e.nx * e.ny * e.nz, 1);
        EXPECT_EQ(e.extent.x + e.extent.y + e.extent.z, 3.0f);
        EXPECT_EQ(e.brickSize.x + e.brickSize.y + e.brickSize.z, 3.0f);
    }
    const std::uint16_t objectTypes[] = {0xA000, 0x9001, 0x8001, 0x8002, 0x8003, 0x8004,
                                         0x8005, 0x8006, 0x8007, 0x8008, 0x8009, 0x800A};
    const char16_t* objectNames[] = {
        u"Bumper #1", u"Rail Target", u"Big Tree Top", u"Big Tree Trunk", u"Fir Tree", u"Flag",
        u"Radar",     u"Starfish",    u"Shardlets",    u"Plant #1",       u"Plant #2", u"Plant #3"};
    for (int i = 0; i < 12; ++i) {
        const LibraryPiece& entry = shapeEntry(kPaletteObjects, i + 1);
        EXPECT_EQ(entry.element->type, objectTypes[i]) << i;
        EXPECT_EQ(entry.name.view(), std::u16string_view(objectNames[i])) << i;
        EXPECT_EQ(entry.element->material, 0) << i;
    }
}

TEST_F(BlockPanelTest, TheLibraryCategoryListsTheSavedPiecesByNameWithoutRegardToCase) {
    for (const char16_t* name : {u"beta", u"Alpha", u"Gamma"}) {
        LibraryPiece piece(name, std::make_unique<LevelElement>());
        ASSERT_TRUE(saveLibraryPiece(piece, *pieceFileName(name)));
    }
    const std::unique_ptr<BlockPalette> palette = buildBlockPalette();
    const LibraryCategory& library = *palette->categoryAt(kPaletteLibrary);
    ASSERT_EQ(library.count(), 4);
    EXPECT_EQ(library.entryAt(0)->name.view(), uiText(text::kPaletteBlank));
    EXPECT_EQ(library.entryAt(1)->name.view(), u"Alpha");
    EXPECT_EQ(library.entryAt(2)->name.view(), u"beta");
    EXPECT_EQ(library.entryAt(3)->name.view(), u"Gamma");
}

TEST_F(BlockPanelTest, TheMaterialPaletteHoldsTheCatalogueInThreeCategories) {
    const MaterialPalette& palette = blockPanel->materialPalette();
    ASSERT_EQ(palette.count(), 3);
    const struct {
        int category;
        int text;
        int first; // material id of entry 1
        int count; // with the blank entry
    } cases[] = {
        {kPaletteStandardMaterials, text::kPaletteBlank, 1, 55},
        {kPaletteSpecialMaterials, text::kSpecialMaterials, 55, 7},
        // The user textures run from 61 to the first id the catalogue does not hold.
        {kPaletteUserMaterials, text::kUserTexturesCategory, 61, 1 + kUserTextures},
    };
    for (const auto& c : cases) {
        const MaterialCategory& category = *palette.categoryAt(c.category);
        EXPECT_EQ(category.name.view(), uiText(c.text));
        ASSERT_EQ(category.count(), c.count) << c.category;
        EXPECT_EQ(category.entryAt(0)->materialId, 0);
        EXPECT_EQ(category.entryAt(0)->material, nullptr);
        EXPECT_EQ(category.entryAt(0)->name.view(), uiText(text::kPaletteBlank));
        for (int i = 1; i < c.count; ++i) {
            const MaterialEntry& entry = *category.entryAt(i);
            EXPECT_EQ(entry.materialId, c.first + i - 1);
            EXPECT_EQ(entry.material, catalogue.blockMaterialById(entry.materialId));
            EXPECT_EQ(entry.name.view(), materialName(entry.materialId));
        }
    }
    // Without a catalogue there are only the blank entries.
    const std::unique_ptr<MaterialPalette> bare = buildMaterialPalette(nullptr);
    ASSERT_EQ(bare->count(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(bare->categoryAt(c)->count(), 1);
}

TEST_F(BlockPanelTest, UserTexturesOfTheTexturesFolderFollowTheBuiltInMaterials) {
    const std::string folder = startDir + "/levels/textures";
    std::filesystem::create_directories(folder);
    const std::uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    for (const char* name : {"Stripes.png", "dots.png"}) {
        std::FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        EXPECT_GT(savePngFile(file, 2, 2, pixels), 0);
        std::fclose(file);
    }
    BlockCatalogue withTextures;
    for (int id = 1; id <= kBuiltInMaterialCount; ++id)
        withTextures.createBlockMaterial(nullptr, id, false, true, materialName(id), 0);
    withTextures.addUserTextures(folder);
    const std::unique_ptr<MaterialPalette> palette = buildMaterialPalette(&withTextures);
    const MaterialCategory& user = *palette->categoryAt(kPaletteUserMaterials);
    ASSERT_EQ(user.count(), 3);
    EXPECT_EQ(user.entryAt(1)->materialId, 61);
    EXPECT_EQ(user.entryAt(1)->name.view(), u"dots.png");
    EXPECT_EQ(user.entryAt(2)->materialId, 62);
    EXPECT_EQ(user.entryAt(2)->name.view(), u"stripes.png");
    EXPECT_NE(user.entryAt(2)->material, nullptr);
}

TEST_F(BlockPanelTest, ChosenColourIsTheBarsColourPremultipliedOnceAColourIsChosen) {
    open(command::kNewBlock);
    // Nothing chosen yet: no tint, the bars stand at opaque white.
    EXPECT_FALSE(textures->colourChosen());
    EXPECT_EQ(textures->chosenColor(), 0x80000000u);
    EXPECT_EQ(textures->currentColour(), 0xFFFFFFFFu);
    const struct {
        int r, g, b, a; // bar positions
        ColorRGBA colour;
        ColorRGBA chosen;
    } cases[] = {
        {0x40, 0x20, 0x10, 0x80 - 5, 0x80402010u, 0xFF201008u},
        {0xFF, 0xFF, 0xFF, 250, 0xFFFFFFFFu, 0xFFFEFEFEu},
        {0x10, 0x20, 0x30, 255, 0xFF102030u, 0xFF0F1F2Fu}, // the alpha bar tops out at 255
        {0xFF, 0x80, 0x00, 0, 0x05FF8000u, 0xFF040200u},   // never fully transparent
        {0x00, 0x00, 0x00, 100, 0x69000000u, 0xFF000000u},
    };
    for (const auto& c : cases) {
        setBars(c.r, c.g, c.b, c.a);
        EXPECT_TRUE(textures->colourChosen());
        EXPECT_EQ(textures->currentColour(), c.colour) << std::hex << c.colour;
        EXPECT_EQ(textures->chosenColor(), c.chosen) << std::hex << c.colour;
        EXPECT_EQ(blockPanel->chosenColor(), c.chosen);
    }
    // The no-colour strip takes the colour back; the bars stay where they are.
    clickStrip();
    EXPECT_FALSE(textures->colourChosen());
    EXPECT_EQ(textures->chosenSwatch(), -1);
    EXPECT_EQ(textures->chosenColor(), 0x80000000u);
    steps(3);
    EXPECT_FALSE(textures->colourChosen());
}

TEST_F(BlockPanelTest, SwatchesSetTheBarsAndOnlyTheUserSwatchesFollowThem) {
    open(command::kNewBlock);
    // A fixed swatch: chosen with its colour, which the next steps read back from the bars.
    clickSwatch(1);
    EXPECT_TRUE(textures->colourChosen());
    EXPECT_EQ(textures->chosenSwatch(), 1);
    EXPECT_EQ(textures->bar(TexturePalettePanel::kRed)->position, 255);
    EXPECT_EQ(textures->bar(TexturePalettePanel::kGreen)->position, 0);
    EXPECT_EQ(textures->bar(TexturePalettePanel::kAlpha)->position, 250);
    steps(3);
    EXPECT_EQ(textures->currentColour(), 0xFFFF0000u);
    EXPECT_EQ(textures->chosenColor(), 0xFFFE0000u);
    // Moving a bar changes the colour, never a fixed swatch.
    setBars(0x80, 0, 0, 250);
    EXPECT_EQ(textures->currentColour(), 0xFF800000u);
    EXPECT_EQ(textures->swatch(1), 0xFFFF0000u);

    // A user swatch stored fainter than the floor is chosen, and kept, at alpha 5.
    clickSwatch(kFaintSwatch);
    EXPECT_EQ(textures->currentColour(), kFaintColour);
    EXPECT_EQ(textures->bar(TexturePalettePanel::kAlpha)->position, 0);
    steps(1);
    EXPECT_EQ(textures->currentColour(), 0x05804020u);
    EXPECT_EQ(textures->swatch(kFaintSwatch), 0x05804020u);
    EXPECT_EQ(gEditorColors[kFaintSwatch - 16], 0x05804020u);
    // Editing a user swatch with the bars changes the stored colours at once.
    setBars(0x11, 0x40, 0x20, 0x30);
    EXPECT_EQ(textures->swatch(kFaintSwatch), 0x35114020u);
    EXPECT_EQ(gEditorColors[kFaintSwatch - 16], 0x35114020u);

    // Choosing a swatch and doing nothing leaves it as it was.
    const ColorRGBA before = textures->swatch(40);
    const EditorColors stored = gEditorColors;
    clickSwatch(40);
    steps(5);
    EXPECT_EQ(textures->swatch(40), before);
    EXPECT_EQ(gEditorColors, stored);
    for (int i = 0; i < TexturePalettePanel::kFixedSwatches; ++i)
        EXPECT_EQ(textures->swatch(i) >> 24, 0xFFu) << i;
    EXPECT_EQ(textures->swatch(0), 0xFFFFFFFFu);
    EXPECT_EQ(textures->swatch(15), 0xFF404040u);
}

TEST_F(BlockPanelTest, TheBlankEntryChoosesCubeOrGivesTheEditedBlockItsTypesBack) {
    // No block being edited: a blank entry chooses "Cube", a group piece is taken.
    EXPECT_TRUE(blockPanel->selectShape(shapeEntry(kPaletteObjects, 0)));
    EXPECT_EQ(blockPanel->shapeElement(), shapeEntry(kPaletteShapes, 1).element.get());
    EXPECT_FALSE(blockPanel->shapeChosen());
    EXPECT_EQ(labelText(element::kShapeName), uiText(text::kPaletteBlank));
    LibraryPiece& group = addGroupPiece(u"Pair");
    EXPECT_TRUE(blockPanel->selectShape(group));
    EXPECT_EQ(blockPanel->shapeElement(), group.element.get());
    EXPECT_EQ(labelText(element::kShapeName), u"Pair");

    // Editing a group of two types.
    LevelElement* a = addElement(-2.0f, 0.0f);
    LevelElement* b = addElement(2.0f, 0.0f);
    b->type = 9;
    ElementGroup* selection = addGroup({a, b});
    selectElement(gEditor, selection, false, false);
    open(command::kEditBlock);
    const auto* edited = static_cast<const ElementGroup*>(blockPanel->editedBlock());
    ASSERT_TRUE(edited && edited->isGroup());
    const LibraryPiece& sphere = shapeEntry(kPaletteShapes, 5);
    EXPECT_TRUE(blockPanel->selectShape(sphere));
    EXPECT_TRUE(blockPanel->shapeChosen());
    EXPECT_EQ(edited->children[0]->type, 5);
    EXPECT_EQ(edited->children[1]->type, 5);
    EXPECT_TRUE(blockPanel->selectShape(shapeEntry(kPaletteShapes, 0)));
    EXPECT_FALSE(blockPanel->shapeChosen());
    EXPECT_EQ(edited->children[0]->type, 1);
    EXPECT_EQ(edited->children[1]->type, 9);

    // A group piece cannot be chosen for a block being edited, by call or by click.
    EXPECT_TRUE(blockPanel->selectShape(sphere));
    EXPECT_FALSE(blockPanel->selectShape(group));
    EXPECT_EQ(blockPanel->shapeElement(), sphere.element.get());
    EXPECT_EQ(edited->children[0]->type, 5);
    screen->onCommand(command::kShapeCategory0 + kPaletteLibrary);
    clickShape(1);
    EXPECT_EQ(blockPanel->shapeElement(), sphere.element.get());
    EXPECT_NE(shapes->chosenCategory(), kPaletteLibrary);
    EXPECT_EQ(blockPanel->chosenShapeIndex(), -1);
    // The blank entry of the library is a blank entry like the others.
    clickShape(0);
    EXPECT_EQ(blockPanel->chosenShapeIndex(), 0);
    EXPECT_EQ(edited->children[1]->type, 9);
}

TEST_F(BlockPanelTest, RowsFollowTheCategorySizeAndTheScrollKeepsTheChosenRowWithinThem) {
    // 11 entries: three rows of five shapes, two rows of eight textures.
    for (int i = 0; i < 10; ++i)
        blockPanel->libraryCategory().append(makeBlockEntry(u"piece", 1, 1));
    screen->onCommand(command::kShapeCategory0 + kPaletteLibrary);
    EXPECT_EQ(shapes->scrollBar()->maxPosition, 0);
    EXPECT_NE(shapes->entryInCell(10), nullptr);
    EXPECT_EQ(shapes->entryInCell(11), nullptr);
    screen->onCommand(command::kTextureCategory0 + kPaletteUserMaterials);
    EXPECT_EQ(textures->scrollBar()->maxPosition, 0);
    EXPECT_NE(textures->entryInCell(10), nullptr);
    EXPECT_EQ(textures->entryInCell(11), nullptr);

    const struct {
        int category;
        int entries;
        int maxPosition; // rows less the three visible
    } shapeRows[] = {{kPaletteShapes, 45, 6}, {kPaletteObjects, 13, 0}};
    for (const auto& c : shapeRows) {
        shapes->selectCategory(c.category, false);
        EXPECT_EQ(shapes->scrollBar()->maxPosition, c.maxPosition) << c.entries;
    }
    const struct {
        int category;
        int maxPosition;
    } textureRows[] = {{kPaletteStandardMaterials, 4}, {kPaletteSpecialMaterials, 0}};
    for (const auto& c : textureRows) {
        textures->selectCategory(c.category, false);
        EXPECT_EQ(textures->scrollBar()->maxPosition, c.maxPosition) << c.category;
    }

    // The scroll stands at the chosen entry's row, kept within the rows.
    const struct {
        int index;
        int position;
    } scrolls[] = {{12, 2}, {44, 6}, {3, 0}};
    for (const auto& c : scrolls) {
        shapes->markChosen(kPaletteShapes, c.index);
        shapes->selectCategory(kPaletteShapes, false);
        EXPECT_EQ(shapes->scrollBar()->position, c.position) << c.index;
    }
    // Another category's entry leaves the scroll at the top.
    shapes->markChosen(kPaletteShapes, 44);
    shapes->selectCategory(kPaletteObjects, false);
    EXPECT_EQ(shapes->scrollBar()->position, 0);
    textures->selectCategory(kPaletteStandardMaterials, false);
    EXPECT_EQ(textures->scrollBar()->position, 0);

    // A click on a scrolled page chooses the entry of its row.
    open(command::kNewBlock);
    shapes->selectCategory(kPaletteShapes, false);
    shapes->scrollBar()->position = 6;
    clickShape(2);
    EXPECT_EQ(shapes->chosenIndex(), 32);
    EXPECT_EQ(blockPanel->shapeElement(), shapeEntry(kPaletteShapes, 32).element.get());
    EXPECT_EQ(labelText(element::kShapeName), shapeEntry(kPaletteShapes, 32).name.view());
}

TEST_F(BlockPanelTest, ThePalettesFollowTheEditedBlock) {
    // A Fir Tree of the first sliding material: both found in their second categories.
    LevelElement* tree = addElement(0.0f, 0.0f);
    tree->type = 0x8003;
    tree->material = 57;
    selectElement(gEditor, tree, false, false);
    open(command::kEditBlock);
    EXPECT_EQ(labelText(element::kBlockPanelTitle), uiText(text::kBlockPanelEdit));
    EXPECT_EQ(labelText(element::kShapePanelTitle), uiText(text::kShapePanelEdit));
    EXPECT_EQ(labelText(element::kTexturePanelTitle), uiText(text::kTexturePanelEdit));
    EXPECT_EQ(shapes->category(), kPaletteObjects);
    EXPECT_EQ(shapes->chosenIndex(), 5);
    EXPECT_EQ(labelText(element::kShapeCategoryName), uiText(text::kObjectsCategory));
    EXPECT_EQ(textures->category(), kPaletteSpecialMaterials);
    EXPECT_EQ(textures->chosenIndex(), 3);
    EXPECT_EQ(labelText(element::kTextureCategoryName), uiText(text::kSpecialMaterials));
    // Then OK changes nothing but what is chosen: the blank shape and texture.
    EXPECT_FALSE(blockPanel->shapeChosen());
    EXPECT_EQ(blockPanel->textureEntry()->materialId, 0);
    EXPECT_EQ(labelText(element::kShapeName), uiText(text::kPaletteBlank));
    EXPECT_EQ(labelText(element::kTextureName), uiText(text::kPaletteBlank));

    // Looking elsewhere, then following the block again (command 25).
    screen->onCommand(command::kShapeCategory0 + kPaletteLibrary);
    screen->onCommand(command::kTextureCategory0 + kPaletteUserMaterials);
    screen->onCommand(command::kSyncPalettes);
    EXPECT_EQ(shapes->category(), kPaletteObjects);
    EXPECT_EQ(textures->category(), kPaletteSpecialMaterials);
    // Commands 29 and 31 follow the block only off the first page, where the panel always is.
    screen->onCommand(command::kShapeCategory0 + kPaletteLibrary);
    screen->onCommand(command::kSyncPalettesIfPaged);
    screen->onCommand(command::kSyncPalettesUnlessFirstPage);
    EXPECT_EQ(shapes->category(), kPaletteLibrary);

    // A group shows the shapes with the blank entry, and the first element's texture without
    // choosing it for the whole group.
    LevelElement* first = addElement(-3.0f, 0.0f);
    first->material = 3;
    LevelElement* second = addElement(3.0f, 0.0f);
    second->material = 8;
    ElementGroup* inner = addGroup({first});
    ElementGroup* outer = addGroup({inner, second});
    selectElement(gEditor, outer, false, false);
    open(command::kEditBlock);
    EXPECT_EQ(shapes->category(), kPaletteShapes);
    EXPECT_EQ(shapes->chosenIndex(), 0);
    EXPECT_EQ(textures->category(), kPaletteStandardMaterials);
    EXPECT_EQ(textures->chosenIndex(), 3);
    EXPECT_EQ(blockPanel->textureEntry()->materialId, 0);

    // A new block: the titles say so, nothing else moves.
    open(command::kNewBlock);
    EXPECT_EQ(blockPanel->editedBlock(), nullptr);
    EXPECT_EQ(labelText(element::kBlockPanelTitle), uiText(text::kBlockPanelNew));
    EXPECT_EQ(labelText(element::kShapePanelTitle), uiText(text::kShapePanelNew));
    EXPECT_EQ(labelText(element::kTexturePanelTitle), uiText(text::kTexturePanelNew));
    EXPECT_EQ(textures->chosenIndex(), 3);
}

TEST_F(BlockPanelTest, OkPutsTypeTextureAndColourOnTheSelectionWithOneCommit) {
    LevelElement* a = addElement(-2.0f, 0.0f);
    LevelElement* b = addElement(2.0f, 0.0f);
    b->type = kRailTargetType;
    b->hutLink = 1;
    a->hutLink = 2; // a stray hut link on a block that cannot hold one
    selectElement(gEditor, a, false, false);
    selectElement(gEditor, b, true, true);
    ASSERT_NE(gEditor.selectionGroup, nullptr);
    resetUndo(gEditor.editedLevel);
    open(command::kEditBlock);
    clickTexture(4); // material 4 of the standard materials
    clickSwatch(2);  // yellow
    steps(2);
    EXPECT_FALSE(blockPanel->shapeChosen());
    screen->onCommand(command::kBlockPanelOk);
    EXPECT_EQ(gUndoHistory.count(), 2);
    EXPECT_TRUE(gEditor.editedLevel->modified);
    EXPECT_TRUE(playing(anim::kBlockPanelOut));
    for (const LevelElement* e : {a, b}) {
        EXPECT_EQ(e->material, 4);
        EXPECT_EQ(e->tint, 0xFFFEFE00u);
    }
    // No shape was chosen: the types stay, and so does the Rail Target's hut.
    EXPECT_EQ(a->type, 1);
    EXPECT_EQ(b->type, kRailTargetType);
    EXPECT_EQ(b->hutLink, 1);
    EXPECT_EQ(a->hutLink, 0);
    // The selection and its preview show the change; the cursor block is the panel's block.
    ASSERT_EQ(gEditor.selected, gEditor.selectionGroup);
    ASSERT_TRUE(gEditor.selectedPreview);
    EXPECT_EQ(firstBlock(*gEditor.selectedPreview)->material, 4);
    ASSERT_TRUE(gEditor.cursorBlock);
    EXPECT_TRUE(gEditor.cursorBlock->isGroup());
    EXPECT_FALSE(gEditor.cursorIsSingleBrick);

    // A shape turns the Rail Target into a block, which lets go of its hut.
    steps(5);
    open(command::kEditBlock);
    clickShape(5); // Sphere
    screen->onCommand(command::kBlockPanelOk);
    EXPECT_EQ(gUndoHistory.count(), 3);
    EXPECT_EQ(a->type, 5);
    EXPECT_EQ(b->type, 5);
    EXPECT_EQ(b->hutLink, 0);
    EXPECT_EQ(a->material, 4);       // the blank texture changes no material
    EXPECT_EQ(a->tint, 0xFFFEFE00u); // and no colour was chosen this time
}

TEST_F(BlockPanelTest, OkWithoutASelectionMakesTheCursorBlockAndCancelPutsItBack) {
    open(command::kNewBlock);
    const int snapshots = gUndoHistory.count();
    clickShape(2);   // Wedge (Up)
    clickTexture(7); // material 7
    clickSwatch(5);  // blue
    steps(2);
    tools.calls.clear();
    screen->onCommand(command::kBlockPanelOk);
    ASSERT_TRUE(gEditor.cursorBlock);
    EXPECT_EQ(gEditor.cursorBlock->type, 2);
    EXPECT_EQ(gEditor.cursorBlock->material, 7);
    EXPECT_EQ(gEditor.cursorBlock->tint, 0xFF0000FEu);
    EXPECT_EQ(gEditor.cursorBlock->heading, 0.0f);
    EXPECT_TRUE(gEditor.cursorIsSingleBrick);
    ASSERT_TRUE(gEditor.placingGhost);
    EXPECT_EQ(gEditor.placingGhost->type, 2);
    EXPECT_EQ(tools.calls, (std::vector<std::string>{"place once"}));
    EXPECT_EQ(gUndoHistory.count(), snapshots);
    EXPECT_TRUE(playing(anim::kBlockPanelOut));

    // Cancel: the ghost is made again without a selection, and nothing happens with one.
    steps(5);
    gEditor.placingGhost.reset();
    screen->onCommand(command::kBlockPanelCancel);
    EXPECT_TRUE(gEditor.placingGhost);
    LevelElement* e = addElement(0.0f, 0.0f);
    selectElement(gEditor, e, false, false);
    screen->onCommand(command::kBlockPanelCancel);
    EXPECT_EQ(gEditor.selected, e);
    EXPECT_FALSE(gEditor.placingGhost);
}

TEST_F(BlockPanelTest, APiecesPreviewBlockKeepsTheLinksInsideIt) {
    LibraryPiece& piece = addGroupPiece(u"Linked");
    ASSERT_TRUE(blockPanel->selectShape(piece));
    EXPECT_FALSE(blockPanel->shapeChosen());
    blockPanel->selectTexture(textureEntry(kPaletteStandardMaterials, 6));
    std::unique_ptr<LevelElement> block = blockPanel->makePreviewBlock();
    ASSERT_TRUE(block && block->isGroup());
    const auto& children = static_cast<const ElementGroup&>(*block).children;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1]->link, children[0]->id);
    EXPECT_NE(children[0]->id, static_cast<const ElementGroup&>(*piece.element).children[0]->id);
    EXPECT_EQ(block->heading, 0.0f);
    EXPECT_EQ(children[0]->material, 6);
    EXPECT_EQ(children[1]->material, 6);
    // The palette's own piece is left as it is.
    EXPECT_EQ(piece.element->heading, 30.0f);
    EXPECT_EQ(static_cast<const ElementGroup&>(*piece.element).children[0]->material, 1);
}

TEST_F(BlockPanelTest, DeletingAPieceNeedsItChosenInTheLibraryShown) {
    addGroupPiece(u"Spare");
    LibraryPiece file(u"Spare", std::make_unique<LevelElement>());
    ASSERT_TRUE(saveLibraryPiece(file, "Spare.twl"));
    blockPanel->libraryCategory().entryAt(1)->fileName = "Spare.twl";
    open(command::kNewBlock);
    clickShape(5);
    screen->onCommand(command::kShapeCategory0 + kPaletteLibrary);
    steps(1);
    // Entry 5 of the shapes is chosen, not entry 5 of the library.
    EXPECT_EQ(blockPanel->chosenShapeIndex(), -1);
    EXPECT_FALSE(shown(element::kDeletePieceButton));
    screen->onCommand(command::kDeletePiece);
    EXPECT_FALSE(gMessageAnswer);
    clickShape(1);
    steps(1);
    EXPECT_EQ(blockPanel->chosenShapeIndex(), 1);
    EXPECT_TRUE(shown(element::kDeletePieceButton));
    screen->onCommand(command::kDeletePiece);
    ASSERT_TRUE(gMessageAnswer);
    screen->onCommand(command::kMessageFirst); // Yes
    EXPECT_EQ(blockPanel->libraryCategory().count(), 1);
    EXPECT_FALSE(std::filesystem::exists(libraryFile("Spare.twl")));
    EXPECT_EQ(blockPanel->chosenShapeIndex(), 0);
    EXPECT_EQ(blockPanel->shapeElement(), shapeEntry(kPaletteShapes, 1).element.get());
    steps(1);
    EXPECT_FALSE(shown(element::kDeletePieceButton));
}

TEST_F(BlockPanelTest, CategoryCommandsAndMenusCoverEachCategoryOnly) {
    const struct {
        int command;
        int shapeCategory;
        int textureCategory;
    } cases[] = {
        {command::kShapeCategory0 + 1, 1, 0},    {command::kShapeCategory0 + 3, 1, 0},
        {command::kShapeCategory0 + 0x20, 1, 0}, {command::kTextureCategory0 + 2, 1, 2},
        {command::kTextureCategory0 + 3, 1, 2},  {command::kShapeCategory0 + 2, 2, 2},
    };
    for (const auto& c : cases) {
        screen->onCommand(c.command);
        EXPECT_EQ(shapes->category(), c.shapeCategory) << std::hex << c.command;
        EXPECT_EQ(textures->category(), c.textureCategory) << std::hex << c.command;
    }

    // Each menu lists the categories and sends their commands.
    const struct {
        int button;
        int first;
        int rows;
    } menus[] = {{element::kShapeCategoryButton, command::kShapeCategory0, 3},
                 {element::kTextureCategoryButton, command::kTextureCategory0, 3}};
    for (const auto& m : menus) {
        const UiElement* host = gUiResources->trees.findElement(m.button);
        ASSERT_NE(host, nullptr);
        const UiElement* button = host->firstChild();
        ASSERT_TRUE(button && button->typeId() == kUiTypeTooltipButton);
        const UiElement* list = static_cast<const UiTooltipButton*>(button)->popup();
        ASSERT_NE(list, nullptr);
        std::vector<int> sent;
        for (const UiElement* row = list->firstChild(); row; row = row->nextSibling())
            if (row->commandId >= 0)
                sent.push_back(row->commandId);
        ASSERT_EQ(int(sent.size()), m.rows);
        for (int j = 0; j < m.rows; ++j)
            EXPECT_EQ(sent[std::size_t(j)], m.first + j);
    }
    // A second build finds the panel and makes nothing more.
    buildBlockEditorPanel();
    EXPECT_EQ(gBlockEditorPanel, blockPanel);
    const UiElement* host = gUiResources->trees.findElement(element::kShapeCategoryButton);
    EXPECT_EQ(host->firstChild()->nextSibling(), nullptr);
}

TEST_F(BlockPanelTest, OpenPanelKeepsTheToolbarsFromClicksUnderIt) {
    open(command::kNewBlock);
    steps(4);
    // The move tool's button lies under the panel's left column.
    const UiElement* move = gUiResources->trees.findElement(element::kMoveToolButton);
    ASSERT_NE(move, nullptr);
    const int x = int(move->absX) + 16;
    const int y = int(move->absY) + 16;
    const UiElement* hit = gUiRoot->hitTestCommand(x, y);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->commandId, command::kBlockPanelClick);
    gEditor.tool = kToolNone;
    click(float(x), float(y));
    EXPECT_EQ(gEditor.tool, kToolNone);
    // Closed, the button is reached again.
    screen->onCommand(command::kBlockPanelOk);
    steps(15);
    click(float(x), float(y));
    EXPECT_EQ(gEditor.tool, kToolMove);
}

} // namespace
