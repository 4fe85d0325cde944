#pragma once

#include "level/LevelEditing.h"
#include "level/MouseRay.h"

class Camera;
class Hut;
class Level;
class LevelElement;
class Rail;

// The camera forms of the level's picking and rectangle operations. The mouse position is the
// input state's, on the 800 x 600 surface.

// The mouse ray of a camera for the mouse at (mx, my), or at the input state's position.
MouseRay mouseRayFromCamera(const Camera& camera, float mx, float my);
MouseRay mouseRay(const Camera& camera);
// The point where the mouse ray meets the ground; false (out untouched) for a ray parallel to
// it.
bool mouseRayToGround(const Camera& camera, Vec3& out);
// Level::pickElementOnRay along the mouse ray.
LevelElement* pickElementAtMouse(const Level& level, const Camera& camera);
Hut* pickHutAtMouse(const Level& level, const Camera& camera);
Rail* pickRailAtMouse(const Level& level, const Camera& camera);
// Screen projection through Camera::project.
ScreenProjector cameraProjector(const Camera& camera);
