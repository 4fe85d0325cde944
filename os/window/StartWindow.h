#pragma once

#include <cstdint>
#include <vector>

#include "os/window/Window.h"

// The start window: a frameless, hidden popup showing the program's start image, kept off the
// task bar. Its procedure does nothing for any message.
namespace os {

constexpr int kStartImageWidth = 400;
constexpr int kStartImageHeight = 240;
constexpr int kIconSize = 32;

// The start image, kStartImageWidth x kStartImageHeight bytes R, G, B, A, rows top to bottom.
std::vector<std::uint8_t> startImagePixels();
// The window icon, kIconSize x kIconSize bytes R, G, B, A.
std::vector<std::uint8_t> iconPixels();

// Creates the hidden start window, centred on the desktop; kNoWindow on failure.
WindowHandle createStartWindow();
// Draws the start image into it again.
void redrawStartWindow(WindowHandle window);

} // namespace os
