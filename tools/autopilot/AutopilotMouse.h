#pragma once

// The mouse motion that steers the bat as the attract demo's autopilot (autopilotSteering,
// game/PlayScreen.h) steers it this step: the inverse of the play screen's mouse steering for a
// sensitivity (0..255) and a tick of tickMs milliseconds, within the steering's clamp of
// -0.3..0.3. Horizontal pixels of one tick.
float autopilotMouseMotion(float previousSteering, float sensitivity, int tickMs);
