#include <gtest/gtest.h>

#include "assets/ui/UiIds.h"
#include "shell/TextScrollPanel.h"
#include "tests/shell_ui/ShellUiFixture.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

namespace {

class TextScrollPanelTest : public ::testing::Test {
protected:
    TextScrollPanelTest()
        : ui([] { return compileGameUi({"toolkit.uis", "panels_help.uis"}); }) {}

    ShellUi ui;
};

}  // namespace

TEST_F(TextScrollPanelTest, TakesTheTextOutOfItsTreeAndStartsBelowThePanel) {
    UiElement* const host = gUiResources->trees.findElement(uiid::element::kCreditsHost);
    UiElement* const text = gUiResources->trees.findElement(uiid::element::kCreditsText);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(text, nullptr);
    auto* const panel = new TextScrollPanel(*host);
    EXPECT_EQ(panel->parent(), host);
    EXPECT_EQ(text->parent(), panel);
    EXPECT_EQ(panel->text, text);
    EXPECT_FLOAT_EQ(panel->w, host->w);
    EXPECT_FLOAT_EQ(panel->h, host->h);
    ASSERT_NE(panel->clipRect, nullptr);
    EXPECT_FLOAT_EQ(panel->clipRect->w, host->w);
    EXPECT_FLOAT_EQ(panel->clipRect->h, host->h);
    EXPECT_FLOAT_EQ(text->y, host->h);
    EXPECT_FLOAT_EQ(panel->scrollY, host->h);
}
