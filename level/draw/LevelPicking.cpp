/*
 * Feeds the mouse and a camera into the level's picking calls. A camera's translation, rotation
 * and half extents, plus a mouse position, become a MouseRay, which the ground and pick functions
 * hand on. Without an input state the mouse counts as (0, 0).
 */
#include "level/draw/LevelPicking.h"

#include "level/Level.h"
#include "platform/InputState.h"
#include "scene/Camera.h"

MouseRay mouseRayFromCamera(const Camera& camera, float mx, float my) {
    const Mat3& m = camera.transform.rotation;
    // The nine rotation values go over as three consecutive triples, one axis each.
    return makeMouseRay(camera.transform.translation, {m.m[0], m.m[1], m.m[2]},
                        {m.m[3], m.m[4], m.m[5]}, {m.m[6], m.m[7], m.m[8]}, camera.halfWidth,
                        camera.halfHeight, mx, my);
}

MouseRay mouseRay(const Camera& camera) {
    const float mx = gInput ? float(gInput->mouseX) : 0.0f;
    const float my = gInput ? float(gInput->mouseY) : 0.0f;
    return mouseRayFromCamera(camera, mx, my);
}

bool mouseRayToGround(const Camera& camera, Vec3& out) {
    return mouseRayToGround(mouseRay(camera), out);
}

LevelElement* pickElementAtMouse(const Level& level, const Camera& camera) {
    const MouseRay ray = mouseRay(camera);
    return level.pickElementOnRay(ray.point, ray.direction);
}

Hut* pickHutAtMouse(const Level& level, const Camera& camera) {
    return level.pickHut(mouseRay(camera));
}

Rail* pickRailAtMouse(const Level& level, const Camera& camera) {
    return level.pickRail(mouseRay(camera));
}

ScreenProjector cameraProjector(const Camera& camera) {
    // The lambda holds the camera by reference, so the projector must not outlive it.
    return [&camera](const Vec3& p) { return camera.project(p); };
}
