#pragma once

#include <cstdint>

#include "core/Math.h"
#include "scene/SceneNode.h"

// A camera: a scene node (type id 3) with the eye's transform, a viewport in pixels of the 2D
// surface and a perspective projection. The camera looks down its local +z axis; the rows of
// its rotation are its right, up and forward axes. Cameras are stacked on gCameraStack
// (RenderQueue.h) from pushCamera to flush3DView.
class Camera : public SceneNode {
public:
    // Viewport (0, 0, 256, 256), fov 0.785375, aspect 1, near 0.1, far 100000, not stacked.
    // Neither the transform nor the projection terms are set: the owner sets the transform and
    // calls updateProjection or setViewport before use.
    Camera();

    // The eye and the projection terms; updateProjection derives the six terms from fov, aspect
    // and the clip distances.
    Transform transform;     // eye position, rotation (row 2 = view direction), scale
    float xScale = 0.0f;     // 1 / (t * aspect), t = tan(fov / 2)
    float yScale = 0.0f;     // 1 / t
    float zScale = 0.0f;     // (far + near) / (far - near)
    float zOffset = 0.0f;    // 2 * far * near / (far - near)
    float halfWidth = 0.0f;  // t * aspect
    float halfHeight = 0.0f; // t
    std::int32_t left = 0;   // viewport in pixels of the 2D surface; right, bottom exclusive
    std::int32_t top = 0;
    std::int32_t right = 256;
    std::int32_t bottom = 256;
    float fov = 0.785375f; // vertical field of view, radians
    float aspect = 1.0f;   // width / height
    float nearClip = 0.1f; // clip distances
    float farClip = 100000.0f;
    // The window depths that the near and the far plane map to, 0 <= minDepth <= maxDepth <= 1.
    // Both 1 put everything drawn at exactly the far depth of a cleared depth buffer.
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
    Camera* next = nullptr; // the camera below this one on gCameraStack
    Mat4 viewMatrix;        // OpenGL view matrix, filled by applyGL

    // Recomputes the six projection terms from fov, aspect, near and far.
    void updateProjection();
    // Viewport (x, y)-(x + w, y + h), aspect w / h, then the projection terms. h must not be 0.
    void setViewport(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    // The point in viewport pixels relative to the viewport's top-left corner, x right, y down,
    // and z = 1 / (distance along the view axis): negative behind the camera. The point must
    // not lie in the camera's plane (distance 0).
    Vec3 project(const Vec3& point) const;
    // Loads viewport, scissor rectangle (scissor test on), depth range, projection and view
    // into OpenGL; the view matrix is kept in viewMatrix. Needs the current renderer's context.
    void applyGL();
    // Loads the clipped viewport (depth range minDepth to maxDepth) and the corrected
    // projection of d3d8Setup for the current renderer's surface, the view of transform and an
    // identity world into the Direct3D 8 device.
    void applyD3D8();

    // The device set-up of a Direct3D 8 camera for a surface of surfaceWidth x surfaceHeight:
    // the viewport clipped to the surface and the projection corrected so that the clipped
    // viewport shows the same picture. Pure arithmetic; the Direct3D 8 camera path loads it.
    struct D3D8Setup {
        std::int32_t x = 0; // device viewport, whole pixels; width or height 0 when
        std::int32_t y = 0; // nothing of the viewport lies on the surface
        std::int32_t width = 0;
        std::int32_t height = 0;
        float sx = 1.0f; // visible fraction of the viewport width and height
        float sy = 1.0f;
        float ox = 0.0f; // fraction cut off at the left and the top
        float oy = 0.0f;
        Mat4 projection; // row-vector form
    };
    D3D8Setup d3d8Setup(std::uint32_t surfaceWidth, std::uint32_t surfaceHeight) const;

    // Pushes a render state whose world transform is the identity and whose matrix is the
    // camera matrix of transform (children are drawn in the camera's frame), draws the
    // children, pops it. Nothing when hidden.
    void draw(std::uint32_t drawFlags) override;
    // A new camera with transform, viewport, fov, aspect, near, far and depth range copied; its projection
    // terms must be set with updateProjection before use.
    SceneNode* clone() const override;
    int typeId() const override { return kNodeCamera; }
    // Cameras are not stored in model files: always false.
    bool readBody(Stream& stream, ModelObjectLookup* lookup) override;
};
