// The pictures of the player's looks: the names the loader reads, sizes a model texture takes,
// and every skin, suit and ball telling itself apart from the others at a glance.
#include "tools/effectassets/parts/Skins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A power of two has a single bit set, so n & (n - 1) clears it to 0: 64 & 63 is 0, while 96 & 95
// leaves 64. Zero would pass that test too, so n > 0 keeps it and negative sizes out.
bool powerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// The mean difference of two pictures of the same size, per channel in 0..255, over R, G and B.
double meanDifference(const EffectImage& a, const EffectImage& b) {
    // Both pictures are indexed by a's pixel count, so the caller must have checked that the sizes
    // match. Bits 24 to 31 of a pixel are not compared: two pictures that differ only there give
    // 0.
    double sum = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            sum +=
                std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF));
    return sum / double(a.pixels.size() * 3);
}

// One set of pictures: the function that makes it and the names it must return, in the same order.
struct Family {
    const char* what;
    std::vector<EffectImage> (*make)();
    std::vector<std::string> names;
};

TEST(PlayerPictures, CarryTheLoadersNamesInPowerOfTwoSizes) {
    const Family families[] = {
        {"cars",
         makeCarPictures,
         {"cars\\_car_env.png", "cars\\_car_blue.png", "cars\\_car_green.png", "cars\\_car_red.png",
          "cars\\_car_yellow.png", "cars\\_car_flame1.png", "cars\\car_western.png",
          "cars\\car_oriental.png", "cars\\car_space.png", "cars\\car_dino.png",
          "cars\\car_egypt.png", "cars\\car_ghost.png", "cars\\car_medieval.png",
          "cars\\car_sea.png", "cars\\_car_tiger.png"}},
        {"uniforms",
         makeUniformPictures,
         {"uniforms\\_uniform_blue.png", "uniforms\\_uniform_green.png",
          "uniforms\\_uniform_red.png", "uniforms\\_uniform_yellow.png",
          "uniforms\\uniform_western.png", "uniforms\\uniform_oriental.png",
          "uniforms\\uniform_space.png", "uniforms\\uniform_dino.png",
          "uniforms\\uniform_egypt.png", "uniforms\\uniform_ghost.png",
          "uniforms\\uniform_sea.png"}},
        {"balls",
         makeBallPictures,
         {"Balls\\ball_sideshow.png", "Balls\\ball_western.png", "Balls\\ball_oriental.png",
          "Balls\\ball_space.png", "Balls\\ball_dino.png", "Balls\\ball_egypt.png",
          "Balls\\ball_sea.png"}},
    };
    for (const Family& family : families) {
        const std::vector<EffectImage> pictures = family.make();
        // This has to stop the test, because the loop below uses the index of a picture for
        // family.names as well.
        ASSERT_EQ(pictures.size(), family.names.size()) << family.what;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const EffectImage& p = pictures[i];
            EXPECT_EQ(p.name, family.names[i]);
            EXPECT_TRUE(powerOfTwo(p.width) && powerOfTwo(p.height)) << p.name;
            // One 32-bit value per pixel with no row padding, which the row arithmetic on the
            // sheet below relies on.
            EXPECT_EQ(p.pixels.size(), std::size_t(p.width) * std::size_t(p.height)) << p.name;
        }
    }
    for (const char* name : {"images\\green_additive.png", "images\\sprites_additive.png"}) {
        const EffectImage p = makeEffectImage(name);
        EXPECT_TRUE(powerOfTwo(p.width) && powerOfTwo(p.height)) << name;
    }
    // The sprite sheet is cut in 4 x 4 cells: each cell holds its own sprite, black (nothing to
    // add) at its edges so that no sprite bleeds into its neighbour.
    const EffectImage sheet = makeEffectImage("images\\sprites_additive.png");
    ASSERT_EQ(sheet.width, sheet.height);
    const int cell = sheet.width / 4;
    // Cells count along the rows: cell 6 starts at x = 2 x cell and y = 1 x cell.
    for (int c = 0; c < 16; ++c) {
        const int x0 = (c % 4) * cell, y0 = (c / 4) * cell;
        int brightest = 0;
        int edge = 0;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const std::uint32_t p = sheet.pixels[std::size_t((y0 + y) * sheet.width + x0 + x)];
                // The sum of the three colour bytes, 0..765. The top byte is left out, so a pixel
                // counts as black whatever it holds there.
                const int level = int(p & 0xFF) + int((p >> 8) & 0xFF) + int((p >> 16) & 0xFF);
                brightest = std::max(brightest, level);
                if (x == 0 || y == 0 || x == cell - 1 || y == cell - 1)
                    edge = std::max(edge, level);
            }
        // One full channel gives only 255, so a cell passes only if some pixel is bright in at
        // least two channels.
        EXPECT_GT(brightest, 400) << "cell " << c;
        EXPECT_EQ(edge, 0) << "cell " << c;
    }
}

TEST(PlayerPictures, EveryOneTellsItselfApart) {
    for (std::vector<EffectImage> (*make)() :
         {&makeCarPictures, &makeUniformPictures, &makeBallPictures}) {
        const std::vector<EffectImage> pictures = make();
        for (std::size_t i = 0; i < pictures.size(); ++i)
            for (std::size_t j = i + 1; j < pictures.size(); ++j) {
                // meanDifference needs equal sizes. A pair of different sizes is passed over and
                // not counted as a failure.
                if (pictures[i].width != pictures[j].width ||
                    pictures[i].height != pictures[j].height)
                    continue;
                // The mean is taken over all three channels: a change of 60 in one channel across
                // the whole picture gives exactly 20 and is still too little.
                EXPECT_GT(meanDifference(pictures[i], pictures[j]), 20.0)
                    << pictures[i].name << " and " << pictures[j].name;
            }
    }
}

} // namespace
