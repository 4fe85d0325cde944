/*
 * Announces one reward at a time, as words in two labels and as a picture or a turning model in
 * the panel's rectangle. show turns a flag word into the labels' texts and the code in shown;
 * update advances the turn and picks the button row; render reads shown and draws either a 3D view
 * or a world picture. The models and materials are shared with the rest of the game, so the draw
 * methods lend a material another look, flush the render queue and then put the look back.
 */
#include "shell/UnlockPanel.h"

#include "assets/ui/UiIds.h"
#include "platform/GameLoop.h"
#include "render/Texture.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "shell/GameResources.h"
#include "shell/PanelHelpers.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

UnlockPanel* gUnlockPanel = nullptr;
Camera gPreviewCamera;

namespace {

constexpr std::uint32_t kWorldBits = (1u << kWorldBankCount) - 1u;
// Car skin 13, the Sideshow's reward.
constexpr int kSideshowSkin = 13;
// The bank's car skin and uniform picture lie this far on in their tables.
constexpr int kSkinOfBank = 4;
constexpr int kUniformOfBank = 3;
// The camera, from behind and above the model.
constexpr float kDegree = kPi / 180.0f;
constexpr float kCameraTilt = 22.0f * kDegree;
constexpr Vec3 kCameraPlace{0.0f, 1.9f, -4.0f};
constexpr Vec3 kPaddlePlace{0.0f, 0.0f, -0.6f};
constexpr float kPaddleScale = 0.7f;
constexpr Vec3 kHelmetPlace{0.0f, 1.0f, -1.5f};
constexpr Vec3 kUniformPlace{0.0f, 0.5f, -1.5f};
constexpr float kDriverScale = 2.0f;
constexpr float kSpinPerMs = 0.0003f;
constexpr std::uint32_t kSpecialBits = kMaterialEnvMap | 0x200u;

void setText(UiLabel* l, int text) {
    if (l != nullptr) {
        l->setText(panelText(text), false);
    }
}

void hide(SceneNode* node) {
    if (node != nullptr) {
        node->flags |= kNodeHidden;
    }
}

int currentBank() {
    const Profile* const p = gProfileList.current();
    return p != nullptr ? p->currBank : 0;
}

// A node holding a copy of source (sharing its items), or an empty node.
TransformNode* holderOf(const SceneNode* source) {
    auto* const node = new TransformNode;
    // This reference belongs to the caller; the panel gives it back in its destructor.
    node->retain();
    if (source != nullptr) {
        if (SceneNode* const copy = source->clone()) {
            node->addChildFront(copy);
        }
    }
    return node;
}

// Looks only at the first item of the first child. Null for an empty holder, which SavedLook and
// the draw loop both accept.
RenderMaterial* firstItemMaterial(SceneNode* node) {
    SceneNode* const geometry = node != nullptr ? node->firstChild : nullptr;
    if (geometry == nullptr || geometry->typeId() != kNodeGeometry) {
        return nullptr;
    }
    const auto* const g = static_cast<GeometryNode*>(geometry);
    return g->itemCount() > 0 ? g->item(0).material : nullptr;
}

// A material's look while the announcement draws with another one.
struct SavedLook {
    // The Refs keep the old texture and animator alive while the material points at others.
    explicit SavedLook(RenderMaterial* m)
        : material(m), texture(m != nullptr ? m->texture : nullptr),
          animator(m != nullptr ? m->animator : nullptr), flags(m != nullptr ? m->flags : 0) {}
    ~SavedLook() {
        if (material != nullptr) {
            material->setTexture(texture.get());
            material->setAnimator(animator.get());
            material->flags = flags;
        }
    }
    SavedLook(const SavedLook&) = delete;
    SavedLook& operator=(const SavedLook&) = delete;

    RenderMaterial* material;
    Ref<ModelTexture> texture;
    Ref<TexCoordAnimator> animator;
    std::uint32_t flags;
};

void place(TransformNode& node, const Vec3& at, float turn) {
    node.transform = Transform{};
    node.transform.translation = at;
    mat3RotationY(node.transform.rotation, turn);
    node.transform.scale = Vec3{kDriverScale, kDriverScale, kDriverScale};
}

} // namespace

void drawWholeImage(Renderer* renderer, Texture* texture, float x, float y, float w, float h) {
    if (renderer == nullptr || texture == nullptr) {
        return;
    }
    renderer->drawSprite(texture, x, y, x + w, y + h, 0.0f, 0.0f, float(texture->width),
                         float(texture->height));
}

UnlockPanel::UnlockPanel(UiElement& host) : UiElement(0.0f, 0.0f, host.w, host.h) {
    host.addChild(this);
    // The parts are found by their place in the driver's tree: the helmet is the first child's own
    // first child, the body the first child's next sibling. The copies are taken once, here, so a
    // driver loaded later doesn't fill them.
    helmetNode = holderOf(gBlokeModel != nullptr && gBlokeModel->firstChild != nullptr
                              ? gBlokeModel->firstChild->firstChild
                              : nullptr);
    uniformNode = holderOf(gBlokeModel != nullptr && gBlokeModel->firstChild != nullptr
                               ? gBlokeModel->firstChild->nextSibling
                               : nullptr);
    gUnlockPanel = this;
}

UnlockPanel::~UnlockPanel() {
    releaseRef(helmetNode);
    releaseRef(uniformNode);
    // A later panel may have taken over the global; its entry must stay.
    if (gUnlockPanel == this) {
        gUnlockPanel = nullptr;
    }
}

void UnlockPanel::show(std::uint32_t unlockFlags) {
    UiLabel* const title = uiLabelById(uiid::element::kUnlockTitle);
    UiLabel* const text = uiLabelById(uiid::element::kUnlockText);
    setUiShown(text, true);
    shown = unlockFlags;
    const Profile* const p = gProfileList.current();
    if (unlockFlags & kCompletedLevelNine) {
        setText(title, uiid::text::kUnlockWorldDoneTitle);
        setText(text, uiid::text::kUnlockWorldDoneText);
        // Bit 0 alone makes render draw bank 0's picture. The flag word itself would not do: its
        // bit 28 lies inside kShowModel and would open a 3D view.
        shown = 1;
        if (p != nullptr && p->allBanksButFirstComplete()) {
            setUiShown(text, false);
        }
    } else if (unlockFlags & kCompletedFirstBankLevels) {
        setText(title, uiid::text::kUnlockFinaleTitle);
        shown = 1;
        setUiShown(text, false);
    } else if (unlockFlags & kWorldBits) {
        setText(title, uiid::text::kUnlockWorldTitle);
        setText(text, uiid::text::kUnlockWorldText);
    } else if (unlockFlags & kAwardedSkin) {
        // The bank comes from the profile, not from the flags, so currBank must still be the
        // rewarded world. Bank 2 gives skin 6 and shown 0x80000006.
        shown = std::uint32_t(currentBank() + kSkinOfBank) | kShowSkin;
        setText(title, uiid::text::kUnlockSkinTitle);
        setText(text, uiid::text::kUnlockLookText);
    } else if (unlockFlags & kCompletedFirstBank) {
        shown = std::uint32_t(kSideshowSkin) | kShowSkin;
        setText(title, uiid::text::kUnlockSkinTitle);
        setText(text, uiid::text::kUnlockLookText);
    } else if (unlockFlags & kAwardedHelmetAndUniform) {
        shown = std::uint32_t(currentBank() + kUniformOfBank) | kShowUniform;
        setText(title, uiid::text::kUnlockUniformTitle);
        setText(text, uiid::text::kUnlockLookText);
    }
}

void UnlockPanel::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    spin += float(elapsedMs) * kSpinPerMs;
    // A 16 ms step adds 0.0048, about 1.7 degrees. One subtraction is enough for steps under 3.3
    // s; after a longer one spin stays above 1 for a while, which is still a valid angle.
    if (spin > 1.0f) {
        spin -= 1.0f;
    }
    const Profile* const p = gProfileList.current();
    // Without a profile this is false, so the choice row is shown. One row is shown exactly when
    // the other is hidden.
    const bool onward = p != nullptr && p->allBanksButFirstComplete();
    if (gUiResources != nullptr) {
        setUiShown(gUiResources->trees.get(uiid::tree::kUnlockOnward), onward);
        setUiShown(gUiResources->trees.get(uiid::tree::kUnlockChoice), !onward);
    }
}

void UnlockPanel::render(Renderer* renderer) {
    if (renderer == nullptr || !(flags & kUiVisible)) {
        return;
    }
    const float screenW = float(renderer->width);
    const float screenH = float(renderer->height);
    if (absX + w <= 0.0f || absX >= screenW || absY + h <= 0.0f || absY >= screenH) {
        return;
    }
    if (shown & kShowModel) {
        const auto viewW = std::int32_t(w);
        const auto viewH = std::int32_t(h);
        // A panel less than a pixel wide or high truncates to 0. This has to be tested before
        // begin3DView, or the return would leave the 3D view open.
        if (viewW <= 0 || viewH <= 0) {
            return;
        }
        begin3DView(gGameWindow, 0, 0);
        // The preview camera is shared: its place is put back at the end, while the tilt and
        // viewport stay as set here.
        const Vec3 savedPlace = gPreviewCamera.transform.translation;
        mat3RotationX(gPreviewCamera.transform.rotation, kCameraTilt);
        gPreviewCamera.transform.translation = kCameraPlace;
        gPreviewCamera.setViewport(std::int32_t(absX), std::int32_t(absY), viewW, viewH);
        pushCameraAndClear(&gPreviewCamera, 0, kClearColor | kClearDepth);
        const int index = int(shown & kShownIndex);
        if (shown & kShowSkin) {
            drawSkin(index);
        }
        if (shown & kShowUniform) {
            drawHelmetAndUniform(index);
        }
        flush3DView();
        return2DView();
        renderer->resetAndClear(0, 0);
        setGlobalAlpha(255);
        gPreviewCamera.transform.translation = savedPlace;
        return;
    }
    const std::uint32_t worlds = shown & kWorldBits;
    if (worlds == 0) {
        return;
    }
    int bank = 0;
    // The lowest set bit wins: 0x0C gives bank 2. The zero test above makes sure that the loop
    // ends, and the mask keeps bank within 0 to 8.
    while (!(worlds & (1u << bank))) {
        ++bank;
    }
    Texture* const picture = gBankImages[bank];
    if (picture == nullptr) {
        return;
    }
    const float iw = float(picture->width);
    const float ih = float(picture->height);
    drawWholeImage(renderer, picture, absX + (w - iw) / 2.0f, absY + (h - ih) / 2.0f, iw, ih);
}

void UnlockPanel::drawSkin(int skin) {
    Transform* const car = nodeTransform(gCarModel);
    Transform* const bat = nodeTransform(gBatModel);
    if (car == nullptr || bat == nullptr) {
        return;
    }
    // These are the game's own model nodes, not copies. The driver is made visible again at the
    // end; the mounts keep the hidden flag.
    hide(gGunMount);
    hide(gMissileMount);
    hide(gLaserMount);
    hide(gBlokeModel);
    car->translation = Vec3{};
    mat3RotationY(car->rotation, spin * 360.0f * kDegree);
    bat->translation = kPaddlePlace;
    bat->scale = Vec3{kPaddleScale, kPaddleScale, kPaddleScale};
    {
        const SavedLook saved(carSkinMaterial());
        if (saved.material != nullptr) {
            saved.material->setTexture(carSkinTexture(skin));
        }
        gCarModel->draw(kDrawQueue);
        // The queued car must be flushed inside this block: once saved ends, the material has its
        // old texture again.
        RenderQueue::flushFrame();
    }
    if (gBlokeModel != nullptr) {
        gBlokeModel->flags = 0;
    }
}

void UnlockPanel::drawHelmetAndUniform(int uniform) {
    const float turn = spin * 360.0f * kDegree;
    place(*helmetNode, kHelmetPlace, turn);
    place(*uniformNode, kUniformPlace, turn);
    // Both looks are saved before either material changes, so even a material shared by the two
    // parts gets its first look back.
    const SavedLook helmet(firstItemMaterial(helmetNode));
    const SavedLook body(firstItemMaterial(uniformNode));
    for (RenderMaterial* const m : {helmet.material, body.material}) {
        if (m == nullptr) {
            continue;
        }
        m->setTexture(uniformTexture(uniform));
        if (uniform == Profile::kSpecialItem) {
            m->setAnimator(gEnvMapper);
            m->flags |= kSpecialBits;
        } else {
            // The driver shares these materials and may be wearing the special item, so its
            // animator and bits have to be taken off for an ordinary picture.
            m->setAnimator(nullptr);
            m->flags &= ~kSpecialBits;
        }
    }
    helmetNode->draw(kDrawQueue);
    uniformNode->draw(kDrawQueue);
    RenderQueue::flushFrame();
}
