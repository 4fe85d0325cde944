/*
 * Checks where the tooltip's box, rim and letters land, and that nothing is drawn when there is
 * nothing to show. The fixture supplies a UI whose tooltip font has fixed widths, so positions can
 * be worked out by hand. Tests place the mouse through gInput, draw into the recording renderer
 * and read the recorded calls back by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/ui/UiIds.h"
#include "platform/InputState.h"
#include "shell/Tooltip.h"
#include "tests/shell_ui/ShellUiFixture.h"
#include "ui/BitmapFont.h"
#include "ui/UiResources.h"

namespace {

// The tooltip font: letters 10 px apart and 10 wide, lines of 12 (a box 28 px high).
std::unique_ptr<UiResources> tooltipResources() {
    auto resources = std::make_unique<UiResources>();
    Texture* page = nullptr;
    BitmapFont* font = makeTestFont(12, page);
    resources->images.resize(1);
    resources->images.set(0, page);
    // One more than the id, so that kTooltip itself is a valid index.
    resources->fonts.resize(uiid::font::kTooltip + 1);
    resources->fonts.set(uiid::font::kTooltip, font);
    return resources;
}

class TooltipTest : public ::testing::Test {
protected:
    // The function is passed, not its result: it creates a texture, so it may run only after
    // ShellUi has its renderer.
    TooltipTest() : ui(tooltipResources) {}

    ShellUi ui;
};

// Below the mouse, moved left by half the number of characters, inside the screen.
TEST_F(TooltipTest, TheBoxStaysOnTheScreen) {
    struct Row {
        const char* what;
        int mouseX, mouseY;
        std::u16string text;
        // -1 takes the whole text; otherwise only this many characters count, for the box's width
        // and shift too.
        int length;
        float box[4]; // x, y, w, h
        float pen[2]; // where the text starts
    };
    // The box adds 16 to the text's width and height, and the text starts 8 inside. For "abcd" at
    // (400, 300): width 4 * 10 + 16 = 56, x = 400 - 8 - 4 / 2 = 390, y = 300 + 30 = 330. The right
    // edge clamps: 800 - 116 = 684. At the bottom the box moves above the mouse instead: 580 - 28
    // - 8 = 544.
    const Row rows[] = {
        {"under the mouse", 400, 300, u"abcd", -1, {390, 330, 56, 28}, {398, 338}},
        {"a prefix", 400, 300, u"abcd", 2, {391, 330, 36, 28}, {399, 338}},
        {"left edge", 2, 300, u"abcd", -1, {0, 330, 56, 28}, {8, 338}},
        {"right edge", 790, 300, u"abcdefghij", -1, {684, 330, 116, 28}, {692, 338}},
        {"bottom", 400, 580, u"abcd", -1, {390, 544, 56, 28}, {398, 552}},
        {"bottom right", 795, 590, u"abcd", -1, {744, 554, 56, 28}, {752, 562}},
        {"top", 400, -50, u"abcd", -1, {390, 0, 56, 28}, {398, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gInput->mouseX = row.mouseX;
        gInput->mouseY = row.mouseY;
        ui.renderer.clearCalls();
        drawTooltip(ui.renderer, row.text.c_str(), row.length);
        const auto fills = ui.renderer.callsNamed("fillRectColor");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].colours[0], 0xC0000000u);
        EXPECT_EQ(fills[0].values,
                  (std::vector<float>{row.box[0], row.box[1], row.box[2], row.box[3]}));
        const auto glyphs = ui.renderer.callsNamed("drawSprite");
        const std::size_t drawn = row.length < 0 ? row.text.size() : std::size_t(row.length);
        ASSERT_EQ(glyphs.size(), drawn);
        EXPECT_EQ(glyphs[0].values[0], row.pen[0]);
        EXPECT_EQ(glyphs[0].values[1], row.pen[1]);
    }
}

// The white rim just inside the box, drawn before the text.
TEST_F(TooltipTest, TheRimLiesInsideTheBox) {
    gInput->mouseX = 400;
    gInput->mouseY = 300;
    drawTooltip(ui.renderer, u"abcd", -1);
    const auto lines = ui.renderer.callsNamed("drawLine");
    ASSERT_EQ(lines.size(), 4u);
    // Each line is x1, y1, x2, y2. The box spans x 390 to 446 and y 330 to 358, so every end stays
    // at least one pixel inside.
    const std::vector<float> expected[4] = {
        {391, 332, 445, 332}, {391, 357, 444, 357}, {391, 331, 391, 357}, {444, 331, 444, 357}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].values, expected[i]) << i;
        EXPECT_EQ(lines[i].color, 0xFFFFFFFFu);
    }
    const std::vector<std::string> names = ui.renderer.names();
    EXPECT_EQ(names.front(), "fillRectColor");
    EXPECT_EQ(names.back(), "drawSprite");
}

// Null text, a zero length and an empty string must each suppress the background box as well as
// the letters.
TEST_F(TooltipTest, NothingWithoutText) {
    drawTooltip(ui.renderer, nullptr, -1);
    drawTooltip(ui.renderer, u"abcd", 0);
    drawTooltip(ui.renderer, u"", -1);
    EXPECT_TRUE(ui.renderer.calls.empty());
}

} // namespace
