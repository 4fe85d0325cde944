#include "shell/ScreenFade.h"

#include "platform/Renderer.h"
#include "scene/Shape2D.h"

namespace {

ScreenFade fade;

// Depth test off, depth writes off (renderer depth-mode flags).
constexpr int kWipeDepthMode = 9;
// Depth test on with less-or-equal, depth writes on.
constexpr int kRestoredDepthMode = 20;

} // namespace

int startScreenFade(const Geometry2D* shape, bool opening) {
    fade.shape = shape;
    fade.opening = opening ? 1 : 0;
    if (fade.remaining > 0) {
        return fade.remaining;
    }
    fade.remaining = ScreenFade::kDurationMs;
    fade.duration = ScreenFade::kDurationMs;
    return fade.remaining;
}

bool screenFadeOpening() {
    return fade.opening != 0;
}

bool screenFadeFinished() {
    return fade.remaining <= 0;
}

void advanceScreenFade(int ms) {
    if (fade.remaining > 0) {
        fade.remaining -= ms;
    }
}

void drawScreenFade(Renderer* renderer) {
    if (fade.remaining < 1 || renderer == nullptr) {
        return;
    }
    float p = static_cast<float>(fade.remaining) / static_cast<float>(fade.duration);
    if (fade.opening != 0) {
        p = 1.0f - p;
    }
    // Drawn over everything without depth test or writes; the depth mode of 2D drawing (test on,
    // less-or-equal, writes on) is put back afterwards for whatever draws next.
    renderer->setDepthMode(kWipeDepthMode);
    if (fade.shape != nullptr) {
        drawGeometry2D(*fade.shape, *renderer, p * p);
    } else {
        // The open square is centred on (400, 400), not on the 800 x 600 screen's centre: the
        // rectangles only ever show while the iris shape is missing.
        renderer->setColor(0xFF000000);
        const float e = 400.0f * p;
        renderer->fillRect(0.0f, 0.0f, 800.0f, 400.0f - e);
        renderer->fillRect(0.0f, 400.0f - e, 400.0f - e, 800.0f);
        renderer->fillRect(400.0f + e, 400.0f - e, 800.0f, 800.0f);
        renderer->fillRect(400.0f - e, 400.0f + e, 400.0f + e, 800.0f);
    }
    renderer->setDepthMode(kRestoredDepthMode);
}

const ScreenFade& screenFade() {
    return fade;
}

void resetScreenFade() {
    fade = ScreenFade{};
}
