// The car of the profile page: the player's car turning in element 863's rectangle, wearing the
// worn skin, helmet and uniform, with the look before the last item change sliding away behind
// it. Also the look lookups the unlock announcement shares.

#include "shell/ProfilePanel.h"

#include "assets/ui/UiIds.h"
#include "platform/GameLoop.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "shell/GameResources.h"
#include "shell/Profile.h"
#include "ui/UiResources.h"

namespace {

// The camera looks down at the car from a little above.
constexpr float kCameraHeight = 1.2f;
constexpr float kCameraTilt = 0.38397244f; // 22 degrees
// Where the car stands in front of the camera, and the look that slides away behind it.
constexpr Vec3 kCarPlace{0.0f, 0.35f, 1.75f};
constexpr Vec3 kOldCarPlace{0.0f, 0.0f, 2.5f};
constexpr float kSlideDistance = 3.0f;
// The paddle in front of the car, as play draws it.
constexpr Vec3 kPaddlePlace{0.0f, 0.0f, -0.5f};
constexpr float kPaddleScale = 0.7f;
// Material bits of the polished look (item 10 through the environment mapper): the helmet of
// the present look carries both, every other part the mapping bit only.
constexpr std::uint32_t kSpecialHelmetBits = kMaterialEnvMap | 0x200u;
constexpr std::uint32_t kSpecialBits = kMaterialEnvMap;

SceneNode* childAt(SceneNode* node, int index) {
    SceneNode* child = node != nullptr ? node->firstChild : nullptr;
    for (int i = 0; i < index && child != nullptr; ++i) {
        child = child->nextSibling;
    }
    return child;
}

RenderMaterial* itemMaterial(SceneNode* node, int item) {
    if (node == nullptr || node->typeId() != kNodeGeometry) {
        return nullptr;
    }
    const auto* const geometry = static_cast<GeometryNode*>(node);
    return item < geometry->itemCount() ? geometry->item(item).material : nullptr;
}

void hide(SceneNode* node) {
    if (node != nullptr) {
        node->flags |= kNodeHidden;
    }
}

void clearRotation(SceneNode* node) {
    if (Transform* const t = nodeTransform(node)) {
        mat3Identity(t->rotation);
    }
}

// Puts texture and the special animator (or none) on material: the old animator goes with the
// special bits, a new one comes with bits.
void dress(RenderMaterial* material, ModelTexture* texture, TexCoordAnimator* animator,
           std::uint32_t bits) {
    if (material == nullptr) {
        return;
    }
    material->setTexture(texture);
    material->setAnimator(nullptr);
    material->flags &= ~kSpecialHelmetBits;
    if (animator != nullptr) {
        material->setAnimator(animator);
        material->flags |= bits;
    }
}

struct Look {
    int skin;
    int helmet;
    int uniform;
    TexCoordAnimator* helmetAnimator;
    TexCoordAnimator* uniformAnimator;
};

void dressCar(const Look& look, std::uint32_t helmetBits, std::uint32_t uniformBits) {
    // The skin changes only its picture: the paint keeps the material's own shine.
    if (RenderMaterial* const skin = carSkinMaterial()) {
        skin->setTexture(carSkinTexture(look.skin));
    }
    dress(helmetMaterial(), uniformTexture(look.helmet), look.helmetAnimator, helmetBits);
    dress(uniformMaterial(), uniformTexture(look.uniform), look.uniformAnimator, uniformBits);
}

void drawCarAt(Transform& car, float x, const Vec3& place) {
    car.translation = Vec3{x, place.y, place.z};
    gCarModel->draw(kDrawQueue);
}

} // namespace

Transform* nodeTransform(SceneNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    switch (node->typeId()) {
    case kNodeTransform:
        return &static_cast<TransformNode*>(node)->transform;
    case kNodeLocalTransform:
        return &static_cast<LocalTransformNode*>(node)->transform;
    default:
        return nullptr;
    }
}

ModelTexture* carSkinTexture(int n) {
    return n >= 0 && n < kCarSkinCount ? gCarSkins[n] : nullptr;
}

ModelTexture* uniformTexture(int n) {
    return n >= 0 && n < kUniformTextureCount ? gUniformTextures[n] : nullptr;
}

RenderMaterial* carSkinMaterial() {
    return itemMaterial(childAt(gBatModel, 0), 1);
}

RenderMaterial* helmetMaterial() {
    return itemMaterial(childAt(childAt(gBlokeModel, 0), 0), 0);
}

RenderMaterial* uniformMaterial() {
    return itemMaterial(childAt(gBlokeModel, 1), 0);
}

void ProfilePanel::drawCar(Renderer* renderer, const Profile& p) {
    UiElement* const page =
        gUiResources != nullptr ? gUiResources->trees.get(uiid::tree::kProfilePage) : nullptr;
    const UiElement* const area =
        page != nullptr ? page->findChild(std::int16_t(uiid::element::kCarPreview)) : nullptr;
    Transform* const car = nodeTransform(gCarModel);
    Transform* const bat = nodeTransform(gBatModel);
    if (area == nullptr || car == nullptr || bat == nullptr || area->w <= 0.0f || area->h <= 0.0f) {
        return;
    }
    const float screenW = float(renderer->width);
    const float screenH = float(renderer->height);
    if (area->absX + area->w <= 0.0f || area->absX >= screenW || area->absY + area->h <= 0.0f ||
        area->absY >= screenH) {
        return;
    }
    const auto viewW = std::int32_t(area->w);
    const auto viewH = std::int32_t(area->h);
    if (viewW <= 0 || viewH <= 0) {
        return;
    }

    hide(gLaserMount);
    hide(gGunMount);
    hide(gMissileMount);
    clearRotation(gBlokeModel);
    clearRotation(childAt(gBlokeModel, 0));

    begin3DView(gGameWindow, 0, 0);
    gProfileCamera.transform = Transform{};
    gProfileCamera.transform.translation = Vec3{0.0f, kCameraHeight, 0.0f};
    mat3RotationX(gProfileCamera.transform.rotation, kCameraTilt);
    gProfileCamera.setViewport(std::int32_t(area->absX), std::int32_t(area->absY), viewW, viewH);
    pushCameraAndClear(&gProfileCamera, 0, kClearColor | kClearDepth);

    bat->scale = Vec3{kPaddleScale, kPaddleScale, kPaddleScale};
    bat->translation = kPaddlePlace;
    mat3Identity(bat->rotation);
    mat3RotationY(car->rotation, clock);
    car->scale = Vec3{1.0f, 1.0f, 1.0f};

    const Look present{p.currentSkin(), p.currentHelmet(), p.currentUniform(),
                       p.specialHelmetAnimator(), p.specialUniformAnimator()};
    dressCar(present, kSpecialHelmetBits, kSpecialBits);
    const float progress = gItemSlide.progress;
    const float s = kSlideDistance * progress * progress;
    const bool fromLeft = gItemSlide.direction != 0;
    drawCarAt(*car, fromLeft ? -s : s, kCarPlace);
    RenderQueue::flushFrame();

    // The look before the change stays on the materials until the next frame dresses the car.
    if (progress > 0.0f) {
        const Look previous{gItemSlide.skin, gItemSlide.helmet, gItemSlide.uniform,
                            gItemSlide.helmetAnimator, gItemSlide.uniformAnimator};
        dressCar(previous, kSpecialBits, kSpecialBits);
        drawCarAt(*car, fromLeft ? kSlideDistance - s : s - kSlideDistance, kOldCarPlace);
    }

    flush3DView();
    return2DView();
    renderer->resetAndClear(0, 0);
    setGlobalAlpha(255);
}
