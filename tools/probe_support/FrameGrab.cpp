/*
 * Starts a renderer and steps it through the begin, draw, end cycle so that a finished frame can
 * be read back as an image. The functions report failure through a bool and an error text.
 */
#include "tools/probe_support/FrameGrab.h"

#include <memory>

#include "platform/Renderer.h"
#include "render/Texture.h"

bool startHeadlessRenderer(Renderer& renderer, std::string& error) {
    if (renderer.init() && renderer.createDevice()) {
        return true;
    }
    error = "cannot create the OpenGL device";
    return false;
}

bool beginShownFrame(Renderer& renderer, ColorRGBA clearColour, std::uint32_t clearFlags,
                     std::string& error) {
    renderer.endFrame();
    if (!renderer.beginFrame(nullptr, clearColour, clearFlags)) {
        error = "cannot begin a frame";
        return false;
    }
    renderer.clearFrame(nullptr, clearColour, clearFlags);
    renderer.begin2D();
    return true;
}

bool grabShownFrame(Renderer& renderer, ColorRGBA clearColour, golden::Image& out,
                    std::string& error) {
    // The grab after beginFrame reads the frame just shown.
    renderer.endFrame();
    std::unique_ptr<Texture> grab(createTexture(800, 600, nullptr));
    // The order matters: without a texture no frame is begun, and without a begun frame nothing is
    // grabbed. Only a result of 1 counts as a grab.
    const bool ok = grab && renderer.beginFrame(nullptr, clearColour, kClearDepth) &&
                    renderer.grabFrame(grab.get()) == 1;
    if (ok) {
        out = golden::fromPixels(grab->pixels, 800, 600, int(grab->paddedWidth));
    } else {
        error = "cannot grab the frame";
    }
    // Runs after a failure too; out is then left unchanged.
    renderer.endFrame();
    return ok;
}
