#pragma once

class Renderer;

// What the game loop drives: the program's one game object implements it. The loop calls it on
// the main thread only; the renderer passed in is the loop's, never null and never owned here.
// A tick runs update once per due step and then draws one frame: drawBackground, drawScene,
// drawOverlay, postDraw; a paused tick calls pausedUpdate only.
class GameState {
public:
    // A UI command (id 0x7000 or above) while the game object handles commands.
    virtual void onCommand(int command) = 0;
    virtual ~GameState() = default;
    // Starts the game once the rendering device exists; false when it cannot start.
    virtual bool start() = 0;
    // One fixed step of stepMs milliseconds; firstStep is true for the first step of a tick
    // only (input is polled once per batch of steps).
    virtual void update(int stepMs, bool firstStep) = 0;
    // The 2D overlay pass of a drawn frame, after the second begin2D.
    virtual void drawOverlay(Renderer* renderer) = 0;
    // The background pass of a drawn frame, after the first begin2D. The default draws nothing.
    virtual void drawBackground(Renderer* renderer) { (void)renderer; }
    // The 3D pass of a drawn frame, after the background. The default draws nothing.
    virtual void drawScene() {}
    // Last call of a drawn frame, after the overlay.
    virtual void postDraw(Renderer* renderer) = 0;
    // Stops the game after the message loop ends (the sound system is closed here).
    virtual void stop() = 0;
    // Frees what the game built; runs when the application object is deleted.
    virtual void shutdown() = 0;
    // The update of a paused tick: no step runs and nothing is drawn.
    virtual void pausedUpdate() = 0;
    // Whether the window may close now. The default allows it.
    virtual bool canClose() { return true; }
};
