#pragma once

#include <cstdint>

#include "scene/Camera.h"

struct Geometry2D;
class Renderer;

// Screens of the game, as the game object numbers them for requestSwitch.
constexpr int kScreenFrontEnd = 0;
constexpr int kScreenPlay = 1;
constexpr int kScreenEditor = 2;

// Called by Screen::requestSwitch with the screen to switch to. The game object installs its
// screen switch here once it exists; until then a request only sets the switching flag.
using ScreenSwitchHandler = void (*)(int screen);
// Installs the handler (null removes it); returns the previous one.
ScreenSwitchHandler setScreenSwitchHandler(ScreenSwitchHandler handler);

// The abstract base of the game's screens (front end, play, editor). The game object keeps one
// of each, sends them UI commands, updates and draw calls, and switches between them behind the
// wipe. The base owns the screen's 3D camera and fixes the order in which a screen's 3D scene
// is drawn. Main thread only.
class Screen {
public:
    // The camera with identity rotation, position 0 and scale 1, and a viewport of the current
    // renderer's whole 2D surface (800 x 600 when there is no renderer) with its aspect and
    // projection; switching flag clear.
    Screen();
    // Destroys the embedded camera.
    virtual ~Screen();

    // A UI command (id 0x7000 or above) while this screen is current.
    virtual void onCommand(int commandId) = 0;
    // The window was minimised or deactivated, or the full-screen mode changed. Nothing.
    virtual void onPause();
    // The screen becomes current (the screen switch passes 0).
    virtual void activate(int flag) = 0;
    // The screen stops being current (the screen switch passes 0).
    virtual void deactivate(int arg) = 0;
    // One step of elapsed ms.
    virtual void update(int elapsedMs) = 0;

    // The game object draws a frame of the current screen through drawBackground, draw and
    // drawOverlay, in that order.
    // The 2D background, before the 3D pass.
    virtual void drawBackground(Renderer& renderer) = 0;
    // The 3D pass: begin3DView (game window, no clear; cull mode 2), pushCamera (this screen's
    // camera), drawWorld, RenderQueue::flushFrame, drawAfterWorld (camera still pushed),
    // flush3DView, return2DView. The queue must be flushed under the screen's camera, and what
    // drawAfterWorld draws lands over the flushed scene.
    virtual void draw();
    // Queues the screen's 3D scene (SceneNode::draw with kDrawQueue).
    virtual void drawWorld() = 0;
    // After the queue flush, with the camera still pushed.
    virtual void drawAfterWorld() = 0;
    // The 2D overlay, after the 3D pass.
    virtual void drawOverlay(Renderer& renderer) = 0;

    // The shape the screen-change wipe draws when leaving this screen; null in the base.
    virtual Geometry2D* transitionShape();

    // Sets the switching flag, then asks the installed handler to switch to screen n
    // (kScreen*). Screens call it from their command handlers and updates to leave.
    void requestSwitch(int n);

    Camera& camera() { return m_camera; }
    const Camera& camera() const { return m_camera; }
    // Set by requestSwitch; each screen clears it when it is activated.
    bool switching() const { return m_switching != 0; }
    void clearSwitching() { m_switching = 0; }

    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

private:
    // The camera is held (one reference of the screen's own) so that nothing can delete it
    // through a release; the screen destroys it.
    Camera m_camera;
    std::uint8_t m_switching = 0;
};
