/*
 * Divides the autopilot's clamped steering by the steering one pixel gives at this sensitivity,
 * then scales the pixels from 16 ms to the tick.
 */
#include "tools/autopilot/AutopilotMouse.h"

#include "game/PlayScreen.h"

#include <algorithm>

float autopilotMouseMotion(float previousSteering, float sensitivity, int tickMs) {
    constexpr int kStepMs = 16;
    const float steering = std::clamp(autopilotSteering(previousSteering), -0.3f, 0.3f);
    const float perPixel = (sensitivity / 255.0f * 1.5f + 0.2f) * 0.0025f;
    return steering / perPixel * float(std::max(1, tickMs)) / float(kStepMs);
}
