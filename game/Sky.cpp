#include "game/Sky.h"

#include "platform/Renderer.h"
#include "render/D3D8Renderer.h"
#include "scene/Camera.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"

BackdropState gBackdrop;

namespace {

// A model and how it is placed: a model whose root is a transform node is placed through its
// own transform (its loaded rotation kept for "as loaded"); any other model hangs below a
// transform node of our own.
struct PlacedModel {
    SceneNode* model = nullptr;       // retained
    TransformNode* wrapper = nullptr; // retained: our node above a model of another kind
    Mat3 loadedRotation;

    void set(SceneNode* node) {
        clear();
        if (!node)
            return;
        model = retainRef(node);
        if (node->typeId() == kNodeTransform) {
            loadedRotation = static_cast<TransformNode*>(node)->transform.rotation;
        } else {
            wrapper = retainRef(new TransformNode);
            wrapper->addChildFront(node);
        }
    }
    void clear() {
        if (wrapper) {
            wrapper->removeChild(model);
            releaseRef(wrapper);
        }
        releaseRef(model);
        mat3Identity(loadedRotation);
    }
    // rotation null: as loaded.
    bool draw(const Vec3& position, float scale, const Mat3* rotation) {
        if (!model)
            return false;
        TransformNode* const target =
            wrapper ? wrapper : static_cast<TransformNode*>(model);
        target->transform.translation = position;
        target->transform.scale = Vec3{scale, scale, scale};
        if (rotation)
            target->transform.rotation = *rotation;
        else if (wrapper)
            mat3Identity(target->transform.rotation);
        else
            target->transform.rotation = loadedRotation;
        target->draw(kDrawQueue);
        return true;
    }
};

PlacedModel gSky;
PlacedModel gBackdrops[6];

GeometryNode* firstGeometry(SceneNode* node) {
    if (!node)
        return nullptr;
    if (node->typeId() == kNodeGeometry)
        return static_cast<GeometryNode*>(node);
    for (SceneNode* child = node->firstChild; child; child = child->nextSibling)
        if (GeometryNode* g = firstGeometry(child))
            return g;
    return nullptr;
}

// Rotation about x by ax, then about y by ay and about z by az.
Mat3 layerRotation(float ax, float ay, float az) {
    Mat3 m;
    mat3RotationX(m, ax);
    mat3RotateY(m, ay);
    mat3RotateZ(m, az);
    return m;
}

void setDepthMode(std::uint32_t mode) {
    if (Renderer* r = Renderer::current())
        r->setDepthMode(mode);
}

} // namespace

void setDrawCapabilityLevel(int level) {
    gD3DCapabilityLevel = level;
}

int drawCapabilityLevel() {
    return gD3DCapabilityLevel;
}

void setBackdropModels(SceneNode* sky, SceneNode* const backdrops[6]) {
    gSky.set(sky);
    for (int i = 0; i < 6; ++i)
        gBackdrops[i].set(backdrops ? backdrops[i] : nullptr);
}

void initBackdrop() {
    BackdropState fresh;
    fresh.skyMaterial = nullptr;
    releaseRef(gBackdrop.skyMaterial);
    fresh.backdropMode = gBackdrop.backdropMode;
    gBackdrop = fresh;
    if (GeometryNode* g = firstGeometry(gSky.model); g && g->itemCount() > 0) {
        gBackdrop.skyMaterial = retainRef(g->item(0).material);
        if (RenderMaterial* m = gBackdrop.skyMaterial) {
            m->colour = 0xFFFF8080u;
            m->flags = kMaterialBlended | kMaterialColour | kMaterialTwoSided | kMaterialEnvMap |
                       kMaterialAdditive;
        }
    }
}

void setBackdropMode(int mode) {
    gBackdrop.backdropMode = mode;
}

void animateBackdrop(float dt) {
    float* a = gBackdrop.layerAngles;
    a[0] += 0.05f * dt;
    a[1] += 0.025f * dt;
    a[2] -= 0.025f * dt;
    a[3] -= 0.05f * dt;
    a[4] += 0.025f * dt;
    a[5] -= 0.05f * dt;
}

namespace {

// Depth modes of the sky layers: the additive layers drawn first cover everything (test off);
// drawn behind, every layer is tested less-or-equal against what is there and writes nothing.
constexpr std::uint32_t kLayerOverDepthMode = 0x10 | kDepthTestOff;
constexpr std::uint32_t kLayerBehindDepthMode = kDepthLessEqual | kDepthWriteOff;
// Test and writes on, less-or-equal: what the layers leave behind.
constexpr std::uint32_t kAfterSkyDepthMode = 0x10 | kDepthLessEqual;

// The sky's layers around eye, each flushed: the opaque first one, then the additive ones the
// capability level allows. Behind: every layer in kLayerBehindDepthMode. Returns the layers.
int drawSkyLayers(const Vec3& eye, bool behind) {
    if (!gSky.model)
        return 0;
    RenderMaterial* const m = gBackdrop.skyMaterial;
    const float* a = gBackdrop.layerAngles;
    if (m) {
        m->colour = gBackdrop.layerColours[1];
        m->flags &= ~(kMaterialBlended | kMaterialAdditive);
    }
    Mat3 r = layerRotation(a[1], a[3], a[5]);
    int drawn = gSky.draw(eye, 100.0f, &r);
    if (behind) {
        setDepthMode(kLayerBehindDepthMode);
        gKeepDepthMode = true;
    }
    RenderQueue::flushFrame();
    for (int layer = 2; layer <= 3; ++layer) {
        if (gD3DCapabilityLevel <= layer - 2)
            break;
        setDepthMode(behind ? kLayerBehindDepthMode : kLayerOverDepthMode);
        if (m) {
            m->colour = gBackdrop.layerColours[layer == 2 ? 0 : 2];
            m->flags |= kMaterialBlended | kMaterialAdditive;
        }
        r = layer == 2 ? layerRotation(a[0], a[2], a[4]) : layerRotation(a[5], a[0], a[3]);
        drawn += gSky.draw(eye, 80.0f, &r);
        gKeepDepthMode = true;
        RenderQueue::flushFrame();
        if (!behind)
            setDepthMode(kAfterSkyDepthMode);
    }
    if (behind)
        setDepthMode(kAfterSkyDepthMode);
    return drawn;
}

// The backdrop's projection on camera while it lives: the near plane at 1 (the backdrop's
// spheres are far larger than any scene), and with atFarDepth every depth at the window's far
// end 1. The camera's own projection comes back after.
class BackdropProjection {
public:
    BackdropProjection(Camera& camera, bool atFarDepth)
        : m_camera(camera), m_near(camera.nearClip), m_minDepth(camera.minDepth),
          m_maxDepth(camera.maxDepth) {
        camera.nearClip = 1.0f;
        if (atFarDepth) {
            camera.minDepth = 1.0f;
            camera.maxDepth = 1.0f;
        }
        camera.updateProjection();
    }
    ~BackdropProjection() {
        m_camera.nearClip = m_near;
        m_camera.minDepth = m_minDepth;
        m_camera.maxDepth = m_maxDepth;
        m_camera.updateProjection();
    }
    BackdropProjection(const BackdropProjection&) = delete;
    BackdropProjection& operator=(const BackdropProjection&) = delete;

private:
    Camera& m_camera;
    const float m_near;
    const float m_minDepth;
    const float m_maxDepth;
};

} // namespace

int drawBackdrop() {
    Camera* const camera = gCameraStack;
    if (!camera)
        return 0;
    const BackdropProjection projection(*camera, false);
    const float* a = gBackdrop.layerAngles;
    const Vec3 eye = camera->transform.translation;
    int drawn = 0;
    switch (gBackdrop.backdropMode) {
    case 0:
        drawn += drawSkyLayers(eye, false);
        break;
    case 1:
        drawn += gBackdrops[0].draw(Vec3{0.0f, 0.0f, 0.0f}, 100.0f, nullptr);
        break;
    case 2:
        drawn += gBackdrops[1].draw(Vec3{0.0f, -300.0f, 0.0f}, 500.0f, nullptr);
        break;
    case 3: {
        Mat3 r;
        mat3RotationY(r, a[2] * 15.0f * kPi / 180.0f);
        drawn += gBackdrops[2].draw(eye, 10000.0f, &r);
        break;
    }
    case 4:
        drawn += gBackdrops[3].draw(Vec3{0.0f, -150.0f, 0.0f}, 100.0f, nullptr);
        break;
    case 5: {
        const Mat3 r = layerRotation(0.2f * a[5], 0.2f * a[0], 0.2f * a[3]);
        drawn += gBackdrops[4].draw(Vec3{0.0f, -16000.0f, 0.0f}, 10000.0f, &r);
        break;
    }
    case 6: {
        Mat3 r;
        mat3RotationY(r, 0.2f * a[0]);
        drawn += gBackdrops[5].draw(Vec3{0.0f, -8000.0f, 0.0f}, 10000.0f, &r);
        break;
    }
    default:
        break;
    }
    if (gBackdrop.backdropMode >= 1 && gBackdrop.backdropMode <= 6)
        RenderQueue::flushFrame();
    return drawn;
}

bool backdropDrawsBehind() {
    return gBackdrop.backdropMode == 0;
}

int drawBackdropBehind() {
    Camera* const camera = gCameraStack;
    if (!camera || !backdropDrawsBehind())
        return 0;
    const BackdropProjection projection(*camera, true);
    return drawSkyLayers(camera->transform.translation, true);
}

void releaseBackdrop() {
    releaseRef(gBackdrop.skyMaterial);
    gSky.clear();
    for (PlacedModel& p : gBackdrops)
        p.clear();
}
