// The block panel over the built data, drawn on Mesa as the game shows it: the turning preview,
// the shape cells, the colour swatches, a saved piece in the library and a user texture of the
// program folder in the material palette, found in the frames of the panel's script.
#include "core/PixelImage.h"
#include "tests/game_play/ScratchFolders.h"
#include "tests/editor_shot/ShotPixels.h"
#include "tests/editor_shot/ShotScripts.h"
#include "tools/golden_support/Golden.h"
#include "tools/editorshot/shot/EditorShot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool blue(const Rgb& c) {
    return c.b > 120 && c.b > c.r + 60 && c.b > c.g + 30;
}
bool red(const Rgb& c) {
    return c.r > 150 && c.g < 80 && c.b < 80;
}
bool magenta(const Rgb& c) {
    return c.r > 200 && c.g < 60 && c.b > 200;
}

// Where the panel's parts lie on the 800 x 600 frame (tree 7 at 24, 24).
constexpr int kPreviewX = 41, kPreviewY = 81, kPreviewW = 214, kPreviewH = 160;
constexpr int kShapeCell1X = 372, kShapeCellY = 80, kShapeCellW = 84, kShapeCellH = 63;
constexpr int kTextureCell1X = 340, kTextureCellY = 347, kTextureCellW = 46, kTextureCellH = 33;

TEST(BlockPanelShot, EachCategoryShowsItsEntriesAndTheUserTexturesFollowTheMaterials) {
    ScratchFolders folders;
    const std::string start = folders.startDirectory();
    std::filesystem::copy_file(std::string(TW_BINARY_DIR) + "/data.bwp", start + "/data.bwp");
    std::filesystem::create_directories(start + "/levels/library");
    std::filesystem::create_directories(start + "/levels/textures");
    const std::vector<std::uint32_t> pixels(64, 0xFFFF00FFu);
    std::FILE* file = std::fopen((start + "/levels/textures/magenta.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_GT(savePngFile(file, 8, 8, pixels.data()), 0);
    std::fclose(file);

    EditorShotOptions options;
    options.programDir = start;
    options.levelFile = std::string(TW_BINARY_DIR) + "/data/world_map/_Sideshow.plb";
    options.script = shotScriptInFolder("block-panel.txt", start);
    ASSERT_FALSE(options.script.empty());
    std::string error;
    ASSERT_TRUE(renderEditorShots(options, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(start + "/levels/library/Row.twl"));

    golden::Image shapes, objects, library, textures;
    ASSERT_TRUE(golden::loadPng(start + "/block-panel-shapes.png", shapes));
    ASSERT_TRUE(golden::loadPng(start + "/block-panel-objects.png", objects));
    ASSERT_TRUE(golden::loadPng(start + "/block-panel-library.png", library));
    ASSERT_TRUE(golden::loadPng(start + "/block-panel-user-textures.png", textures));
    // The new block, a cube of the first material (blue glass), turns in the preview.
    EXPECT_GT(count(shapes, kPreviewX, kPreviewY, kPreviewW, kPreviewH, blue), 2000);
    // Cell 1: the cube among the shapes, the red bumper among the objects, the blue row saved
    // as a piece in the library.
    EXPECT_GT(count(shapes, kShapeCell1X, kShapeCellY, kShapeCellW, kShapeCellH, blue), 300);
    EXPECT_GT(count(objects, kShapeCell1X, kShapeCellY, kShapeCellW, kShapeCellH, red), 100);
    EXPECT_EQ(count(objects, kShapeCell1X, kShapeCellY, kShapeCellW, kShapeCellH, blue), 0);
    EXPECT_GT(count(library, kShapeCell1X, kShapeCellY, kShapeCellW, kShapeCellH, blue), 100);
    // The fixed swatches: white, red, then yellow.
    EXPECT_TRUE(red(at(shapes, 292, 484)));
    // The user texture is the first entry after the blank one of the user textures.
    EXPECT_EQ(count(shapes, kTextureCell1X, kTextureCellY, kTextureCellW, kTextureCellH, magenta),
              0);
    EXPECT_GT(count(textures, kTextureCell1X, kTextureCellY, kTextureCellW, kTextureCellH, magenta),
              kTextureCellW * kTextureCellH * 9 / 10);
}

} // namespace
