#pragma once

#include "core/Math.h"

// The ray under the mouse, from the camera through the mouse position on the 800 x 600 surface.
// Every picking operation of the level model works on one; the camera-aware drawing code makes
// it from a camera (level/draw/LevelPicking.h), tests make it directly.
struct MouseRay {
    Vec3 eye;       // the camera position
    Vec3 forward;   // the camera's unit forward axis
    Vec3 point;     // the point of the ray one unit in front of the camera (R1)
    Vec3 direction; // unit direction from the eye through point
};

// The surface the mouse moves on.
constexpr float kMouseSurfaceWidth = 800.0f;
constexpr float kMouseSurfaceHeight = 600.0f;

// The ray of mouse position (mx, my) on the 800 x 600 surface for a camera at eye with the given
// unit axes and view extents at unit distance (halfWidth, halfHeight).
MouseRay makeMouseRay(const Vec3& eye, const Vec3& right, const Vec3& up, const Vec3& forward,
                      float halfWidth, float halfHeight, float mx, float my);

// Where the ray meets the horizontal plane at height planeY. False (out untouched) for a ray
// parallel to the plane.
bool mouseRayToPlane(const MouseRay& ray, float planeY, Vec3& out);
// Where the ray meets the ground (y = 0); false for a ray parallel to it.
inline bool mouseRayToGround(const MouseRay& ray, Vec3& out) {
    return mouseRayToPlane(ray, 0.0f, out);
}

// Squared distance between a world point and the ray, measured at the point's depth along the
// camera's forward axis; false when the point lies no more than one unit in front of the camera.
bool mouseRayDepthDistance(const MouseRay& ray, const Vec3& point, float& squaredDistance);
