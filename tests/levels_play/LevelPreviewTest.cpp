// The previews drawn from the levels: the play view grabbed into the level grid's picture size,
// reduced to 256 colours, and the same on every run, so the data build is reproducible.
#include "level/LevelSet.h"
#include "tools/levelc/parts/LevelSource.h"
#include "tools/levelc/preview/PreviewPainter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kDataDir = std::string(TW_BINARY_DIR) + "/data";

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

TEST(LevelPreview, APictureOfTheLevelInAtMost256ColoursAndTheSameEachTime) {
    std::string error;
    const std::unique_ptr<LevelPreviewPainter> painter =
        LevelPreviewPainter::create(kDataDir, error);
    ASSERT_NE(painter, nullptr) << error;
    const std::string source = "set \"T\"\nlevel 0 \"L\"\n  theme 5\n  preview auto\n"
                               "  block type=Cube material=red_glass n=6x2x1 size=1,0.5,1 at=0,0,4\n"
                               "  block type=Sphere material=wood_wheel at=-4,0,0\n"
                               "  hut at=5,0,-2 end=2\n    point 0,0,0\n    point 0,1,3\nend\n";
    std::vector<std::uint32_t> first;
    for (int run = 0; run < 2; ++run) {
        LevelSet set;
        std::vector<std::string> errors;
        levelc::CompileOptions options;
        options.previews = painter.get();
        ASSERT_TRUE(levelc::compileLevelText("t.lvl", source, options, set, errors));
        const PixelImage& preview = set.levelAt(0)->preview;
        ASSERT_EQ(preview.width, 128);
        ASSERT_EQ(preview.height, 92);
        const std::vector<std::uint32_t> pixels(preview.pixels.get(),
                                                preview.pixels.get() + 128 * 92);
        std::set<std::uint32_t> colours(pixels.begin(), pixels.end());
        EXPECT_LE(colours.size(), 256u);
        // The bricks, the ball, the hut and the ground: far from a flat picture.
        EXPECT_GT(colours.size(), 16u);
        for (const std::uint32_t p : pixels)
            ASSERT_EQ(p >> 24, 0xFFu);
        if (run == 0)
            first = pixels;
        else
            EXPECT_EQ(pixels, first);
    }
}

// The data step's output is what the compiler makes from the source here and now.
TEST(LevelPreview, TheFinalSetCompilesToTheBytesOfTheDataBuild) {
    std::string error;
    const std::unique_ptr<LevelPreviewPainter> painter =
        LevelPreviewPainter::create(kDataDir, error);
    ASSERT_NE(painter, nullptr) << error;
    LevelSet set;
    std::vector<std::string> errors;
    levelc::CompileOptions options;
    options.previews = painter.get();
    options.bank = -1;
    ASSERT_TRUE(levelc::compileLevelSource(std::string(TW_SOURCE_DIR) + "/assets/levels/cup.lvl",
                                           options, set, errors));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(set.writeToBytes(bytes));
    EXPECT_EQ(bytes, readBytes(kDataDir + "/world_map/_Cup.plb"));
}

} // namespace
