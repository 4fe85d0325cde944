/*
 * Picks full-screen modes for a frame size and later switches the display to them and back.
 * chooseDisplayModes reads the desktop mode and the mode list, has chooseFromModes score them, and
 * copies the winners into globals, each with its own validity flag. The depth queries and
 * enterFullScreenMode work from those globals, so chooseDisplayModes has to run first.
 */
#include "platform/DisplayModes.h"

os::DisplayMode gDesktopMode;
os::DisplayMode gBestMode;
os::DisplayMode gBest16BitMode;
os::DisplayMode gBest32BitMode;
bool gHasBestMode = false;
bool gHas16BitMode = false;
bool gHas32BitMode = false;

// A wrong width or height cannot be made up for: the other terms add at most 40, so such a mode
// ends at -60 or lower. On a 32-bit desktop, a mode of the right size at 60 Hz gets 10+10+10+10+10
// = 50 with 32 bits and 10+10+5+10 = 35 with 16.
int scoreDisplayMode(const os::DisplayMode& mode, const os::DisplayMode& desktopMode, int width,
                     int height) {
    int score = 0;
    score += mode.width == width ? 10 : -100;
    score += mode.height == height ? 10 : -100;
    if (mode.bitsPerPixel == desktopMode.bitsPerPixel) {
        score += 10;
    }
    if (mode.bitsPerPixel == 16) {
        score += 5;
    } else if (mode.bitsPerPixel == 24 || mode.bitsPerPixel == 32) {
        score += 10;
    } else {
        score -= 100;
    }
    if (mode.refreshHz == 60) {
        score += 10;
    } else if (mode.refreshHz > 60) {
        score += 5;
    }
    return score;
}

DisplayModeChoice chooseFromModes(const os::DisplayMode& desktopMode,
                                  const std::vector<os::DisplayMode>& modes, int width,
                                  int height) {
    DisplayModeChoice choice;
    int bestScore = -1;
    int best16Score = -1;
    int best32Score = -1;
    const int desktopOrientation = desktopMode.hasOrientation ? desktopMode.orientation : 0;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const os::DisplayMode& mode = modes[i];
        // A mode that reports no orientation stays in the running, and a desktop that reports none
        // counts as orientation 0.
        if (mode.hasOrientation && mode.orientation != desktopOrientation) {
            continue;
        }
        const int score = scoreDisplayMode(mode, desktopMode, width, height);
        if (score > bestScore) {
            bestScore = score;
            choice.best = int(i);
        }
        if (mode.bitsPerPixel == 16) {
            if (score > best16Score) {
                best16Score = score;
                choice.best16Bit = int(i);
            }
        } else if (mode.bitsPerPixel == 24 || mode.bitsPerPixel == 32) {
            if (score > best32Score) {
                best32Score = score;
                choice.best32Bit = int(i);
            }
        }
    }
    return choice;
}

bool chooseDisplayModes(int width, int height) {
    // Cleared first, so that a failed desktop read leaves no winner of an earlier call marked
    // valid.
    gHasBestMode = false;
    gHas16BitMode = false;
    gHas32BitMode = false;
    if (!os::desktopDisplayMode(gDesktopMode)) {
        return false;
    }
    std::vector<os::DisplayMode> modes;
    os::DisplayMode mode;
    for (int i = 0; os::displayModeAt(i, mode); ++i) {
        modes.push_back(mode);
    }
    const DisplayModeChoice choice = chooseFromModes(gDesktopMode, modes, width, height);
    if (choice.best >= 0) {
        gBestMode = modes[std::size_t(choice.best)];
        gHasBestMode = true;
    }
    if (choice.best16Bit >= 0) {
        gBest16BitMode = modes[std::size_t(choice.best16Bit)];
        gHas16BitMode = true;
    }
    if (choice.best32Bit >= 0) {
        gBest32BitMode = modes[std::size_t(choice.best32Bit)];
        gHas32BitMode = true;
    }
    return gHasBestMode;
}

int getDesktopDepth() { return gDesktopMode.bitsPerPixel; }

bool has16BitMode() { return gHas16BitMode; }

bool has32BitMode() { return gHas32BitMode; }

bool enterFullScreenMode(int depth) {
    const os::DisplayMode* wanted = nullptr;
    if (depth == 16 && gHas16BitMode) {
        wanted = &gBest16BitMode;
    } else if (depth == 32 && gHas32BitMode) {
        wanted = &gBest32BitMode;
    }
    // Depth 32 may enter a 24-bit mode, since both share one winner. Once the test passes, a
    // failed switch is returned as it is, without trying gBestMode.
    if (wanted && os::testDisplayMode(*wanted)) {
        return os::enterDisplayMode(*wanted);
    }
    if (!gHasBestMode || !os::testDisplayMode(gBestMode)) {
        return false;
    }
    return os::enterDisplayMode(gBestMode);
}

bool restoreDesktopMode() {
    if (!os::testDisplayMode(gDesktopMode)) {
        return false;
    }
    return os::restoreDisplayMode();
}
