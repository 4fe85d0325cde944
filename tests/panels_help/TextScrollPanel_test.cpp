#include <gtest/gtest.h>

#include "assets/ui/UiIds.h"
#include "shell/TextScrollPanel.h"
#include "tests/shell_ui/ShellUiFixture.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

namespace {

class TextScrollPanelTest : public ::testing::Test {
protected:
    TextScrollPanelTest() : ui([] { return compileGameUi({"toolkit.uis", "panels_help.uis"}); }) {
        host = gUiResources->trees.findElement(uiid::element::kCreditsHost);
        text = gUiResources->trees.findElement(uiid::element::kCreditsText);
    }

    ShellUi ui;
    UiElement* host = nullptr;
    UiElement* text = nullptr;
};

} // namespace

TEST_F(TextScrollPanelTest, TakesTheTextOutOfItsTreeAndStartsItBelowThePanel) {
    ASSERT_NE(host, nullptr);
    ASSERT_NE(text, nullptr);
    const UiElement* const oldParent = text->parent();
    auto* const panel = new TextScrollPanel(*host);
    EXPECT_EQ(panel->parent(), host);
    EXPECT_EQ(panel->text, text);
    EXPECT_EQ(text->parent(), panel);
    EXPECT_NE(oldParent, panel);
    EXPECT_EQ(oldParent->firstChild(), panel) << "the text left its old place in the tree";
    EXPECT_FLOAT_EQ(panel->w, host->w);
    EXPECT_FLOAT_EQ(panel->h, host->h);
    ASSERT_NE(panel->clipRect, nullptr);
    EXPECT_FLOAT_EQ(panel->clipRect->w, host->w);
    EXPECT_FLOAT_EQ(panel->clipRect->h, host->h);
    EXPECT_FLOAT_EQ(panel->scrollY, host->h);
    EXPECT_FLOAT_EQ(text->y, host->h);
    // The credits are taller than the window they rise through.
    EXPECT_GT(text->h, host->h);
}

// The text starts again from the bottom edge in the step its top passes minus its height, and
// only then: it is wholly above the panel before and wholly below it after, never at both ends.
TEST_F(TextScrollPanelTest, ScrollWrap) {
    ASSERT_NE(host, nullptr);
    auto* const panel = new TextScrollPanel(*host);
    ASSERT_NE(panel->text, nullptr);
    const float th = panel->text->h;
    const float ph = panel->h;
    const struct {
        float start;
        int ms;
        float expected;
    } cases[] = {
        {ph, 16, ph - 0.512f},                 // an ordinary step: 32 px a second
        {ph, 1000, ph - 32.0f},                // a long step
        {-th + 1.0f, 16, -th + 1.0f - 0.512f}, // still the last pixels of the text
        {-th + 0.25f, 16, ph},                 // its top passes minus its height: from below
        {-th, 0, -th},                         // exactly there is not past it
        {-th - 100.0f, 16, ph},                // however far past
    };
    for (const auto& c : cases) {
        panel->scrollY = c.start;
        panel->update(c.ms);
        EXPECT_NEAR(panel->scrollY, c.expected, 1e-3f) << "from " << c.start << " for " << c.ms;
        EXPECT_FLOAT_EQ(panel->text->y, panel->scrollY);
    }

    // Run through whole cycles: at no step is any of the text inside both edges' reach.
    panel->reset();
    float lowest = ph;
    int wraps = 0;
    for (int step = 0; step < 4000; ++step) {
        const float before = panel->scrollY;
        panel->update(16);
        if (panel->scrollY > before) {
            ++wraps;
            EXPECT_LT(before - 0.512f, -th) << "restarted while part of the text was showing";
            EXPECT_FLOAT_EQ(panel->scrollY, ph);
        }
        lowest = std::min(lowest, panel->scrollY);
    }
    EXPECT_GE(wraps, 1);
    EXPECT_GE(lowest, -th - 0.512f);
}

TEST_F(TextScrollPanelTest, ResetPutsTheTextBackBelowThePanel) {
    ASSERT_NE(host, nullptr);
    auto* const panel = new TextScrollPanel(*host);
    gUiRoot->addChild(gUiResources->trees.get(uiid::tree::kCreditsPanel));
    ui.steps(200);
    EXPECT_LT(panel->scrollY, panel->h);
    EXPECT_FLOAT_EQ(panel->text->y, panel->scrollY);
    panel->reset();
    EXPECT_FLOAT_EQ(panel->scrollY, panel->h);
    EXPECT_FLOAT_EQ(panel->text->y, panel->h);
}
