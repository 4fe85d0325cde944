/*
 * Tests how the results panel turns play counters, the level's record and the current profile into
 * text, and how it cycles the statistic lines over time. The fixture builds a host with six
 * labels, lays the panel over it and makes level 77 current. A test then sets gPlayStats, the
 * profile and the record, calls fill and reads the labels; the timing test goes on to advance the
 * UI root in fixed steps. One panel serves all cases of a test, so a case has to reset the inputs
 * that the one before it changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assets/ui/UiIds.h"
#include "shell/EditorProfile.h"
#include "shell/LevelRecords.h"
#include "shell/PlayStats.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/ResultsPanel.h"
#include "tests/panels/PanelTestSupport.h"
#include "ui/UiLabel.h"

namespace {

class ResultsTest : public PanelTest {
protected:
    // The labels are added before the panel is made, since its label pointers are already set once
    // it is constructed. Level id 77 is the key under which the tests reach the record with
    // findLevelRecord.
    ResultsTest() {
        UiElement* const box = attachHost(49, 200, 120, 400, 288);
        scoreLabel = addLabel(*box, uiid::element::kResultsScore);
        timeLabel = addLabel(*box, uiid::element::kResultsTime);
        bestScore = addWaveLabel(*box, uiid::element::kResultsBestScore);
        bestTime = addWaveLabel(*box, uiid::element::kResultsBestTime);
        lineOut = addLabel(*box, uiid::element::kResultsLineOut);
        lineIn = addLabel(*box, uiid::element::kResultsLineIn);
        panel = new ResultsPanel(*box);
        level = makeLevel(u"Level");
        level->id = 77;
        setCurrentLevel(level.get());
    }

    std::vector<std::u16string> lines() const {
        std::vector<std::u16string> out;
        for (int i = 0; i < panel->lineCount; ++i) {
            out.push_back(str(panel->line(i)));
        }
        return out;
    }

    UiLabel* scoreLabel = nullptr;
    UiLabel* timeLabel = nullptr;
    UiWaveLabel* bestScore = nullptr;
    UiWaveLabel* bestTime = nullptr;
    UiLabel* lineOut = nullptr;
    UiLabel* lineIn = nullptr;
    ResultsPanel* panel = nullptr;
    std::unique_ptr<Level> level;
};

TEST_F(ResultsTest, FindsItsLabelsOverItsHost) {
    EXPECT_EQ(panel->w, 400.0f);
    EXPECT_EQ(panel->h, 288.0f);
    EXPECT_EQ(panel->scoreLabel, scoreLabel);
    EXPECT_EQ(panel->timeLabel, timeLabel);
    EXPECT_EQ(panel->bestScoreLabel, bestScore);
    EXPECT_EQ(panel->bestTimeLabel, bestTime);
    EXPECT_EQ(panel->fadingLabel, lineOut);
    EXPECT_EQ(panel->incomingLabel, lineIn);
    EXPECT_EQ(panel->lineCount, 0);
}

TEST_F(ResultsTest, FillsEveryLineByItsCondition) {
    enum class Player { None, Ann, Editor };
    struct Case {
        const char* what;
        bool gameTotals;
        // Passed to fill as its second argument. In the rows where it is true, the best-score line
        // reads NewHigh and waves, and the best-time line is empty.
        bool entered;
        Player player;
        PlayCounters counters; // the half shown (the game's with gameTotals)
        std::uint32_t recordScore;
        float recordTime;
        // Holder names match the player regardless of case: "ANN" and "ann" both count as Ann. A
        // record equal to the result shows as new when the player holds it, and as Best when Bob
        // does.
        const char* scoreHolder;
        const char* timeHolder;
        const char16_t* score;
        const char16_t* time;
        const char16_t* bestScore;
        bool scoreWaves;
        const char16_t* bestTime;
        bool timeWaves;
        // The expected order is levels, blocks, balls, shots, capsules, free ball, bat, carried
        // ball. Zero counters are skipped, except for levels in the game totals.
        std::vector<std::u16string> lines;
    };
    PlayCounters nothing;
    nothing.score = 1500;
    // Time is cut to whole seconds, not rounded: 65.9 gives 1:05.
    nothing.playTime = 65.9f;
    PlayCounters some = nothing;
    some.blocksDestroyed = 42;
    some.ballsCreated = 3;
    PlayCounters everything = nothing;
    everything.capsulesCaught = 4;
    everything.ballsCreated = 5;
    // A distance of 1000 is already shown in Km, a smaller one in m, both with two decimals: 1000
    // gives 1.00Km, 999.5 gives 999.50m and 1234.567 gives 1.23Km.
    everything.batDistance = 1000.0f;
    everything.freeBallDistance = 999.5f;
    everything.pathBallDistance = 1234.567f;
    everything.blocksDestroyed = 60;
    everything.shotsFired = 12;
    everything.levelsFinished = 9; // counted for the game only
    PlayCounters game = everything;
    game.score = 1234567;
    // Minutes are not split into hours: 3725 = 62 * 60 + 5 gives 62:05.
    game.playTime = 3725.0f;
    // levelsFinished stays zero here, yet the game totals must still show "Levels 0".
    PlayCounters noLevels = nothing;
    noLevels.shotsFired = 2;

    const Case cases[] = {
        {"no statistic at all", false, false, Player::Ann, nothing, 12500, 300.0f, "Bob", "Bob",
         u"1,500", u"1:05", u"Best: 12,500 ( Bob )", false, u"Best: 5:00 ( Bob )", false, {}},
        {"zero counters are left out", false, false, Player::Ann, some, 12500, 300.0f, "Bob",
         "Bob", u"1,500", u"1:05", u"Best: 12,500 ( Bob )", false, u"Best: 5:00 ( Bob )", false,
         {u"Blocks 42", u"Balls 3"}},
        {"every line, distances in m and Km", false, false, Player::Ann, everything, 12500, 300.0f,
         "Bob", "Bob", u"1,500", u"1:05", u"Best: 12,500 ( Bob )", false, u"Best: 5:00 ( Bob )",
         false,
         {u"Blocks 60", u"Balls 5", u"Shots 12", u"Capsules 4", u"Free 999.50m", u"Bat 1.00Km",
          u"Carried 1.23Km"}},
        {"records just set by the player", false, false, Player::Ann, nothing, 1500, 65.9f, "ANN",
         "ann", u"1,500", u"1:05", u"NewScore", true, u"NewTime", true, {}},
        {"an equal score held by another player", false, false, Player::Ann, nothing, 1500, 65.9f,
         "Bob", "Bob", u"1,500", u"1:05", u"Best: 1,500 ( Bob )", false, u"Best: 1:05 ( Bob )",
         false, {}},
        {"a better score of the player's own", false, false, Player::Ann, nothing, 2000, 30.0f,
         "Ann", "Ann", u"1,500", u"1:05", u"Best: 2,000 ( Ann )", false, u"Best: 0:30 ( Ann )",
         false, {}},
        {"the editor profile names no holder", false, false, Player::Editor, nothing, 12500,
         300.0f, "Bob", "Bob", u"1,500", u"1:05", u"Best: 12,500", false, u"Best: 5:00", false,
         {}},
        {"game totals with a new high score", true, true, Player::Ann, game, 12500, 300.0f, "Bob",
         "Bob", u"1,234,567", u"62:05", u"NewHigh", true, u"", false,
         {u"Levels 9", u"Blocks 60", u"Balls 5", u"Shots 12", u"Capsules 4", u"Free 999.50m",
          u"Bat 1.00Km", u"Carried 1.23Km"}},
        {"game totals always count the levels", true, false, Player::Ann, noLevels, 12500, 300.0f,
         "Bob", "Bob", u"1,500", u"1:05", u"", false, u"", false, {u"Levels 0", u"Shots 2"}},
        {"no profile", false, true, Player::None, nothing, 12500, 300.0f, "Bob", "Bob", u"1,500",
         u"1:05", u"NewHigh", true, u"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPlayStats = PlayStats{};
        (c.gameTotals ? gPlayStats.game : gPlayStats.level) = c.counters;
        if (c.gameTotals) {
            // The level half gets other numbers, so a fill that read it by mistake would show
            // 1,500 where 1,234,567 is expected.
            gPlayStats.level = nothing;
        }
        switch (c.player) {
        case Player::None:
            gProfileList.setCurrent(nullptr);
            break;
        case Player::Ann:
            useProfile("Ann");
            break;
        case Player::Editor:
            useEditorProfile();
            break;
        }
        freeLevelRecords();
        // Looked up again after freeLevelRecords, because a reference from the previous row must
        // not outlive the records it came from.
        LevelRecord& record = findLevelRecord(77);
        record.bestScore = c.recordScore;
        record.bestTime = c.recordTime;
        record.scoreHolder.assign(c.scoreHolder);
        record.timeHolder.assign(c.timeHolder);
        // Whatever an earlier fill left.
        lineOut->setText(u"old", true);
        // Starts from the opposite of the expected flag, so fill has to write it whether the
        // answer is true or false.
        bestScore->alwaysWave = !c.scoreWaves;
        bestTime->alwaysWave = !c.timeWaves;

        panel->fill(c.gameTotals, c.entered);
        EXPECT_EQ(str(scoreLabel->text()), c.score);
        EXPECT_EQ(str(timeLabel->text()), c.time);
        EXPECT_EQ(str(bestScore->text()), c.bestScore);
        EXPECT_EQ(bestScore->alwaysWave, c.scoreWaves);
        EXPECT_EQ(str(bestTime->text()), c.bestTime);
        EXPECT_EQ(bestTime->alwaysWave, c.timeWaves);
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(str(lineOut->text()), u"");
        EXPECT_EQ(str(lineIn->text()), c.lines.empty() ? u"" : c.lines[0]);
        EXPECT_EQ(lineOut->alpha, 0);
        EXPECT_EQ(lineIn->alpha, 1);
        // Index of the line that follows the first; with one line or none it is 0.
        EXPECT_EQ(panel->nextLine, c.lines.size() > 1 ? 1 : 0);
        EXPECT_EQ(panel->cycleTimer, 0.0f);
    }
}

TEST_F(ResultsTest, DamagedRecordsAndLongTextsStayWithinTheirLines) {
    useProfile("Ann");
    LevelRecord& record = findLevelRecord(77);
    record.scoreHolder.assign(std::string(300, 'x').c_str());
    record.bestScore = 0xFFFFFFFFu;
    struct Case {
        float bestTime;
        const char16_t* shown;
    };
    // 1.0e30 seconds is held to the largest int, 2147483647 = 35791394 * 60 + 7, hence
    // 35791394:07. NaN and negative times become 0:00. Such limits have to come before the
    // conversion, since turning a float outside the int range into an int is undefined.
    const Case cases[] = {
        {1.0e30f, u"Best: 35791394:07 ( Bob )"},
        {std::numeric_limits<float>::quiet_NaN(), u"Best: 0:00 ( Bob )"},
        {-5.0f, u"Best: 0:00 ( Bob )"},
    };
    record.timeHolder.assign("Bob");
    for (const Case& c : cases) {
        record.bestTime = c.bestTime;
        panel->fill(false, false);
        EXPECT_EQ(str(bestTime->text()), c.shown);
    }
    // A score beyond the signed range is the largest score; a holder too long for the line is
    // cut at its end.
    const std::u16string line = str(bestScore->text());
    EXPECT_EQ(line.size(), std::size_t(ResultsPanel::kLineLength - 1));
    // "Best: " has 6 characters, the score 13 and " ( " 3, which makes 22, so six x complete the
    // 28.
    EXPECT_EQ(line.substr(0, 28), u"Best: 2,147,483,647 ( xxxxxx");

    // A label text longer than a line: every line stays within its 256 characters.
    setText(uiid::text::kResultBlocks, std::u16string(400, u'b').c_str());
    // Two counters give two lines, so an overlong first line would be noticed if it ran into the
    // second. The 400 letters are cut to 255, which also drops the count 5.
    gPlayStats.level.blocksDestroyed = 5;
    gPlayStats.level.shotsFired = 6;
    panel->fill(false, false);
    ASSERT_EQ(panel->lineCount, 2);
    EXPECT_EQ(str(panel->line(0)), std::u16string(255, u'b'));
    EXPECT_EQ(str(panel->line(1)), u"Shots 6");
}

// Follows both labels through hold and fade. With 0.5 s of hold and 1 s of fade a turn takes 1500
// ms, so after the first step at 125 ms the changes fall at 1625, 3125 and 4625, where three lines
// are back at the first. Full alpha is 256: at 1500 ms the fade is 875 ms old, so the incoming
// label has 256 * 875 / 1000 = 224 and the fading one 32.
TEST_F(ResultsTest, StatisticLinesTakeTurns) {
    struct Sample {
        int ms; // since the fill, in steps of 125 ms
        const char16_t* fading;
        int fadingAlpha;
        const char16_t* incoming;
        int incomingAlpha;
    };
    struct Case {
        const char* what;
        int blocks, balls, shots;
        // Times must rise within a case and be multiples of 125, because the steps accumulate from
        // one sample to the next.
        std::vector<Sample> samples;
    };
    // The first step brings the first line in; each line then stays 0.5 s and fades over 1 s.
    const Case cases[] = {
        {"no line: both stay empty",
         0,
         0,
         0,
         {{125, u"", 256, u"", 0}, {1125, u"", 128, u"", 128}, {3125, u"", 256, u"", 0}}},
        {"one line fades into itself",
         1,
         0,
         0,
         {{125, u"Blocks 1", 256, u"Blocks 1", 0},
          {625, u"Blocks 1", 256, u"Blocks 1", 0},
          {1125, u"Blocks 1", 128, u"Blocks 1", 128},
          {1500, u"Blocks 1", 32, u"Blocks 1", 224},
          {1625, u"Blocks 1", 256, u"Blocks 1", 0}}},
        {"three lines in turn",
         1,
         2,
         3,
         {{125, u"Blocks 1", 256, u"Balls 2", 0},
          {625, u"Blocks 1", 256, u"Balls 2", 0},
          {1125, u"Blocks 1", 128, u"Balls 2", 128},
          {1625, u"Balls 2", 256, u"Shots 3", 0},
          {2625, u"Balls 2", 128, u"Shots 3", 128},
          {3125, u"Shots 3", 256, u"Blocks 1", 0},
          {4625, u"Blocks 1", 256, u"Balls 2", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPlayStats.level = PlayCounters{};
        gPlayStats.level.blocksDestroyed = c.blocks;
        gPlayStats.level.ballsCreated = c.balls;
        gPlayStats.level.shotsFired = c.shots;
        useProfile("Ann");
        // Restarts the cycle: the timer, the next line and both alphas go back to their first
        // values, so a case doesn't depend on where the last one stopped.
        panel->fill(false, false);
        int at = 0;
        for (const Sample& s : c.samples) {
            SCOPED_TRACE(testing::Message() << s.ms << " ms");
            for (; at < s.ms; at += 125) {
                step(125, 0, 0);
            }
            EXPECT_EQ(str(lineOut->text()), s.fading);
            EXPECT_EQ(str(lineIn->text()), s.incoming);
            EXPECT_EQ(lineOut->alpha, s.fadingAlpha);
            EXPECT_EQ(lineIn->alpha, s.incomingAlpha);
        }
    }
}

} // namespace
