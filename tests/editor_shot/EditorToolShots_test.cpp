// The editorshot scripts that picture the mouse tools at work (a filled 3 x 2 element, a hut put
// down with its path, a rail whose car carries a block): each still builds what its picture is
// of, saved and read back, and its picture shows the selection's magenta over the field.
#include "level/Hut.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "level/Rail.h"
#include "tests/editor_shot/ShotScripts.h"
#include "tests/game_play/ScratchFolders.h"
#include "tools/golden_support/Golden.h"
#include "tools/editorshot/shot/EditorShot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

int magentaPixels(const golden::Image& image) {
    int n = 0;
    for (int y = 80; y < 520; ++y)
        for (int x = 100; x < 700; ++x) {
            const std::uint8_t* p = &image.rgba[std::size_t(4 * (y * image.width + x))];
            n += p[0] > 230 && p[1] < 60 && p[2] > 230 ? 1 : 0;
        }
    return n;
}

TEST(EditorToolShots, EachPictureScriptBuildsWhatItShows) {
    struct Case {
        const char* script;
        const char* picture;
        int magenta; // at least: the selection's outline, the selected point's or car's marker
        std::function<void(const Level&)> check;
    };
    const Case cases[] = {
        {"fill-3x2.txt", "fill-3x2.png", 500,
         [](const Level& level) {
             ASSERT_EQ(level.elementCount, 1);
             const LevelElement& e = *level.elements;
             EXPECT_EQ(e.nx, 3);
             EXPECT_EQ(e.ny, 1);
             EXPECT_EQ(e.nz, 2);
             EXPECT_EQ(level.brickTotal, 6);
         }},
        {"hut-path.txt", "hut-path.png", 15,
         [](const Level& level) {
             EXPECT_EQ(level.elementCount, 0);
             ASSERT_EQ(level.hutCount, 1);
             EXPECT_EQ(level.huts->path.count, 8);
         }},
        {"rail-car.txt", "rail-car.png", 100,
         [](const Level& level) {
             ASSERT_EQ(level.elementCount, 1);
             ASSERT_EQ(level.railCount, 1);
             const Rail& rail = *level.rails;
             ASSERT_EQ(rail.carCount, 1);
             EXPECT_EQ(rail.carAt(0)->carriedCount(), 1);
             EXPECT_EQ(rail.carIndexOf(level.elements), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScratchFolders folders;
        const std::string folder = folders.startDirectory();
        EditorShotOptions options;
        options.programDir = TW_BINARY_DIR;
        options.script = shotScriptInFolder(c.script, folder) + "save " + folder + "/built.plb\n";
        std::string error;
        {
            const KeptEditorChoices kept;
            ASSERT_TRUE(renderEditorShots(options, error)) << error;
        }
        LevelSet set;
        ASSERT_TRUE(set.loadFile((folder + "/built.plb").c_str()));
        ASSERT_NE(set.levelAt(0), nullptr);
        c.check(*set.levelAt(0));
        golden::Image picture;
        ASSERT_TRUE(golden::loadPng(folder + "/" + c.picture, picture));
        EXPECT_GE(magentaPixels(picture), c.magenta);
    }
}

} // namespace
