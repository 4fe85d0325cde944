/*
 * Drives a WorldSelectPanel through simulated frames and checks its public fields, the flags of
 * the elements around it and the draw calls it leaves in a recording renderer. The fixture builds
 * the page, arrows, titles and start button by name id, and creates the panel last, over the
 * levels host. Tests set a world, advance time and the mouse with step, then call renderUi when
 * they need sprites. World changes run through current, the world chosen, and shown, the world
 * whose levels are drawn; much of the checking is about the time when these two differ.
 */
#include <gtest/gtest.h>

#include <memory>

#include "assets/ui/UiIds.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "shell/GameResources.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/Tooltip.h"
#include "shell/WorldSelectPanel.h"
#include "tests/panels/PanelTestSupport.h"
#include "ui/UiElements.h"

namespace {

// The element pointers are borrowed: the fixture adds the elements to the tree and never deletes
// them. Only the world pictures are owned here, through pictures.
class WorldSelectTest : public PanelTest {
protected:
    WorldSelectTest() {
        for (int b = 0; b < kWorldBankCount; ++b) {
            setBank(b, 10);
            // The global table holds just the raw pointer, so pictures must live as long as
            // anything draws from it. The 256 x 128 size comes back as the title's source
            // rectangle in the cross-fade test.
            pictures[b].reset(createTexture(256, 128, nullptr));
            gBankImages[b] = pictures[b].get();
        }
        // The page sits at the screen's origin, so positions of its direct children are also
        // screen positions, which the click helpers and expected sprite coordinates rely on.
        page = attachHost(38, 0, 0, 800, 600);
        titleFading = addImage(*page, uiid::element::kWorldTitleFading);
        title = addImage(*page, uiid::element::kWorldTitle);
        previousArrow = new UiElement(10, 10, 48, 48);
        previousArrow->nameId = uiid::element::kWorldPreviousHost;
        page->addChild(previousArrow);
        nextArrow = new UiElement(600, 10, 48, 48);
        nextArrow->nameId = uiid::element::kWorldNextHost;
        page->addChild(nextArrow);
        auto* levelsHost = new UiElement(100, 200, 664, 208);
        levelsHost->nameId = uiid::element::kWorldLevelsHost;
        page->addChild(levelsHost);
        UiElement* const bar = attachHost(40, 0, 540, 800, 60);
        startButton = new UiElement(600, 10, 160, 32);
        startButton->nameId = uiid::element::kWorldStartButton;
        // A child is needed because the start button's enabled state must reach its content too,
        // which the start button test checks through firstChild.
        startButton->addChild(new UiElement(0, 0, 160, 32));
        bar->addChild(startButton);
        panel = new WorldSelectPanel(*levelsHost);
    }

    // Screen point inside the cell of slot (cells 136 apart, rows 112 apart, from (100, 200)).
    static int cellScreenX(int slot) { return 100 + 136 * (slot % 5) + 60; }
    // The added 60 and 48 are half of a 120 x 96 cell, so the point is its centre. Slot 7 is
    // column 2 of row 1: x = 100 + 272 + 60 = 432, y = 200 + 112 + 48 = 360.
    static int cellScreenY(int slot) { return 200 + 112 * (slot / 5) + 48; }

    // The previews drawn by the last render: sprites of neither the font, the marks nor the
    // world pictures.
    std::vector<RecordedCall> previewSprites() const {
        // Draw order is kept, so an index into the result is a slot number until a selected level
        // adds its second sprite.
        std::vector<RecordedCall> out;
        for (const RecordedCall& call : renderer.callsNamed("drawSpriteTinted")) {
            bool picture = false;
            for (const std::unique_ptr<Texture>& p : pictures) {
                picture = picture || call.texture == p.get();
            }
            if (!picture && call.texture != resources.images.get(0) &&
                call.texture != resources.images.get(uiid::image::kLevelMarks)) {
                out.push_back(call);
            }
        }
        return out;
    }
    std::vector<RecordedCall> markSprites() const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& call : renderer.callsNamed("drawSpriteTinted")) {
            if (call.texture == resources.images.get(uiid::image::kLevelMarks)) {
                out.push_back(call);
            }
        }
        return out;
    }

    // Bank 0 level 0 and bank 1 levels 0-4 done: bank 1 levels 0-5 and bank 2 level 0 are open.
    // Bank 2 levels 0-2 done: bank 2 levels 0-3 are open, 4-9 locked.
    Profile& playerWithProgress() {
        Profile& p = useProfile("Ann");
        // Each mask has one bit per level, lowest first: 0x1F sets bits 0 to 4, and 0x7 sets bits
        // 0 to 2. A level is open when it is done or is the next one after those done.
        p.progress[0] = 0x1;
        p.progress[1] = 0x1F;
        p.progress[2] = 0x7;
        return p;
    }

    std::unique_ptr<Texture> pictures[kWorldBankCount];
    UiElement* page = nullptr;
    UiImage* title = nullptr;
    UiImage* titleFading = nullptr;
    UiElement* previousArrow = nullptr;
    UiElement* nextArrow = nullptr;
    UiElement* startButton = nullptr;
    WorldSelectPanel* panel = nullptr;
};

TEST_F(WorldSelectTest, StartsOnTheFirstWorldAndClearsTheTitles) {
    EXPECT_EQ(panel->w, 664.0f);
    EXPECT_EQ(panel->h, 208.0f);
    EXPECT_EQ(panel->x, 0.0f);
    EXPECT_EQ(panel->current, 0);
    EXPECT_EQ(panel->shown, 0);
    EXPECT_EQ(panel->selectedLevel, -1);
    EXPECT_EQ(panel->selectedWorld, -1);
    EXPECT_EQ(panel->fade, 1.0f);
    EXPECT_TRUE(panel->fadingIn);
    EXPECT_EQ(title->texture, nullptr);
    EXPECT_EQ(titleFading->texture, nullptr);
    // Column pitch (w - 600) / 4 + 120, row pitch h - 96.
    EXPECT_EQ(panel->cellX(4), 4 * 136.0f);
    // With w = 664 and h = 208 the pitches are (664 - 600) / 4 + 120 = 136 and 208 - 96 = 112.
    // Slot 5 is the first cell of the second row. The screen helpers of the fixture hard-code the
    // same two pitches.
    EXPECT_EQ(panel->cellY(5), 112.0f);
}

TEST_F(WorldSelectTest, StepsBetweenWorldsWithinTheBanks) {
    struct Case {
        int world;
        bool forward;
        int current, shown;
        bool fadingIn;
        bool previousShown, nextShown; // the arrows after the step
    };
    // The arrows follow current, not shown: going back from world 1 hides the previous arrow at
    // once, although world 1 is still the one drawn.
    const Case cases[] = {
        {8, true, 8, 8, true, true, false},  // next on the last world does nothing
        {0, false, 0, 0, true, false, true}, // previous on the first does nothing
        {3, true, 4, 3, false, true, true},  {1, false, 0, 1, false, false, true},
        {7, true, 8, 7, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "world " << c.world << (c.forward ? " next" : " back"));
        panel->setWorld(c.world, -1);
        // A step that succeeds leaves fadingIn false, so both fade fields are put back by hand to
        // start each row with the levels fully shown.
        panel->fade = 1.0f;
        panel->fadingIn = true;
        c.forward ? panel->next() : panel->previous();
        EXPECT_EQ(panel->current, c.current);
        EXPECT_EQ(panel->shown, c.shown);
        EXPECT_EQ(panel->fadingIn, c.fadingIn);
        EXPECT_EQ(panel->fade, 1.0f);
        // The arrow flags are brought up to date by a frame, not by next or previous. Zero
        // milliseconds keeps the fade where it is.
        step(0, 0, 0);
        EXPECT_EQ(bool(previousArrow->flags & kUiVisible), c.previousShown);
        EXPECT_EQ(bool(nextArrow->flags & kUiVisible), c.nextShown);
    }
}

TEST_F(WorldSelectTest, CrossFadesTheTitlesThenFadesTheNewLevelsIn) {
    playerWithProgress();
    panel->setWorld(2, -1);
    panel->next();
    struct Sample {
        int ms; // since next
        float fade;
        bool fadingIn;
        int shown;
        int titleAlpha;       // the world coming in (3), element 1041
        int fadingTitleAlpha; // the world shown, element 1048
        int panelAlpha;
    };
    // Each half takes 500 ms. The titles swap completely in the first half, while the levels use
    // both: out to 0, then in again. At 250 ms the new title has 0.5 x 255 = 127 and the old one
    // the remaining 255 - 127 = 128. World 3 becomes the world shown only when the fade reaches 0.
    const Sample samples[] = {
        {0, 1.0f, false, 2, 0, 255, 255},     {250, 0.5f, false, 2, 127, 128, 127},
        {500, 0.0f, true, 3, 255, 0, 0},      {750, 0.5f, true, 3, 255, 0, 127},
        {1000, 1.0f, true, 3, 255, 0, 255},   {1250, 1.0f, true, 3, 255, 0, 255},
    };
    // Time runs on across the samples, so each one adds just the difference to the one before. A
    // 125 ms step moves the fade by 0.25, which a float holds exactly; that is why fade can be
    // compared with EXPECT_EQ.
    int at = 0;
    for (const Sample& s : samples) {
        SCOPED_TRACE(testing::Message() << s.ms << " ms");
        for (; at < s.ms; at += 125) {
            step(125, 0, 0);
        }
        EXPECT_EQ(panel->fade, s.fade);
        EXPECT_EQ(panel->fadingIn, s.fadingIn);
        EXPECT_EQ(panel->shown, s.shown);
        EXPECT_EQ(panel->current, 3);
        renderUi();
        EXPECT_EQ(title->texture, gBankImages[3]);
        EXPECT_EQ(titleFading->texture, gBankImages[s.shown]);
        EXPECT_EQ(int(title->colour >> 24), s.titleAlpha);
        EXPECT_EQ(int(titleFading->colour >> 24), s.fadingTitleAlpha);
        EXPECT_EQ(title->sourceRect.w, 256.0f);
        EXPECT_EQ(title->sourceRect.h, 128.0f);
        EXPECT_EQ(panel->alpha, s.panelAlpha);
        // The levels drawn are those of the world shown.
        const std::vector<RecordedCall> sprites = previewSprites();
        // With no level selected none is drawn twice. All ten are still submitted at alpha 0, in
        // the 500 ms sample.
        ASSERT_EQ(sprites.size(), 10u);
        EXPECT_EQ(sprites[0].colours[0] >> 24, std::uint32_t(s.panelAlpha));
    }
}

TEST_F(WorldSelectTest, LevelsOfTheWorldFadingOutCannotBeChosen) {
    playerWithProgress();
    panel->setWorld(1, -1);
    panel->next();
    // After 125 ms world 1 is still shown, and its level 0 is open, as is level 0 of world 2. Only
    // the running fade can keep this click from choosing a level, and the press stays in the input
    // for others.
    step(125, cellScreenX(0), cellScreenY(0), true);
    EXPECT_NE(gInput->pressed, 0u);
    EXPECT_EQ(tooltipText(), nullptr);
    EXPECT_EQ(panel->selectedLevel, -1);
}

TEST_F(WorldSelectTest, OnlyOpenLevelsTakeTheMouseAndTheirClicks) {
    struct Case {
        const char* what;
        bool withProfile;
        int world, slot;
        int selectedBefore; // in the same world
        bool open;
        bool clicks;
    };
    // Pressing the level already selected still takes the mouse and uses up the press, but makes
    // no sound. A press on a locked level leaves the earlier selection alone. Without a profile
    // even the first level of the first world is locked.
    const Case cases[] = {
        {"an open level", true, 2, 1, -1, true, true},
        {"the last open level", true, 2, 3, 0, true, true},
        {"the selected level", true, 2, 3, 3, true, false},
        {"a locked level", true, 2, 4, 0, false, false},
        {"a locked world", true, 3, 0, -1, false, false},
        {"no profile", false, 0, 0, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withProfile) {
            playerWithProgress();
        } else {
            gProfileList.setCurrent(nullptr);
        }
        panel->setWorld(c.world, c.selectedBefore);
        sounds.played.clear();
        step(16, cellScreenX(c.slot), cellScreenY(c.slot), true);
        EXPECT_EQ(gUiHasMouse, c.open);
        EXPECT_EQ(str(tooltipText()), c.open ? str(gWorldSets[c.world]->levelAt(c.slot)->name.c_str())
                                             : u"");
        // An open level clears the press so that nothing else reacts to it; a locked one leaves it
        // set.
        EXPECT_EQ(gInput->pressed == 0, c.open);
        EXPECT_EQ(sounds.played.size(), c.clicks ? 1u : 0u);
        EXPECT_EQ(panel->selectedLevel, c.open ? c.slot : c.selectedBefore);
        // setWorld records the world even when it is given -1 as the level, as the locked world
        // row shows.
        EXPECT_EQ(panel->selectedWorld, c.world);

        // Locked levels are drawn grey, open ones white.
        renderUi();
        // (The selected level is drawn a second time, right after itself.)
        const std::vector<RecordedCall> sprites = previewSprites();
        ASSERT_GE(sprites.size(), 10u);
        const int selected = panel->selectedLevel;
        // The extra sprite of a selected level shifts those after it by one. In the locked level
        // row, slot 4 with level 0 selected is at index 5; when the slot is itself the selected
        // one, its first sprite is still at its own index.
        const std::size_t at = std::size_t(c.slot + (selected >= 0 && selected < c.slot ? 1 : 0));
        EXPECT_EQ(sprites[at].colours[0] & 0xFFFFFF, c.open ? 0xFFFFFFu : 0x404040u);
    }
}

TEST_F(WorldSelectTest, TheStartButtonFollowsTheSelectedLevelsWorld) {
    playerWithProgress();
    panel->setWorld(2, -1);
    step(16, 0, 0);
    EXPECT_FALSE(startButton->flags & kUiEnabled);

    step(16, cellScreenX(3), cellScreenY(3), true);
    ASSERT_EQ(panel->selectedLevel, 3);
    // The button is read after a further frame, with the mouse moved off the cells and no press.
    step(16, 0, 0);
    EXPECT_TRUE(startButton->flags & kUiEnabled);
    EXPECT_TRUE(startButton->firstChild()->flags & kUiEnabled);

    // The selection stays in world 2 while current becomes 3. The button goes off on the next
    // frame, long before the fade has replaced the levels shown.
    panel->next();
    step(16, 0, 0);
    EXPECT_FALSE(startButton->flags & kUiEnabled);
    EXPECT_FALSE(startButton->firstChild()->flags & kUiEnabled);
    // 100 frames of 16 ms make 1600 ms, more than the 1000 ms that fading out and in takes, so
    // world 3 has fully arrived.
    for (int i = 0; i < 100; ++i) {
        step(16, 0, 0);
    }
    EXPECT_EQ(panel->shown, 3);
    EXPECT_FALSE(startButton->flags & kUiEnabled);

    panel->previous();
    step(16, 0, 0);
    // Coming back enables the button after one frame, though world 3 is still fading out: what
    // counts is that current equals selectedWorld. The selected level was kept all along.
    EXPECT_TRUE(startButton->flags & kUiEnabled);
    EXPECT_EQ(panel->selectedWorld, 2);
    EXPECT_EQ(panel->selectedLevel, 3);
}

TEST_F(WorldSelectTest, DrawsMarksNumbersAndTheSelectionPulse) {
    Profile& p = playerWithProgress();
    // Replaces the ten levels from the fixture before the world is set, leaving one full row and a
    // single cell in the second.
    setBank(2, 6);
    panel->setWorld(2, 1);
    panel->blink = 0.25f;
    step(0, 0, 0);
    renderUi();

    // Six levels: six previews, the selected one once more.
    const std::vector<RecordedCall> sprites = previewSprites();
    ASSERT_EQ(sprites.size(), 7u);
    // The values are left, top, right and bottom on the screen, then the same for the source. Slot
    // 1 starts at 100 + 136 = 236 and is 120 x 96.
    EXPECT_EQ(sprites[1].values, (std::vector<float>{236, 200, 356, 296, 0, 0, 16, 12}));
    EXPECT_EQ(sprites[2].texture, sprites[1].texture);
    // The order of truncation matters: 0.5 x 255 is cut to 127, and 127 x 255 / 256 is cut to 126,
    // which is 0x7E. Keeping 127.5 for the second product would give 0x7F.
    EXPECT_EQ(sprites[2].colours[0], 0x7EFFFFFFu); // (0.5 x 255) x 255 / 256
    EXPECT_EQ(sprites[1].texture->blendMode, kBlendAlpha);

    // Marks: finished levels 0-2 show the tick, the rest the ring, in the cell colour.
    const std::vector<RecordedCall> marks = markSprites();
    ASSERT_EQ(marks.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool done = p.isLevelCompleted(i, 2);
        EXPECT_EQ(done, i < 3);
        const float cx = 100.0f + 136.0f * float(i % 5);
        const float cy = 200.0f + 112.0f * float(i / 5);
        // A mark is 20 x 20, set 4 pixels in from the cell's corner. The ring fills columns 0 to
        // 20 of the marks image and the tick columns 20 to 40. Level 3 is open but unfinished, so
        // it has a white ring.
        EXPECT_EQ(marks[std::size_t(i)].values,
                  (std::vector<float>{cx + 4, cy + 4, cx + 24, cy + 24, done ? 20.0f : 0.0f, 0,
                                      done ? 40.0f : 20.0f, 20}));
        EXPECT_EQ(marks[std::size_t(i)].colours[0] & 0xFFFFFF, i < 4 ? 0xFFFFFFu : 0x404040u);
    }

    // Numbers: a dark shadow two pixels down and right, then the number in the cell colour.
    std::vector<RecordedCall> glyphs;
    for (const RecordedCall& call : renderer.callsNamed("drawSpriteTinted")) {
        if (call.texture == resources.images.get(0)) {
            glyphs.push_back(call);
        }
    }
    // Six one-digit numbers, each drawn twice: slot n has its shadow at index 2n and its number at
    // 2n + 1. Index 11 is therefore the number of slot 5, in the second row and locked.
    ASSERT_EQ(glyphs.size(), 12u);
    EXPECT_EQ(glyphs[2].values[0], 236.0f + 6);
    EXPECT_EQ(glyphs[2].values[1], 200.0f + 96 - 14);
    EXPECT_EQ(glyphs[2].colours[0], 0xFF202020u);
    EXPECT_EQ(glyphs[3].values[0], 236.0f + 4);
    EXPECT_EQ(glyphs[3].values[1], 200.0f + 96 - 16);
    EXPECT_EQ(glyphs[3].colours[0], 0xFFFFFFFFu);
    EXPECT_EQ(glyphs[11].values[0], 100.0f + 4);
    EXPECT_EQ(glyphs[11].values[1], 312.0f + 96 - 16);
    EXPECT_EQ(glyphs[11].colours[0], 0xFF404040u);

    // A selection beyond the world's levels is dropped when drawn.
    panel->selectedLevel = 6;
    // Valid slots are 0 to 5, so 6 is the first one outside. Rendering alone resets it, without a
    // frame in between, and no second preview is drawn.
    renderUi();
    EXPECT_EQ(panel->selectedLevel, -1);
    EXPECT_EQ(previewSprites().size(), 6u);
}

} // namespace
