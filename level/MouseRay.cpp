/*
 * Builds a picking ray from mouse coordinates and a camera basis, then answers where it meets a
 * horizontal plane or how far it passes from a point. Both queries leave their output untouched
 * when they return false.
 */
#include "level/MouseRay.h"

MouseRay makeMouseRay(const Vec3& eye, const Vec3& right, const Vec3& up, const Vec3& forward,
                      float halfWidth, float halfHeight, float mx, float my) {
    // Maps the surface to -halfWidth..halfWidth, with its middle at 0. The y line below uses a
    // negative factor because mouse y grows downwards: my = 0 gives +halfHeight.
    const float nx = (mx * (1.0f / kMouseSurfaceWidth) - 0.5f) * 2.0f * halfWidth;
    const float ny = (my * (1.0f / kMouseSurfaceHeight) - 0.5f) * -2.0f * halfHeight;
    MouseRay ray;
    ray.eye = eye;
    ray.forward = forward;
    ray.point = vec3Add(vec3Add(vec3Add(eye, forward), vec3Scaled(right, nx)), vec3Scaled(up, ny));
    ray.direction = vec3Sub(ray.point, eye);
    vec3Normalize(ray.direction);
    return ray;
}

bool mouseRayToPlane(const MouseRay& ray, float planeY, Vec3& out) {
    if (ray.direction.y == 0.0f)
        return false;
    // With point.y 10, planeY 0 and direction.y -0.5 the factor is -20, so the result lies 20
    // units further along the ray.
    out = vec3Sub(ray.point, vec3Scaled(ray.direction, (ray.point.y - planeY) / ray.direction.y));
    return true;
}

bool mouseRayDepthDistance(const MouseRay& ray, const Vec3& point, float& squaredDistance) {
    const float depth = vec3Dot(vec3Sub(point, ray.eye), ray.forward);
    const float along = vec3Dot(ray.direction, ray.forward);
    // Written as negated comparisons so that NaN is refused too; a positive along also keeps the
    // division below valid.
    if (!(depth > 1.0f) || !(along > 0.0f))
        return false;
    // Dividing by along picks the spot on the ray at the point's own depth: depth 6 with along
    // 0.75 means going 8 units.
    const Vec3 onRay = vec3Add(ray.eye, vec3Scaled(ray.direction, depth / along));
    const Vec3 d = vec3Sub(onRay, point);
    squaredDistance = vec3Dot(d, d);
    return true;
}
