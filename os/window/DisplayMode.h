#pragma once

// Display modes. The desktop's own mode and the list of modes the display offers are read from
// the window system; "entering" a full-screen mode never changes the real display: windows of the
// popup style then cover the desktop and show the 800 x 600 frame scaled to it, and the colour
// depth that renderers see becomes the mode's. Restoring the desktop mode puts those windows back
// to their own size. Main thread only.
namespace os {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshHz = 0;           // 0 when unknown
    bool hasOrientation = false; // whether orientation below is reported
    int orientation = 0;         // 0 landscape, 1 portrait, 2 and 3 flipped
};

// The desktop's current mode; false when there is no display.
bool desktopDisplayMode(DisplayMode& out);
// Mode index of the display's list (0 first); false past the end or without a display.
bool displayModeAt(int index, DisplayMode& out);
// Whether mode (size and depth) is the desktop's or one of the list.
bool testDisplayMode(const DisplayMode& mode);
// Enters mode (see above); false when testDisplayMode refuses it.
bool enterDisplayMode(const DisplayMode& mode);
// Back to the desktop mode; false when there is no display.
bool restoreDisplayMode();
// Whether a mode is entered.
bool displayModeEntered();

// Replaces what the display reports (test hook): the desktop mode and the list. Undone by
// clearDisplayModesForTest.
void setDisplayModesForTest(const DisplayMode& desktop, const DisplayMode* modes, int count);
void clearDisplayModesForTest();

} // namespace os
