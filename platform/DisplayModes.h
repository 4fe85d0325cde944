#pragma once

#include <vector>

#include "os/window/DisplayMode.h"

// The full-screen display modes of the game: the desktop's mode, and the modes that come
// closest to the game's frame size, chosen by score once at start.

// The outcome of scoring a list of modes: the index of each winner, -1 when there is none.
struct DisplayModeChoice {
    int best = -1;      // best of all modes
    int best16Bit = -1; // best 16-bit mode
    int best32Bit = -1; // best 24- or 32-bit mode
};

// The score of mode against a frame of width x height on a desktop running desktopMode:
// width and height +10 each when equal, else -100 each; +10 for the desktop's depth; +5 for 16
// bits, +10 for 24 or 32 bits, -100 for any other depth; +10 for exactly 60 Hz, +5 above 60 Hz.
int scoreDisplayMode(const os::DisplayMode& mode, const os::DisplayMode& desktopMode, int width,
                     int height);
// Scores modes in order. A mode that reports an orientation other than the desktop's is skipped.
// Each winner starts at score -1 and is replaced only by a strictly higher score, so the first of
// equal modes wins and a mode scoring -1 or less is never chosen.
DisplayModeChoice chooseFromModes(const os::DisplayMode& desktopMode,
                                  const std::vector<os::DisplayMode>& modes, int width,
                                  int height);

extern os::DisplayMode gDesktopMode;   // the desktop's mode as read at start
extern os::DisplayMode gBestMode;      // valid when gHasBestMode
extern os::DisplayMode gBest16BitMode; // valid when gHas16BitMode
extern os::DisplayMode gBest32BitMode; // valid when gHas32BitMode
extern bool gHasBestMode;
extern bool gHas16BitMode; // a 16-bit full-screen mode exists
extern bool gHas32BitMode; // a 24- or 32-bit full-screen mode exists

// Reads the desktop mode and the display's modes and keeps the winners for width x height; false
// when the desktop mode cannot be read or no mode qualifies.
bool chooseDisplayModes(int width, int height);
// Bits per pixel of the desktop mode read by chooseDisplayModes.
int getDesktopDepth();
bool has16BitMode();
bool has32BitMode();
// Enters the best mode of depth bits (16 or 32) when one exists and the display accepts it, else
// the best mode of all; false when there is none or the display refuses it.
bool enterFullScreenMode(int depth);
// Goes back to the desktop mode; false when the display refuses it.
bool restoreDesktopMode();
