/*
 * Draws one shared game model turning inside a rectangle of a help page. The update only advances
 * spin; render works out the model's angle from it and, for the ball, which two textures to blend
 * and how strongly. Each render sets the shared preview camera up anew, pushes it, draws the model
 * of this kind into the queue, flushes and goes back to 2D drawing. Models are shared too, so
 * their placement is written just before each draw.
 */
#include "shell/HelpModelView.h"

#include "core/Math.h"
#include "core/Random.h"
#include "platform/Renderer.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "shell/GameResources.h"
#include "shell/UnlockPanel.h"
#include "shell/WorldBanks.h"

namespace {

constexpr float kDegrees = kPi / 180.0f;
constexpr ColorRGBA kPanelColour = 0x40FFFFFF;
constexpr float kCameraPitch = 0.38397244f;      // 22 degrees
constexpr float kBumperCameraPitch = 0.6108652f; // 35 degrees
constexpr Vec3 kCameraPosition{0.0f, 0.75f, -1.5f};
// The camera's default field of view: the other users of the shared camera may have changed it.
constexpr float kFieldOfView = 0.785375f;
// The ball's picture with environment mapping: it takes the shared animator and the flags the
// shiny looks carry (the environment map and the 0x200 marker, which does not change drawing).
constexpr int kEnvMappedBall = 7;
constexpr std::uint32_t kEnvMapFlags = kMaterialEnvMap | 0x200u;
constexpr std::uint32_t kBallMaterialFlags = kMaterialLit | kMaterialColour;

// The start phases of the views.
RandomSource& phaseSource() {
    static RandomSource source(0x4D0Du);
    return source;
}

// The transform a model node places itself by, or null for a node without one.
Transform* placementOf(SceneNode* node) {
    if (!node) {
        return nullptr;
    }
    // The type id has to be tested before each cast, since static_cast checks nothing at run time.
    // Other node types have no placement here and are skipped by the callers.
    if (node->typeId() == kNodeTransform) {
        return &static_cast<TransformNode*>(node)->transform;
    }
    if (node->typeId() == kNodeLocalTransform) {
        return &static_cast<LocalTransformNode*>(node)->transform;
    }
    return nullptr;
}

void place(SceneNode* node, const Mat3& rotation, const Vec3& position, const Vec3& scale) {
    if (Transform* const t = placementOf(node)) {
        t->rotation = rotation;
        t->translation = position;
        t->scale = scale;
    }
}

// Takes whole turns, not an angle: 0.25 is a quarter turn, 90 degrees.
Mat3 turnY(float turns) {
    Mat3 m;
    mat3RotationY(m, turns * 360.0f * kDegrees);
    return m;
}

void hide(SceneNode* node) {
    if (node) {
        node->flags |= kNodeHidden;
    }
}

// A block shape turned by the spin, its own rotation given back after the draw.
void drawShape(SceneNode* node, const Vec3& position, const Vec3& scale, float turns) {
    Transform* const t = placementOf(node);
    if (!t) {
        return;
    }
    // Only the rotation is put back; position and scale stay as written. The restore comes before
    // the final flush in render, so this relies on draw reading the transform during the call.
    const Mat3 saved = t->rotation;
    t->translation = position;
    t->scale = scale;
    t->rotation = turnY(turns);
    node->draw(kDrawQueue);
    t->rotation = saved;
}

} // namespace

HelpModelView::HelpModelView(std::int32_t kind, UiElement& host)
    : UiElement(host.x, host.y, host.w, host.h), modelKind(kind) {
    // A host without a parent would leave the new view with no owner, which is why placeOver
    // refuses such hosts.
    if (UiElement* const owner = host.parent()) {
        owner->addChild(this);
    }
    // Scales the random number to a part of a turn: 16384 gives 0.5.
    spin = float(phaseSource().next()) / 32768.0f;
}

HelpModelView* HelpModelView::placeOver(UiElement* host, std::int32_t kind) {
    if (!host || !host->parent()) {
        return nullptr;
    }
    return new HelpModelView(kind, *host);
}

HelpModelView::~HelpModelView() {
    // Still null in a view that has never drawn a ball, including those of every other kind.
    releaseRef(ballMaterial);
}

void HelpModelView::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    spin += float(elapsedMs) * kSpinRate;
    // A loop, because one long step can pass several cycles: 100000 ms from spin 0 adds 20, which
    // goes to 11 and then 2. The ball view uses int(spin) as a texture index, so spin must end
    // below 9.
    while (spin >= kSpinCycle) {
        spin -= kSpinCycle;
    }
}

// Types outside the listed ranges, such as 4 or 9, and negative ones get no lift.
float HelpModelView::capsuleCameraLift(int type) {
    if ((type >= 0 && type <= 3) || (type >= 5 && type <= 8)) {
        return 0.2f;
    }
    if (type == 16 || type == 17) {
        return 0.3f;
    }
    return 0.0f;
}

void HelpModelView::render(Renderer* renderer) {
    if (!renderer) {
        return;
    }
    renderer->fillRectColor(kPanelColour, absX, absY, w, h);
    begin3DView(nullptr, 0, 0);

    Camera& camera = gPreviewCamera;
    // Rotation and position must be reset at each draw: the capsule branch adds to the height and
    // the bumper branch changes the pitch, and the lift would otherwise pile up frame after frame.
    mat3RotationX(camera.transform.rotation, kCameraPitch);
    camera.transform.translation = kCameraPosition;
    camera.left = std::int32_t(absX);
    camera.top = std::int32_t(absY);
    camera.right = std::int32_t(absX + w);
    camera.bottom = std::int32_t(absY + h);
    const std::int32_t viewW = std::int32_t(w);
    const std::int32_t viewH = std::int32_t(h);
    // A view less than one pixel high has an integer height of 0, so the aspect falls back to 1
    // rather than dividing by zero.
    camera.aspect = viewH != 0 ? float(viewW) / float(viewH) : 1.0f;
    camera.fov = kFieldOfView;
    camera.updateProjection();
    // The branches below may still move the camera after this push, but each does so before
    // drawing its model.
    pushCameraAndClear(&camera, 0, kClearColor | kClearDepth);

    const Vec3 unit{1.0f, 1.0f, 1.0f};
    const Mat3 identity;
    if (modelKind >= 0 && modelKind < kPowerUpTypeCount) {
        camera.transform.translation.y += capsuleCameraLift(modelKind);
        SceneNode* const capsule = gCapsuleModels[modelKind];
        if (Transform* const t = placementOf(capsule)) {
            t->rotation = turnY(spin);
            t->translation = Vec3{0.0f, -0.1f, 0.0f};
            capsule->draw(kDrawQueue);
        }
    } else if (modelKind == kCar) {
        // Weapons are hidden and the bloke and bat placed before the car is drawn, because
        // gCarModel is the only node drawn in this branch. The hidden flags are not cleared
        // afterwards.
        hide(gLaserMount);
        hide(gGunMount);
        hide(gMissileMount);
        if (Transform* const t = placementOf(gBlokeModel)) {
            t->rotation = identity;
        }
        place(gBatModel, identity, Vec3{0.0f, 0.0f, -0.5f}, Vec3{0.7f, 0.7f, 0.7f});
        if (placementOf(gCarModel)) {
            place(gCarModel, turnY(spin), Vec3{0.0f, -0.2f, 0.45f}, unit);
            gCarModel->draw(kDrawQueue);
        }
    } else if (modelKind == kBall) {
        if (placementOf(gBallModel)) {
            // Made once and reused in later frames; the view holds its own reference until it is
            // destroyed.
            if (!ballMaterial) {
                ballMaterial = retainRef(new RenderMaterial);
                ballMaterial->flags = kBallMaterialFlags;
                ballMaterial->colour = 0xFFFFFFFF;
            }
            Mat3 rotation = turnY(spin);
            // The ball also tumbles at half the rate of its turn: at spin 1 it has turned 360
            // degrees and tipped 180.
            mat3RotateX(rotation, spin * 180.0f * kDegrees);
            place(gBallModel, rotation, Vec3{0.0f, 0.15f, 0.0f}, Vec3{0.3f, 0.3f, 0.3f});
            // At spin 8.25 the first texture is 8 and the second wraps to 0, drawn at alpha 63
            // (0.25 * 255, cut down).
            const int first = int(spin);
            const int second = (first + 1) % kBallTextureCount;
            for (const int texture : {first, second}) {
                ballMaterial->setTexture(gBallTextures[texture]);
                // Both passes share this material, so the animator and map flags left by the
                // previous pass or frame are removed before texture 7 asks for them again.
                ballMaterial->setAnimator(nullptr);
                ballMaterial->flags &= ~kEnvMapFlags;
                if (texture == kEnvMappedBall) {
                    ballMaterial->flags |= kEnvMapFlags;
                    ballMaterial->setAnimator(gEnvMapper);
                }
                if (texture == second) {
                    setGlobalAlpha(std::uint8_t((spin - float(first)) * 255.0f));
                }
                RenderQueue::setOverrideMaterial(ballMaterial);
                gBallModel->draw(kDrawQueue);
                // Flushed in each pass, so the first picture is drawn before the material and
                // global alpha change for the second.
                RenderQueue::flushFrame();
            }
            // Alpha and override are global state and would otherwise affect whatever is drawn
            // next.
            setGlobalAlpha(255);
            RenderQueue::setOverrideMaterial(nullptr);
        }
    } else if (modelKind == kBumper) {
        SceneNode* const bumper = shapeMesh(0x401);
        if (placementOf(bumper)) {
            mat3RotationX(camera.transform.rotation, kBumperCameraPitch);
            // Half of spin makes the bumper take ten seconds a turn instead of five.
            drawShape(bumper, Vec3{0.0f, -0.5f, 0.0f}, unit, spin * 0.5f);
        }
    } else if (modelKind == kRailTarget) {
        drawShape(shapeMesh(0x400), Vec3{0.0f, -0.15f, 0.0f}, Vec3{0.7f, 0.7f, 0.35f}, spin);
    }

    // The queue is emptied while the 3D view is still set up; only then does the 2D state return.
    flush3DView();
    return2DView();
    renderer->resetAndClear(0, 0);
}
