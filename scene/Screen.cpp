/*
 * Gives a screen its camera and a fixed frame order, and passes switch requests to one handler
 * shared by all screens.
 */
#include "scene/Screen.h"

#include "platform/GameLoop.h"
#include "platform/Renderer.h"
#include "scene/RenderQueue.h"

namespace {

ScreenSwitchHandler gScreenSwitchHandlerSlot = nullptr;

} // namespace

// Returns the handler it replaces, so a caller can put it back later.
ScreenSwitchHandler setScreenSwitchHandler(ScreenSwitchHandler handler) {
    const ScreenSwitchHandler previous = gScreenSwitchHandlerSlot;
    gScreenSwitchHandlerSlot = handler;
    return previous;
}

Screen::Screen() {
    m_camera.retain();
    transformIdentity(m_camera.transform);
    const Renderer* const renderer = Renderer::current();
    const auto width = static_cast<std::int32_t>(renderer ? renderer->width : 800);
    const auto height = static_cast<std::int32_t>(renderer ? renderer->height : 600);
    // A height of 0 or less becomes 600.
    m_camera.setViewport(0, 0, width, height > 0 ? height : 600);
}

Screen::~Screen() = default;

void Screen::onPause() {}

void Screen::draw() {
    begin3DView(gGameWindow, 0, 0);
    pushCamera(&m_camera);
    drawWorld();
    // Draws what drawWorld queued, so it must precede drawAfterWorld for that to land on top.
    RenderQueue::flushFrame();
    drawAfterWorld();
    flush3DView();
    return2DView();
}

Geometry2D* Screen::transitionShape() {
    return nullptr;
}

void Screen::requestSwitch(int n) {
    m_switching = 1;
    if (gScreenSwitchHandlerSlot) {
        gScreenSwitchHandlerSlot(n);
    }
}
