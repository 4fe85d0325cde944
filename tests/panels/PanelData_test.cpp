#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "assets/ui/UiIds.h"
#include "core/Stream.h"
#include "shell/HighScorePanel.h"
#include "shell/LevelGridPanel.h"
#include "shell/ResultsPanel.h"
#include "shell/WorldSelectPanel.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

// The game's own UI definition, as the data step built it.
class PanelDataTest : public ::testing::Test {
protected:
    PanelDataTest() {
        std::ifstream in(TW_BINARY_DIR "/data/ui/ui.uie", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        loaded = !bytes.empty() && resources.read(stream);
        gUiResources = &resources;
    }
    ~PanelDataTest() override { gUiResources = nullptr; }

    UiElement* find(int id) { return resources.trees.findElement(id); }

    RecordingRenderer renderer;
    std::vector<std::uint8_t> bytes;
    UiResources resources;
    bool loaded = false;
};

bool isLabel(const UiElement* e) {
    return e && (e->typeId() == kUiTypeLabel || e->typeId() == kUiTypeWaveLabel);
}

// Every panel is made over its host as the game builds it after loading, and finds in the
// definition everything it fills, moves and enables, of the kind it needs.
TEST_F(PanelDataTest, EveryPanelFindsItsElements) {
    ASSERT_TRUE(loaded) << "build the data target first";

    // The level grid: a host that holds the 510 x 260 grid, and its two labels.
    UiElement* const gridHost = find(uiid::element::kLevelGridHost);
    ASSERT_NE(gridHost, nullptr);
    EXPECT_GE(gridHost->w, LevelGridPanel::kGridWidth);
    EXPECT_GE(gridHost->h, LevelGridPanel::kGridHeight);
    EXPECT_TRUE(isLabel(find(uiid::element::kLevelSetTitle)));
    EXPECT_TRUE(isLabel(find(uiid::element::kLevelSlotName)));
    auto* const grid = new LevelGridPanel(*gridHost);
    EXPECT_EQ(grid->parent(), gridHost);

    // World select: two rows of five 120 x 96 cells fill the host exactly.
    UiElement* const levelsHost = find(uiid::element::kWorldLevelsHost);
    ASSERT_NE(levelsHost, nullptr);
    auto* const world = new WorldSelectPanel(*levelsHost);
    EXPECT_EQ(world->cellX(4) + WorldSelectPanel::kCellWidth, levelsHost->w);
    EXPECT_EQ(world->cellY(5) + WorldSelectPanel::kCellHeight, levelsHost->h);
    EXPECT_GT(world->cellY(5), WorldSelectPanel::kCellHeight);
    for (int id : {int(uiid::element::kWorldTitle), int(uiid::element::kWorldTitleFading)}) {
        const UiElement* const title = find(id);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->typeId(), kUiTypeImage);
        EXPECT_EQ(title->w, 256.0f);
        EXPECT_EQ(title->h, 128.0f);
        EXPECT_EQ(static_cast<const UiImage*>(title)->texture, nullptr);
    }
    // The arrows: their first child holds the tooltip text, and inside them the elements 209
    // and 210 take the clicks.
    for (int id : {int(uiid::element::kWorldPreviousHost), int(uiid::element::kWorldNextHost)}) {
        UiElement* const arrow = find(id);
        ASSERT_NE(arrow, nullptr);
        ASSERT_TRUE(isLabel(arrow->firstChild()));
        EXPECT_NE(static_cast<const UiLabel*>(arrow->firstChild())->text()[0], u'\0');
        EXPECT_NE(arrow->findChild(id == uiid::element::kWorldPreviousHost ? 209 : 210), nullptr);
    }
    // The bar's two buttons are option items: a highlight first, the caption second.
    UiElement* const bar = resources.trees.get(uiid::tree::kWorldSelectBar);
    for (int id : {int(uiid::element::kWorldStartButton), int(uiid::element::kWorldBackButton)}) {
        UiElement* const button = bar->findChild(std::int16_t(id));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->firstChild(), nullptr);
        EXPECT_TRUE(isLabel(button->firstChild()->nextSibling()));
    }
    EXPECT_TRUE(isLabel(resources.trees.get(uiid::tree::kWorldPlayerName)));

    // Results: the six labels, the record lines waving ones.
    UiElement* const resultsHost = resources.trees.get(uiid::tree::kResultsPanel);
    auto* const results = new ResultsPanel(*resultsHost);
    EXPECT_NE(results->scoreLabel, nullptr);
    EXPECT_NE(results->timeLabel, nullptr);
    EXPECT_NE(results->bestScoreLabel, nullptr);
    EXPECT_NE(results->bestTimeLabel, nullptr);
    EXPECT_NE(results->fadingLabel, nullptr);
    EXPECT_NE(results->incomingLabel, nullptr);

    // High scores: ten rows 40 px apart from 14 px down.
    UiElement* const scoresHost = find(uiid::element::kHighScoreHost);
    ASSERT_NE(scoresHost, nullptr);
    EXPECT_GE(scoresHost->h, HighScorePanel::kTop + 10 * HighScorePanel::kRowPitch);
    new HighScorePanel(*scoresHost);

    // The texts the panels cite.
    for (int id : {99, 100, 101, 102, 103, 104, 105, 106, 126, 195, 196, 197, 221}) {
        ASSERT_NE(resources.strings.get(id), nullptr);
        EXPECT_NE(resources.strings.get(id)[0], u'\0') << "text " << id;
    }
    const RectF* const done = resources.rects.get(uiid::rect::kLevelDone);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->w, 20.0f);
    EXPECT_NE(resources.images.get(uiid::image::kLevelMarks), nullptr);
}

} // namespace
