#include <gtest/gtest.h>

#include "assets/ui/UiIds.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "shell/LevelGridPanel.h"
#include "shell/PanelHelpers.h"
#include "shell/Tooltip.h"
#include "tests/panels/PanelTestSupport.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"

namespace {

class LevelGridTest : public PanelTest {
protected:
    // A grid in a 600 x 300 host at (100, 50), with its two labels; slots 0 (loaded), 1
    // (placeholder) and 7 (loaded) hold levels.
    void makeGrid() {
        host = attachHost(87, 100.0f, 50.0f, 600.0f, 300.0f);
        title = addLabel(*host, 3001);
        name = addLabel(*host, 3002);
        grid = new LevelGridPanel(*host);
        grid->setLabels(title, name);
        set.setName(u"My set");
        set.setLevelAt(0, makeLevel(u"First"));
        set.setLevelAt(1, makeLevel(u"Waiting", false));
        set.setLevelAt(7, makeLevel(u"Seventh", true, 32, 20));
        grid->setLevelSet(&set, true);
        step(16, 0, 0);
    }
    // The screen point inside slot's picture.
    int slotScreenX(int slot) const { return int(host->x + grid->slotX(slot)) + 10; }
    int slotScreenY(int slot) const { return int(host->y + grid->slotY(slot)) + 10; }

    UiElement* host = nullptr;
    UiLabel* title = nullptr;
    UiLabel* name = nullptr;
    LevelGridPanel* grid = nullptr;
    LevelSet set;
};

TEST_F(LevelGridTest, CoversItsHostAndLaysOutFifteenSlots) {
    struct Case {
        float hostW, hostH;
        int slot;
        float x, y;
    };
    const Case cases[] = {
        {600, 300, 0, 45, 20},   {600, 300, 7, 45 + 208, 20 + 90}, {600, 300, 4, 45 + 416, 20},
        {600, 300, 14, 461, 200}, {510, 260, 0, 0, 0},               {510, 260, 10, 0, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hostW << " x " << c.hostH << " slot " << c.slot);
        UiElement* const gridHost = putTree(87, new UiElement(30, 40, c.hostW, c.hostH));
        auto* const panel = new LevelGridPanel(*gridHost);
        EXPECT_EQ(panel->parent(), gridHost);
        EXPECT_EQ(panel->x, 0.0f);
        EXPECT_EQ(panel->y, 0.0f);
        EXPECT_EQ(panel->w, c.hostW);
        EXPECT_EQ(panel->h, c.hostH);
        EXPECT_EQ(panel->slotX(c.slot), c.x);
        EXPECT_EQ(panel->slotY(c.slot), c.y);
        const UiImage* const picture = panel->cell(c.slot);
        EXPECT_EQ(picture->x, c.x);
        EXPECT_EQ(picture->y, c.y);
        EXPECT_EQ(picture->w, 94.0f);
        EXPECT_EQ(picture->h, 80.0f);
        EXPECT_FALSE(picture->flags & kUiVisible);
        EXPECT_EQ(picture->texture, nullptr);
        EXPECT_EQ(picture->colour, 0x8040FF40u);
        EXPECT_EQ(panel->countDescendants(), 30);
        // Each picture follows its outline, one pixel outside it all round.
        int outlines = 0;
        for (UiElement* child = panel->firstChild(); child; child = child->nextSibling()) {
            if (child->typeId() != kUiTypeShape) {
                continue;
            }
            const auto* outline = static_cast<const UiShape*>(child);
            if (outline->x == c.x - 1 && outline->y == c.y - 1) {
                ++outlines;
                EXPECT_EQ(outline->w, 96.0f);
                EXPECT_EQ(outline->h, 82.0f);
                EXPECT_EQ(outline->shape, kUiShapeRect);
                EXPECT_EQ(outline->lineWidth, 1);
                EXPECT_EQ(outline->colour, 0xFF00FF00u);
            }
        }
        EXPECT_EQ(outlines, 1);
        EXPECT_EQ(panel->selected, -1);
        EXPECT_EQ(panel->hover, -1);
        EXPECT_FALSE(panel->selectable);
        EXPECT_EQ(panel->levelSet, nullptr);
    }
}

TEST_F(LevelGridTest, ShowsASetAndSelectsSlots) {
    makeGrid();
    EXPECT_EQ(str(title->text()), u"My set");
    EXPECT_EQ(str(name->text()), u"");
    // Pictures of the levels' previews, whole; empty slots show nothing.
    ASSERT_NE(grid->cell(7)->texture, nullptr);
    EXPECT_EQ(grid->cell(7)->texture->width, 32u);
    EXPECT_EQ(grid->cell(7)->sourceRect.w, 32.0f);
    EXPECT_EQ(grid->cell(7)->sourceRect.h, 20.0f);
    EXPECT_NE(grid->cell(1)->texture, nullptr);
    EXPECT_EQ(grid->cell(2)->texture, nullptr);

    // Not selectable: nothing is chosen and nothing is reported.
    grid->selectSlot(7);
    EXPECT_EQ(grid->selected, -1);
    EXPECT_EQ(grid->selectedLevel(), nullptr);

    grid->setSelectable(true);
    grid->selectSlot(7);
    EXPECT_EQ(grid->selectedSlot(), 7);
    EXPECT_EQ(grid->selectedLevel(), set.levelAt(7));
    EXPECT_EQ(str(name->text()), u"Seventh");
    grid->selectSlot(3);
    EXPECT_EQ(grid->selectedSlot(), 3);
    EXPECT_EQ(grid->selectedLevel(), nullptr);
    EXPECT_EQ(str(name->text()), u"Empty");
    grid->selectSlot(15);
    EXPECT_EQ(grid->selectedSlot(), -1);

    // A level replaced in its slot shows its own picture once the grid is refreshed; a set shown
    // without its name leaves the title alone.
    set.setLevelAt(7, makeLevel(u"New", true, 8, 8));
    grid->refreshThumbnails();
    EXPECT_EQ(grid->cell(7)->texture->width, 8u);
    grid->selectSlot(7);
    LevelSet other;
    grid->setLevelSet(&other, false);
    EXPECT_EQ(str(title->text()), u"My set");
    EXPECT_EQ(str(name->text()), u"");
    EXPECT_EQ(grid->cell(7)->texture, nullptr);

    // Turning selection off (or on) drops the selection.
    grid->setLevelSet(&set, true);
    grid->selectSlot(0);
    grid->setSelectable(false);
    EXPECT_EQ(grid->selected, -1);
    EXPECT_EQ(grid->selectedSlot(), -1);
}

TEST_F(LevelGridTest, MouseOverAndClicksOnSlots) {
    enum Backdrop { None, Message, FileDialog };
    struct Case {
        const char* what;
        bool selectable;
        int slot;            // -1: the gap between slots 0 and 1
        int selectedBefore;  // selected first (selectable grids only)
        Backdrop backdrop;
        bool takesMouse;
        const char16_t* tooltip; // null: none
        bool consumed;
        bool clicks;
        int selectedAfter;
        const char16_t* nameAfter;
    };
    const Case cases[] = {
        {"not selectable, a loaded level", false, 0, -1, None, true, u"First", true, true, -1, u""},
        {"not selectable, a placeholder", false, 1, -1, None, false, u"Waiting", true, true, -1,
         u""},
        {"not selectable, an empty slot", false, 3, -1, None, false, u"Empty", true, true, -1, u""},
        {"selectable, an empty slot", true, 3, -1, None, true, u"Empty", true, true, 3, u"Empty"},
        {"selectable, a placeholder", true, 1, -1, None, true, u"Waiting", true, true, 1,
         u"Waiting"},
        {"selectable, a loaded level", true, 7, 0, None, true, u"Seventh", true, true, 7,
         u"Seventh"},
        {"selectable, the selected slot", true, 7, 7, None, true, u"Seventh", true, false, 7,
         u"Seventh"},
        {"under the message box", true, 7, 0, Message, false, nullptr, false, false, 0, u"First"},
        {"under the file dialog", true, 7, 0, FileDialog, false, nullptr, false, false, 0,
         u"First"},
        {"between two slots", true, -1, 0, None, false, nullptr, false, false, 0, u"First"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeGrid();
        grid->setSelectable(c.selectable);
        if (c.selectedBefore >= 0) {
            grid->selectSlot(c.selectedBefore);
        }
        if (c.backdrop != None) {
            gUiRoot->addChild(resources.trees.get(
                c.backdrop == Message ? uiid::tree::kMessageBackdrop : kFileDialogBackdropTree));
        }
        sounds.played.clear();
        const int x = c.slot >= 0 ? slotScreenX(c.slot) : int(host->x + grid->slotX(0)) + 97;
        const int y = c.slot >= 0 ? slotScreenY(c.slot) : slotScreenY(0);
        step(16, x, y, true);
        EXPECT_EQ(gUiHasMouse, c.takesMouse);
        EXPECT_EQ(str(tooltipText()), str(c.tooltip));
        EXPECT_EQ(gInput->pressed == 0, c.consumed);
        EXPECT_EQ(sounds.played.size(), c.clicks ? 1u : 0u);
        EXPECT_EQ(grid->selected, c.selectedAfter);
        EXPECT_EQ(str(name->text()), str(c.nameAfter));
        EXPECT_EQ(grid->hover, c.backdrop != None ? -1 : c.slot);
        for (int tree : {int(uiid::tree::kMessageBackdrop), kFileDialogBackdropTree}) {
            gUiRoot->removeChild(resources.trees.get(tree));
        }
    }
}

TEST_F(LevelGridTest, DrawsPicturesWashesAndPulses) {
    makeGrid();
    grid->setSelectable(true);
    grid->selectSlot(7);
    // A quarter of the way through the pulse: half bright.
    grid->blink = 0.25f;
    // The mouse over slot 0: hovered, not selected.
    step(0, slotScreenX(0), slotScreenY(0));
    ASSERT_EQ(grid->hover, 0);
    renderUi();

    Texture* const first = grid->cell(0)->texture;
    Texture* const waiting = grid->cell(1)->texture;
    Texture* const seventh = grid->cell(7)->texture;
    // The pictures' sprites (the labels draw their letters as sprites too).
    std::vector<RecordedCall> sprites;
    for (const RecordedCall& call : renderer.callsNamed("drawSpriteTinted")) {
        if (call.texture == first || call.texture == waiting || call.texture == seventh) {
            sprites.push_back(call);
        }
    }
    // Slot 0 white, slot 1 (a placeholder) pulsing at half alpha, slot 7 white and then its
    // selection pulse.
    ASSERT_EQ(sprites.size(), 4u);
    EXPECT_EQ(sprites[0].texture, first);
    EXPECT_EQ(sprites[0].colours[0], 0xFFFFFFFFu);
    EXPECT_EQ(sprites[1].texture, waiting);
    EXPECT_EQ(sprites[1].colours[0], 0x7FFFFFFFu);
    EXPECT_EQ(sprites[2].texture, seventh);
    EXPECT_EQ(sprites[2].colours[0], 0xFFFFFFFFu);
    EXPECT_EQ(sprites[3].texture, seventh);
    EXPECT_EQ(sprites[3].colours[0], 0x7FFFFFFFu);
    // The picture of slot 7 sits inside its outline.
    EXPECT_EQ(sprites[2].values[0], 100.0f + 45 + 208);
    EXPECT_EQ(sprites[2].values[1], 50.0f + 20 + 90);
    // The hovered slot's wash, at half the UI alpha.
    const std::vector<RecordedCall> washes = renderer.callsNamed("fillRect");
    ASSERT_EQ(washes.size(), 1u);
    EXPECT_EQ(washes[0].color, 0x80FFFFFFu);
    EXPECT_EQ(washes[0].values, (std::vector<float>{145, 70, 94, 80}));
    // Blend modes are put back: alpha blending for the pictures and the renderer.
    for (Texture* texture : {first, waiting, seventh}) {
        EXPECT_EQ(texture->blendMode, kBlendAlpha);
    }
    EXPECT_EQ(renderer.callsNamed("setBlendMode").back().values[0], float(kBlendAlpha));
    EXPECT_FALSE(grid->cell(7)->flags & kUiVisible);

    // An empty slot selected: a wash at three quarters of the UI alpha, which the panel's own
    // alpha scales.
    grid->selectSlot(4);
    grid->alpha = 128;
    step(0, 0, 0);
    renderUi();
    const std::vector<RecordedCall> selectedWash = renderer.callsNamed("fillRect");
    ASSERT_EQ(selectedWash.size(), 1u);
    EXPECT_EQ(selectedWash[0].color, 0x60FFFFFFu);
    // The placeholder's pulse follows the UI alpha too (128 of 256: a quarter bright).
    int placeholderDraws = 0;
    for (const RecordedCall& call : renderer.callsNamed("drawSpriteTinted")) {
        if (call.texture == waiting) {
            ++placeholderDraws;
            EXPECT_EQ(call.colours[0], 0x3FFFFFFFu);
        }
    }
    EXPECT_EQ(placeholderDraws, 1);
}

} // namespace
