#include <gtest/gtest.h>

#include <string>

#include "assets/ui/UiIds.h"
#include "shell/HighScorePanel.h"
#include "shell/HighScoreTable.h"
#include "tests/panels/PanelTestSupport.h"

namespace {

// Every character of the test fonts is 10 pixels wide: 7.5 at the table's scale.
constexpr float kCharAt75 = 7.5f;

class HighScoreTest : public PanelTest {
protected:
    HighScoreTest() {
        host = attachHost(88, 100, 60, 448, 424);
        panel = new HighScorePanel(*host);
    }
    UiElement* host = nullptr;
    HighScorePanel* panel = nullptr;
};

TEST_F(HighScoreTest, ColumnsFitTheWidestNameAndScore) {
    struct Case {
        const char* what;
        int row;             // the row given a name and score of its own, -1 none
        std::size_t nameLength;
        std::int32_t score;
        float nameColumn;
        float scoreColumn;
        float rowScale;      // of that row's name
    };
    const Case cases[] = {
        {"the default table: the name column's least width", -1, 0, 0, 200, 6 * kCharAt75, 0.75f},
        {"a name a little wider than the least", 2, 30, 500, 30 * kCharAt75, 6 * kCharAt75,
         0.75f},
        {"a name just too wide shrinks to fit", 3, 40, 500, 290, 6 * kCharAt75,
         290.0f / (40 * kCharAt75) * 0.75f},
        {"a very long name stops at the least scale", 9, 5000, 5, 290, 6 * kCharAt75, 0.1f},
        {"the widest score sets its column", 0, 5, 2147483647, 200, 13 * kCharAt75, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHighScores.reset();
        if (c.row >= 0) {
            gHighScores.rows[c.row].name.assign(std::string(c.nameLength, 'n').c_str());
            gHighScores.rows[c.row].score = c.score;
        }
        const HighScorePanel::Layout at = HighScorePanel::layout(
            gHighScores, *resources.fonts.get(uiid::font::kHighlight), 100, 60, 448);
        EXPECT_FLOAT_EQ(at.nameColumn, c.nameColumn);
        EXPECT_FLOAT_EQ(at.scoreColumn, c.scoreColumn);
        // The block of place (32), name column, gap (12), score column, 4 px left of centre.
        const float left = 100 - 4 + (448 - (c.scoreColumn + c.nameColumn + 48)) / 2;
        EXPECT_FLOAT_EQ(at.left, left);
        EXPECT_FLOAT_EQ(at.nameX, left + 32);
        EXPECT_FLOAT_EQ(at.scoreX, left + 32 + c.nameColumn + 12);
        for (int k = 0; k < HighScoreTable::kRowCount; ++k) {
            SCOPED_TRACE(k);
            EXPECT_FLOAT_EQ(at.rowTop[k], 60 + 14 + 40 * k);
            const float scale = k == c.row ? c.rowScale : 0.75f;
            EXPECT_FLOAT_EQ(at.nameScale[k], scale);
            // A shrunk name stays centred on its row (lines of 20 pixels).
            EXPECT_FLOAT_EQ(at.nameY[k], at.rowTop[k] + (0.75f * 20 - scale * 20) / 2);
        }
        // Scores end at the column's right edge: "10,000" fills it, "9,000" one character less.
        if (c.row != 1) {
            EXPECT_FLOAT_EQ(at.scoreLeft[1], at.scoreX + c.scoreColumn - 5 * kCharAt75);
        }
    }
}

TEST_F(HighScoreTest, DrawsPlacesNamesAndScoresAtTheirColumns) {
    gHighScores.reset();
    gHighScores.rows[0].name.assign(std::string(40, 'n').c_str());
    const HighScorePanel::Layout at =
        HighScorePanel::layout(gHighScores, *resources.fonts.get(uiid::font::kHighlight), 100, 60,
                               448);
    // The table draws whatever the panel's own flags say.
    panel->flags = 0;
    panel->alpha = 0;
    step(0, 0, 0);
    renderer.clearCalls();
    panel->render(&renderer);

    const std::vector<RecordedCall> glyphs = renderer.callsNamed("drawSprite");
    // Per row: the place ("1." .. "10."), the name, the score.
    std::size_t expected = 0;
    for (int k = 0; k < 10; ++k) {
        expected += (k == 9 ? 3 : 2) + gHighScores.rows[k].name.view().size() +
                    (k == 0 ? 6 : 5);
    }
    ASSERT_EQ(glyphs.size(), expected);
    // Row 0: the place at the left edge, 4 px down; the shrunk name; the score right-aligned.
    EXPECT_FLOAT_EQ(glyphs[0].values[0], float(int(at.left)));
    EXPECT_FLOAT_EQ(glyphs[0].values[1], float(int(at.rowTop[0] + 4)));
    const RecordedCall& name = glyphs[2];
    EXPECT_FLOAT_EQ(name.values[0], at.nameX);
    EXPECT_FLOAT_EQ(name.values[1], at.nameY[0]);
    EXPECT_FLOAT_EQ(name.values[2] - name.values[0], 10 * at.nameScale[0]);
    EXPECT_FLOAT_EQ(at.nameScale[0], 0.725f);
    const RecordedCall& score = glyphs[2 + 40];
    EXPECT_FLOAT_EQ(score.values[0], at.scoreLeft[0]);
    EXPECT_FLOAT_EQ(score.values[1], at.rowTop[0]);
    EXPECT_FLOAT_EQ(score.values[2] - score.values[0], 7.5f);
    EXPECT_EQ(panel->clone(), nullptr);
}

} // namespace
