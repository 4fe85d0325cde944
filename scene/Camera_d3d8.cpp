// The Direct3D 8 camera path.

#include "os/d3d8/Device.h"
#include "platform/Renderer.h"
#include "render/D3D8Renderer.h"
#include "scene/Camera.h"

// The viewport and projection come from one d3d8Setup call, so both fit the renderer's size at
// this moment. The world slot is overwritten too, so an object's own world transform must be set
// after this call. Without a renderer or a device nothing changes.
void Camera::applyD3D8() {
    const Renderer* const renderer = Renderer::current();
    if (!renderer || !gD3DDevice) {
        return;
    }
    const D3D8Setup setup = d3d8Setup(renderer->width, renderer->height);
    gD3DDevice->setViewport(os::d3d8::Viewport{std::uint32_t(setup.x), std::uint32_t(setup.y),
                                               std::uint32_t(setup.width),
                                               std::uint32_t(setup.height), minDepth, maxDepth});
    gD3DDevice->setTransform(os::d3d8::TransformSlot::Projection, setup.projection);
    Mat4 view;
    transformToViewMatrix(view, transform);
    gD3DDevice->setTransform(os::d3d8::TransformSlot::View, view);
    gD3DDevice->setTransform(os::d3d8::TransformSlot::World, Mat4{});
}
