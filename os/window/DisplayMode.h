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
// The modes offered whatever the display lists: the game's frame size at 16 and at 32 bits per
// pixel, 60 Hz. Entering a mode never changes the display, so these can always be entered.
constexpr int kOfferedModeCount = 2;
constexpr DisplayMode kOfferedModes[kOfferedModeCount] = {
    {800, 600, 16, 60, false, 0},
    {800, 600, 32, 60, false, 0},
};

// Mode index of the list (0 first): the display's own modes, then those of kOfferedModes that
// the display does not list at their size and depth. False past the end or without a display.
bool displayModeAt(int index, DisplayMode& out);
// Whether mode (size and depth) is the desktop's or one of the list.
bool testDisplayMode(const DisplayMode& mode);
// Enters mode (see above); false when testDisplayMode refuses it.
bool enterDisplayMode(const DisplayMode& mode);
// Back to the desktop mode; false when there is no display.
bool restoreDisplayMode();
// Whether a mode is entered.
bool displayModeEntered();

// Replaces what the display reports (test hook): the desktop mode and the whole list, offered
// modes included (a test can so make a display without any full-screen mode). Undone by
// clearDisplayModesForTest.
void setDisplayModesForTest(const DisplayMode& desktop, const DisplayMode* modes, int count);
void clearDisplayModesForTest();

} // namespace os
