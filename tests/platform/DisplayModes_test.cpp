/*
 * Checks how display modes are scored for an 800x600 frame on a given desktop, and how the best
 * mode overall, at 16 bits and at 32 bits is picked from a list. The modes are plain values built
 * by two helpers, so no real display is asked. The choice cases rely on the same ranking that the
 * score table pins down.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/DisplayModes.h"

namespace {

os::DisplayMode mode(int w, int h, int bits, int hz) {
    os::DisplayMode m;
    m.width = w;
    m.height = h;
    m.bitsPerPixel = bits;
    m.refreshHz = hz;
    return m;
}

// Works on its own copy, so the mode passed in stays unturned.
os::DisplayMode rotated(os::DisplayMode m, int orientation) {
    m.hasOrientation = true;
    m.orientation = orientation;
    return m;
}

TEST(DisplayModeScore, ScoresAgainstTheFrameAndTheDesktop) {
    const os::DisplayMode desktop32 = mode(1280, 1024, 32, 60);
    const os::DisplayMode desktop16 = mode(1024, 768, 16, 60);
    struct Row {
        os::DisplayMode m;
        os::DisplayMode desktop;
        int score;
    };
    // Against the full match of 50, 75 Hz costs 5, while 56 Hz or an unknown rate of 0 costs 10.
    // On a 32-bit desktop 16 bits costs 15, but on a 16-bit one only 5. Each wrong dimension costs
    // 110: 800x480 gives -60 and 640x480 gives -170.
    const Row rows[] = {
        {mode(800, 600, 32, 60), desktop32, 50},
        {mode(800, 600, 32, 75), desktop32, 45},
        {mode(800, 600, 16, 60), desktop32, 35},
        {mode(800, 600, 24, 60), desktop32, 40},
        {mode(800, 600, 16, 60), desktop16, 45},
        {mode(800, 600, 32, 0), desktop32, 40},
        {mode(800, 600, 32, 56), desktop32, 40},
        {mode(800, 600, 8, 60), desktop32, -70},
        {mode(640, 480, 32, 60), desktop32, -170},
        {mode(640, 480, 32, 85), desktop32, -175},
        {mode(800, 480, 32, 60), desktop32, -60},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(scoreDisplayMode(row.m, row.desktop, 800, 600), row.score)
            << row.m.width << "x" << row.m.height << "x" << row.m.bitsPerPixel << "@"
            << row.m.refreshHz;
    }
}

TEST(DisplayModeChoice, KeepsTheFirstStrictlyBestOfEachKind) {
    const os::DisplayMode desktop = mode(1280, 1024, 32, 60);
    struct Row {
        const char* name;
        std::vector<os::DisplayMode> modes;
        // The results are indexes into `modes`, with -1 where no mode qualifies.
        int best;
        int best16;
        int best32;
    };
    // In the first row the scores are 45, 50 and 35, so index 1 is best overall and at 32 bits,
    // and index 2 is best at 16 bits. A later mode must score strictly higher to replace an
    // earlier one. The 8-bit mode scores -70 and is not taken even when it stands alone.
    const Row rows[] = {
        {"60 Hz beats 75 Hz",
         {mode(800, 600, 32, 75), mode(800, 600, 32, 60), mode(800, 600, 16, 60)},
         1,
         2,
         1},
        {"the first of equal modes wins",
         {mode(800, 600, 32, 60), mode(800, 600, 32, 60), mode(800, 600, 16, 60),
          mode(800, 600, 16, 60)},
         0,
         2,
         0},
        {"other sizes are never chosen",
         {mode(640, 480, 32, 60), mode(1024, 768, 32, 60), mode(1280, 1024, 16, 60)},
         -1,
         -1,
         -1},
        {"a mode turned away from the desktop is skipped",
         {rotated(mode(800, 600, 32, 60), 1), mode(800, 600, 32, 75)},
         1,
         -1,
         1},
        {"a mode in the desktop's orientation counts",
         {rotated(mode(800, 600, 32, 60), 0)},
         0,
         -1,
         0},
        {"16 bits only", {mode(800, 600, 16, 72)}, 0, 0, -1},
        {"an odd depth scores too low", {mode(800, 600, 8, 60)}, -1, -1, -1},
        {"no modes", {}, -1, -1, -1},
    };
    for (const Row& row : rows) {
        const DisplayModeChoice choice = chooseFromModes(desktop, row.modes, 800, 600);
        EXPECT_EQ(choice.best, row.best) << row.name;
        EXPECT_EQ(choice.best16Bit, row.best16) << row.name;
        EXPECT_EQ(choice.best32Bit, row.best32) << row.name;
    }
}

} // namespace
