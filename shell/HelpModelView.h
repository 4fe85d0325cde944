#pragma once

#include <cstdint>

#include "ui/UiElement.h"

class RenderMaterial;

// A small 3D view on a help page: one of the game's shared models (a power-up capsule, the ball,
// the car or one of two block shapes) turning slowly over a faint white panel, seen through
// gPreviewCamera. The view writes the model's transform every frame and leaves it so (only the
// two block shapes get their rotation back), since the play screen places the same models anew
// whenever it draws them. A model the resources lack draws nothing. gPreviewCamera is the menus'
// shared preview camera (shell/UnlockPanel.h). Main thread only.
class HelpModelView : public UiElement {
public:
    // What a view shows (modelKind): 0..19 the capsule of that power-up type, or one of these.
    static constexpr std::int32_t kRailTarget = 0x50000000; // the shape mesh of export 0x400
    static constexpr std::int32_t kBumper = 0x60000000;     // the shape mesh of export 0x401
    static constexpr std::int32_t kBall = 0x70000000;       // cycling the nine ball textures
    static constexpr std::int32_t kCar = std::int32_t(0x80000000u); // without its weapons
    // Turns of the turning kinds per millisecond: one in five seconds.
    static constexpr float kSpinRate = 0.0002f;
    // The spin runs over [0, kSpinCycle): the ball shows one texture per unit.
    static constexpr float kSpinCycle = 9.0f;

    // A view of kind with host's rect (relative to host's parent), appended to host's parent so
    // that it lies over the host and draws after it. The parent owns it from then on. The start
    // phase is a random fraction of a turn (from a generator of its own: decoration never takes
    // gameplay's numbers).
    HelpModelView(std::int32_t kind, UiElement& host);
    // The same; null (nothing made) when host is null or has no parent.
    static HelpModelView* placeOver(UiElement* host, std::int32_t kind);
    // Releases the ball material when it was made.
    ~HelpModelView() override;

    std::int32_t typeId() const override { return kUiTypeHelpModelView; }
    UiElement* clone() const override { return nullptr; }
    // The base update, then spin += elapsedMs x kSpinRate, kept within [0, kSpinCycle).
    void update(int elapsedMs) override;
    // Replaces the base render (no visibility test, no UI alpha, no children): a 0x40FFFFFF fill
    // over the view, then the model in a 3D view over the same rect through gPreviewCamera
    // (22 degrees down, from (0, 0.75, -1.5)), and the 2D drawing state put back. Capsules of
    // types 0-3 and 5-8 raise the camera by 0.2, 16 and 17 by 0.3. The ball is drawn twice with
    // a material of its own: ball texture int(spin) (the environment-mapped one, 7, with
    // gEnvMapper), then the next texture (8 is followed by 0) over it at alpha
    // trunc(fraction of spin x 255), so each picture fades into the next.
    void render(Renderer* renderer) override;

    // How far the capsule of a power-up type raises the camera above 0.75.
    static float capsuleCameraLift(int type);

    std::int32_t modelKind = 0;
    float spin = 0.0f;                      // [0, kSpinCycle); one unit is one turn
    RenderMaterial* ballMaterial = nullptr; // retained; made by the first draw of a ball view
};
