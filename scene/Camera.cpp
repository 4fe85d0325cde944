/*
 * Turns a camera's field of view, clip distances and viewport into projection terms, screen points
 * and a Direct3D 8 set-up, and draws its children in the camera's frame. project reads the half
 * extents, so updateProjection or setViewport must run first; d3d8Setup works from fov and aspect
 * directly.
 */
#include "scene/Camera.h"

#include <cmath>

#include "scene/RenderQueue.h"

Camera::Camera() = default;

// With near 1 and far 3, zScale is 2 and zOffset 3, so (zScale * z - zOffset) / z runs from -1 at
// the near plane to 1 at the far one. The clip distances must differ.
void Camera::updateProjection() {
    const float t = std::tan(fov / 2.0f);
    halfHeight = t;
    yScale = 1.0f / t;
    halfWidth = t * aspect;
    xScale = 1.0f / t / aspect;
    zScale = (farClip + nearClip) / (farClip - nearClip);
    zOffset = 2.0f * nearClip * farClip / (farClip - nearClip);
}

void Camera::setViewport(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    left = x;
    top = y;
    right = x + w;
    bottom = y + h;
    aspect = float(w) / float(h);
    updateProjection();
}

// In a 200 x 100 viewport with a 90 degree fov, the local point (1, 0.5, 2) lands at (125, 37.5)
// with z 0.5.
Vec3 Camera::project(const Vec3& point) const {
    const Vec3 v = transformPointToLocal(transform, point);
    const float hw = float(right - left) / 2.0f;
    const float hh = float(bottom - top) / 2.0f;
    const float inverseZ = 1.0f / v.z;
    return Vec3{hw + inverseZ * (v.x / halfWidth) * hw, hh - hh * inverseZ * (v.y / halfHeight),
                inverseZ};
}

Camera::D3D8Setup Camera::d3d8Setup(std::uint32_t surfaceWidth,
                                    std::uint32_t surfaceHeight) const {
    D3D8Setup s;
    const float surfaceW = float(surfaceWidth);
    const float surfaceH = float(surfaceHeight);
    const float w = float(right - left);
    const float h = float(bottom - top);

    // The right cut is assigned first and the left cut subtracted after it, so both can apply. A
    // viewport from -50 to 750 on a 640 surface gives ox 0.0625 and sx 0.8, hence x 0 and width
    // 640.
    if (float(left) + w > surfaceW) {
        s.sx = 1.0f - (float(left) + w - surfaceW) / w;
    }
    if (left < 0) {
        s.ox = -float(left) / w;
        s.sx -= s.ox;
    }
    float x = float(left) + s.ox * w;
    float width = w * s.sx;
    if (x > surfaceW || width <= 0.0f) {
        x = 0.0f;
        width = 0.0f;
    }

    if (float(top) + h > surfaceH) {
        s.sy = 1.0f - (float(top) + h - surfaceH) / h;
    }
    if (top < 0) {
        s.oy = -float(top) / h;
        s.sy -= s.oy;
    }
    float y = float(top) + s.oy * h;
    float height = h * s.sy;
    if (y > surfaceH || height <= 0.0f) {
        y = 0.0f;
        height = 0.0f;
    }
    s.x = std::int32_t(x);
    s.y = std::int32_t(y);
    s.width = std::int32_t(width);
    s.height = std::int32_t(height);

    const float f = 1.0f / std::tan(fov / 2.0f);
    float* m = s.projection.m;
    for (int i = 0; i < 16; ++i) {
        m[i] = 0.0f;
    }
    m[0] = f / aspect / s.sx;
    m[5] = f / s.sy;
    // Moves the picture's centre to where it falls in the clipped viewport. With a quarter cut off
    // at the left, ox is 0.25 and sx 0.75, giving -1/3.
    m[8] = (1.0f - 2.0f * s.ox) / s.sx - 1.0f;
    m[9] = 1.0f - (1.0f - 2.0f * s.oy) / s.sy;
    m[10] = farClip / (farClip - nearClip);
    m[11] = 1.0f;
    m[14] = -m[10] * nearClip;
    return s;
}

void Camera::draw(std::uint32_t drawFlags) {
    if (hidden()) {
        return;
    }
    // The hidden test comes before this push, so each push here is matched by the pop after the
    // children.
    RenderState* const state = RenderQueue::push();
    transformIdentity(state->world);
    transformToCameraMatrix(state->matrix, transform);
    drawChildren(drawFlags);
    RenderQueue::pop();
}

// next stays null, so the copy is not on the camera stack, and children are not copied. The caller
// owns the result.
SceneNode* Camera::clone() const {
    Camera* const copy = new Camera;
    copy->transform = transform;
    copy->left = left;
    copy->top = top;
    copy->right = right;
    copy->bottom = bottom;
    copy->fov = fov;
    copy->aspect = aspect;
    copy->nearClip = nearClip;
    copy->farClip = farClip;
    copy->minDepth = minDepth;
    copy->maxDepth = maxDepth;
    return copy;
}

bool Camera::readBody(Stream& /*stream*/, ModelObjectLookup* /*lookup*/) { return false; }
