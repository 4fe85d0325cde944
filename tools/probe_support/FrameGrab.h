#pragma once

#include <string>

#include "core/Math.h"
#include "tools/golden_support/Golden.h"

class Renderer;

// Takes the frame the renderer has just drawn, the way the game loop takes a frame grab: ends the
// frame (which shows it), begins the next one with clearColour, grabs the shown 800 x 600 frame
// into a texture and ends that frame again. False with error set when a frame cannot be begun or
// grabbed.
bool grabShownFrame(Renderer& renderer, ColorRGBA clearColour, golden::Image& out,
                    std::string& error);
