// A level built from nothing with the editor's mouse tools through an editorshot script (rows of
// bricks, a Rail Target locking a hut, a rail whose car carries a block), saved as a level set,
// read back, and played headless by the attract demo's autopilot until no breakable brick is left:
// the hut opens when its Rail Target breaks.
#include "editor/EditorState.h"
#include "game/BlockBody.h"
#include "game/PlayState.h"
#include "level/BlockIds.h"
#include "level/Hut.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "tests/editor_shot/ShotScripts.h"
#include "tools/play_harness/HeadlessPlay.h"
#include "tools/editorshot/shot/EditorShot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Simulated time the autopilot may take, and lives enough that the level never ends for want of
// them.
constexpr long kStepsPerMinute = 60 * 1000 / 16;
constexpr long kMaxMinutes = 15;
constexpr std::int32_t kLives = 100000;

std::string readScript(const char* name) {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/tools/editorshot/scripts/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EditorBuiltLevel, ALevelBuiltWithTheToolsIsSavedAndPlayedToItsEnd) {
    // The script's shot and its saved set land in the working folder: the test's build folder.
    const std::string saved = "built-level.plb";
    std::remove(saved.c_str());
    EditorShotOptions options;
    options.programDir = TW_BINARY_DIR;
    options.script = readScript("build-level.txt");
    ASSERT_FALSE(options.script.empty());
    std::string error;
    {
        const KeptEditorChoices kept;
        ASSERT_TRUE(renderEditorShots(options, error)) << error;
    }

    LevelSet set;
    ASSERT_TRUE(set.loadFile(saved.c_str()));
    const Level* level = set.levelAt(0);
    ASSERT_NE(level, nullptr);
    // What the tools put down: the two filled rows (8 and 5), the brick on top, the carried
    // block and the Rail Target, one hut and one rail.
    EXPECT_EQ(level->elementCount, 5);
    EXPECT_EQ(level->brickTotal, 8 + 5 + 1 + 1 + 1);
    ASSERT_EQ(level->hutCount, 1);
    ASSERT_EQ(level->railCount, 1);
    const LevelElement* target = nullptr;
    for (const LevelElement* e = level->elements; e; e = e->next)
        if (e->type == kRailTargetType)
            target = e;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->hutLink, 1);
    const Rail& rail = *level->rails;
    ASSERT_EQ(rail.carCount, 1);
    EXPECT_EQ(rail.carAt(0)->carriedCount(), 1);

    HeadlessPlay play;
    play.harness.level = level->clone();
    play.start(PlayMode::WorldGame, kLives, true, kPlayScreenId);
    const int breakable = play.harness.field->breakableCount;
    EXPECT_EQ(breakable, 16);
    // The hut waits behind its door for its one Rail Target.
    const Hut* hut = play.harness.field->hutAt(1);
    ASSERT_NE(hut, nullptr);
    EXPECT_EQ(hut->targetCount, 1);
    EXPECT_EQ(hut->doorwayEffect, nullptr);
    std::string invariant;
    long steps = 0;
    for (; steps < kMaxMinutes * kStepsPerMinute && play.harness.field->breakableCount > 0;
         ++steps) {
        play.step();
        if (invariant.empty())
            invariant = play.invariantFailure();
    }
    std::printf("built level: %d bricks broken in %.2f simulated minutes\n", breakable,
                double(steps) / double(kStepsPerMinute));
    EXPECT_EQ(play.harness.field->breakableCount, 0)
        << "not finished within " << kMaxMinutes << " simulated minutes";
    // The target broken, the door opened.
    EXPECT_EQ(hut->targetCount, 0);
    EXPECT_NE(hut->doorwayEffect, nullptr);
    EXPECT_EQ(invariant, "");
}

} // namespace
