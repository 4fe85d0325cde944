/*
 * Answers which display modes exist and records that one is entered, without switching the real
 * display. Lookups go to SDL's display 0, or to the stored test modes while an override is set.
 * testDisplayMode searches the desktop mode and that list, and enterDisplayMode changes state only
 * for a mode found there. The state is file-wide and unlocked.
 */
#include "os/window/DisplayMode.h"

#include <SDL.h>

#include <vector>

#include "os/gl/GLContext.h"
#include "os/window/Window.h"
#include "os/window/WindowInternal.h"

namespace os {

namespace {

bool sOverridden = false;
DisplayMode sTestDesktop;
std::vector<DisplayMode> sTestModes;

bool sEntered = false;

DisplayMode fromSdl(const SDL_DisplayMode& m) {
    DisplayMode mode;
    mode.width = m.w;
    mode.height = m.h;
    mode.bitsPerPixel = int(SDL_BITSPERPIXEL(m.format));
    mode.refreshHz = m.refresh_rate;
    return mode; // the window system reports no orientation
}

// Refresh rate is left out, so a listed 800 x 600 mode at 75 Hz hides the offered 60 Hz one of
// equal depth.
bool sameMode(const DisplayMode& a, const DisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel;
}

} // namespace

bool desktopDisplayMode(DisplayMode& out) {
    // Checked before the window system is touched, so an override works without a display.
    if (sOverridden) {
        out = sTestDesktop;
        return true;
    }
    SDL_DisplayMode m;
    if (!initWindowSystem() || SDL_GetDesktopDisplayMode(0, &m) != 0) {
        return false;
    }
    out = fromSdl(m);
    return true;
}

bool displayModeAt(int index, DisplayMode& out) {
    if (index < 0) {
        return false;
    }
    if (sOverridden) {
        if (index >= int(sTestModes.size())) {
            return false;
        }
        out = sTestModes[std::size_t(index)];
        return true;
    }
    SDL_DisplayMode m;
    if (!initWindowSystem()) {
        return false;
    }
    const int listed = SDL_GetNumDisplayModes(0);
    if (listed < 0) {
        return false;
    }
    if (index < listed) {
        if (SDL_GetDisplayMode(0, index, &m) != 0) {
            return false;
        }
        out = fromSdl(m);
        return true;
    }
    // The offered modes the display does not list, in their order.
    int extra = index - listed;
    for (const DisplayMode& offered : kOfferedModes) {
        bool alreadyListed = false;
        for (int i = 0; i < listed && !alreadyListed; ++i) {
            alreadyListed = SDL_GetDisplayMode(0, i, &m) == 0 && sameMode(fromSdl(m), offered);
        }
        if (alreadyListed) {
            continue;
        }
        // Example: with 10 listed modes, one of them 800 x 600 at 16 bits, index 10 gives extra 0
        // and returns the 32-bit mode; index 11 gives extra 1 and runs off the end.
        if (extra == 0) {
            out = offered;
            return true;
        }
        --extra;
    }
    return false;
}

bool testDisplayMode(const DisplayMode& mode) {
    DisplayMode desktop;
    if (!desktopDisplayMode(desktop)) {
        return false;
    }
    // The desktop mode passes even when the list lacks it, as with an empty test list.
    if (sameMode(mode, desktop)) {
        return true;
    }
    DisplayMode listed;
    for (int i = 0; displayModeAt(i, listed); ++i) {
        if (sameMode(mode, listed)) {
            return true;
        }
    }
    return false;
}

bool enterDisplayMode(const DisplayMode& mode) {
    if (!testDisplayMode(mode)) {
        return false;
    }
    // Flag and depth are set before the popups are updated, so code reached from that call already
    // sees the new state.
    sEntered = true;
    // Renderers pick their frame format from the depth the display runs at.
    setDisplayBitsPerPixel(mode.bitsPerPixel);
    detail::applyDisplayModeToPopups();
    return true;
}

bool restoreDisplayMode() {
    DisplayMode desktop;
    // Without a display nothing changes: an entered mode stays entered.
    if (!desktopDisplayMode(desktop)) {
        return false;
    }
    sEntered = false;
    setDisplayBitsPerPixel(0);
    detail::applyDisplayModeToPopups();
    return true;
}

bool displayModeEntered() { return sEntered; }

void setDisplayModesForTest(const DisplayMode& desktop, const DisplayMode* modes, int count) {
    sOverridden = true;
    sTestDesktop = desktop;
    // The modes are copied, so the caller's array may go afterwards; a count of 0 or less leaves
    // an empty list.
    sTestModes.assign(modes, modes + (count > 0 ? count : 0));
}

void clearDisplayModesForTest() {
    sOverridden = false;
    sTestModes.clear();
}

} // namespace os
