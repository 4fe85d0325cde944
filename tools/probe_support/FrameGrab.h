#pragma once

#include <cstdint>
#include <string>

#include "core/Math.h"
#include "tools/golden_support/Golden.h"

class Renderer;

// Frames of the headless drawing tools, taken the way the game loop takes them. The renderer
// draws into its own frame, so no window is needed.

// Starts the renderer without a window (init, then createDevice). False with error set when
// either fails.
bool startHeadlessRenderer(Renderer& renderer, std::string& error);

// Starts the next frame as the game loop does: ends (and so shows) the frame before it, if any,
// begins a new one, clears it to clearColour by clearFlags (kClearColor, kClearDepth) and sets up
// the 2D pass. False with error set when the frame cannot be begun.
bool beginShownFrame(Renderer& renderer, ColorRGBA clearColour, std::uint32_t clearFlags,
                     std::string& error);

// Takes the frame the renderer has just drawn, the way the game loop takes a frame grab: ends the
// frame (which shows it), begins the next one with clearColour, grabs the shown 800 x 600 frame
// into a texture and ends that frame again. False with error set when a frame cannot be begun or
// grabbed.
bool grabShownFrame(Renderer& renderer, ColorRGBA clearColour, golden::Image& out,
                    std::string& error);
