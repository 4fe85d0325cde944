// The editor in three views over the built data: the level's blocks on the grid, the selection's
// outline and handles, and the markers of the current choices, found in the frames the game
// would show.
#include "tests/editor_shot/ShotPixels.h"
#include "tests/editor_shot/ShotScripts.h"
#include "tests/game_play/ScratchFolders.h"
#include "tools/golden_support/Golden.h"
#include "tools/editorshot/shot/EditorShot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

bool gold(const Rgb& c) {
    return c.r > 240 && c.g > 200 && c.g < 240 && c.b > 90 && c.b < 140;
}
bool magenta(const Rgb& c) {
    return c.r > 230 && c.g < 60 && c.b > 230;
}
bool white(const Rgb& c) {
    return c.r > 250 && c.g > 250 && c.b > 250;
}

TEST(EditorShot, OneLevelInThreeViewsShowsGridBlocksHandlesAndMarkers) {
    // The shots go to a scratch folder, where no other run of this case writes.
    ScratchFolders folders;
    const std::string shots = folders.startDirectory();
    EditorShotOptions options;
    options.programDir = TW_BINARY_DIR;
    options.levelFile = std::string(TW_BINARY_DIR) + "/data/world_map/_Sideshow.plb";
    options.slot = 0;
    options.script = shotScriptInFolder("three-views.txt", shots);
    ASSERT_FALSE(options.script.empty());
    std::string error;
    ASSERT_TRUE(renderEditorShots(options, error)) << error;

    golden::Image front;
    golden::Image backLeft;
    golden::Image top;
    ASSERT_TRUE(golden::loadPng(shots + "/editor-front.png", front));
    ASSERT_TRUE(golden::loadPng(shots + "/editor-back-left.png", backLeft));
    ASSERT_TRUE(golden::loadPng(shots + "/editor-top.png", top));
    for (const golden::Image* image : {&front, &backLeft, &top}) {
        ASSERT_EQ(image->width, 800);
        ASSERT_EQ(image->height, 600);
        // The white grid lines over the floor and the selection's magenta outline.
        EXPECT_GT(count(*image, 100, 80, 600, 440, white), 1000);
        EXPECT_GT(count(*image, 100, 80, 600, 440, magenta), 100);
    }
    // The tool's marker rings its button: the stretch tool, then the move tool.
    EXPECT_TRUE(gold(at(front, 31, 206)));
    EXPECT_FALSE(gold(at(front, 31, 138)));
    EXPECT_TRUE(gold(at(backLeft, 31, 138)));
    // From above, the rotate handle lies on the middle of the blue row, and the open grid menu
    // shows the markers of the half-unit grid and of the low edges.
    EXPECT_GT(count(top, 390, 257, 20, 20, white), 20);
    EXPECT_TRUE(gold(at(top, 211, 88)));
    EXPECT_TRUE(gold(at(top, 175, 124)));
    EXPECT_TRUE(gold(at(top, 175, 160)));
}

} // namespace
