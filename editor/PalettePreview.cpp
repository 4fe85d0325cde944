#include "editor/PalettePreview.h"

#include "editor/LibraryPiece.h"
#include "editor/PaletteTrees.h"
#include "level/BlockIds.h"
#include "level/LevelElement.h"
#include "level/draw/ElementDrawing.h"
#include "platform/Renderer.h"
#include "scene/Camera.h"
#include "scene/RenderQueue.h"
#include "shell/UnlockPanel.h"

#include <algorithm>

namespace {

constexpr float kDegree = kPi / 180.0f;
constexpr float kCameraPitch = 22.0f;
constexpr float kElementTilt = 33.0f;
constexpr float kCameraBack = 1.5f;   // times the extent's length
constexpr float kCameraRaise = 0.25f; // times the extent's length
constexpr float kFieldOfView = 0.785375f;
constexpr float kNearClip = 0.05f;
constexpr float kFarClip = 1000.0f;
// A clear with this alpha clears exactly what its flags say (see Renderer::planClear).
constexpr ColorRGBA kRealClear = 0xFF000000u;

} // namespace

void drawPalettePreview(Renderer& renderer, const LevelElement& source,
                        const PalettePreview& view) {
    if (view.w <= 0 || view.h <= 0)
        return;
    // The copy sits at the origin, so that the palette's own element keeps its placement.
    std::unique_ptr<LevelElement> copy = clonePiece(source);
    copy->relativePosition = {};
    copy->relativeHeading = view.turnDegrees;
    copy->applyParentTransform();
    if (view.material != 0 && copy->type != kRailTargetType)
        setMaterialDeep(*copy, std::uint16_t(view.material));
    const float length = std::max(vec3Length(copy->extent), 0.01f);

    // The element is tilted toward the camera. Brick drawing places bricks in world space, so the
    // tilt goes to the camera instead: turning the camera about the origin the other way round
    // shows the same picture.
    Mat3 pitch;
    mat3RotationX(pitch, kCameraPitch * kDegree);
    const Vec3 forward{pitch.m[6], pitch.m[7], pitch.m[8]};
    Vec3 eye = vec3Scaled(forward, -kCameraBack * length);
    eye.y += kCameraRaise * length;
    Mat3 untilt;
    mat3RotationX(untilt, kElementTilt * kDegree);
    Camera& camera = gPreviewCamera;
    mat3Multiply(camera.transform.rotation, untilt, pitch);
    camera.transform.translation = mat3MulVec(untilt, eye);
    camera.transform.scale = {1.0f, 1.0f, 1.0f};
    camera.fov = kFieldOfView;
    camera.nearClip = kNearClip;
    camera.farClip = kFarClip;
    camera.setViewport(view.x, view.y, view.w, view.h);

    begin3DView(nullptr, 0, 0);
    pushCameraAndClear(&camera, kRealClear, kClearDepth);
    const ColorRGBA oldTint = setGlobalTint(view.tint);
    if (view.alpha < 255)
        setGlobalAlpha(std::uint8_t(std::max(view.alpha, 0)));
    drawElement(*copy, view.cutHeight, 1);
    flush3DView();
    return2DView();
    renderer.resetAndClear(0, 0);
    setGlobalAlpha(255);
    setGlobalTint(oldTint);
}
