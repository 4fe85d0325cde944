#pragma once

#include <SDL.h>

#include "os/window/Window.h"

// What the parts of the window layer share among themselves; not for use outside os/window.
namespace os::detail {

// Creates a window with a procedure of its own and raw window-system flags (the start window).
WindowHandle createSpecialWindow(WindowProcedure procedure, const char* title, Uint32 sdlFlags,
                                 int x, int y, int w, int h);
// The window-system window of a live handle, or null.
SDL_Window* sdlWindow(WindowHandle window);
// Puts every popup window into or out of covering the desktop, as the entered mode says.
void applyDisplayModeToPopups();

} // namespace os::detail
