/*
 * Swaps a still UI image for one that rocks, then animates it frame by frame. The constructor does
 * the whole exchange in the element tree and in the resources' tables, so callers must drop their
 * pointer to the old image. After that the only state that moves is the phase: update advances it,
 * and drawSelf turns it into a swing position, an angle and four rotated corners.
 */
#include "shell/SwingingImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Math.h"
#include "core/Random.h"
#include "ui/UiAction.h"
#include "ui/UiAnimation.h"
#include "ui/UiResources.h"

namespace {

// Actions whose body names an element (UiElementAction).
bool actsOnElement(UiActionType type) {
    // A range test, so it depends on the enum order: a type placed between these two must derive
    // from UiElementAction, or the static_cast in retarget is invalid.
    return type >= UiActionType::SetImage && type <= UiActionType::ClearCommands;
}

// Animation tracks and actions hold the elements they move, resolved when the definition was
// read: every one that held the replaced element must follow it to its successor.
void retarget(UiResources& resources, const UiElement* from, UiElement* to) {
    // Empty slots are skipped, and the scan never stops at a match because several tracks or
    // actions may hold the same element.
    for (int i = 0; i < resources.animations.count(); ++i) {
        if (UiAnimation* const animation = resources.animations.get(i)) {
            for (UiAnimationTrack& track : animation->tracks) {
                if (track.element == from) {
                    track.element = to;
                }
            }
        }
    }
    for (int i = 0; i < resources.actionLists.count(); ++i) {
        if (UiActionList* const list = resources.actionLists.get(i)) {
            for (const std::unique_ptr<UiAction>& action : list->actions) {
                if (action && actsOnElement(action->typeId())) {
                    auto& target = static_cast<UiElementAction&>(*action);
                    if (target.element == from) {
                        target.element = to;
                    }
                }
            }
        }
    }
}

// Scaling comes after the rotation, along the screen axes, so the pivot stays put but unequal
// scales skew a tilted picture.
PointF corner(float cx, float cy, float dx, float dy, float c, float s, float sx, float sy) {
    return PointF{cx + (dx * c + dy * s) * sx, cy + (dy * c - dx * s) * sy};
}

} // namespace

SwingingImage::SwingingImage(UiResources* resources, UiImage* image, float firstAngle,
                             float secondAngle, float periodSeconds)
    : UiImage(image->x, image->y, image->w, image->h, image->texture, image->sourceRect) {
    pivotX = image->w / 2.0f;
    pivotY = image->h / 2.0f;
    angleA = firstAngle;
    angleB = secondAngle;
    period = periodSeconds;
    commandId = image->commandId;
    sticky = image->sticky;
    flags = image->flags;
    nameId = image->nameId;
    clickTimer = image->clickTimer;
    imageFlags = image->imageFlags;

    // Listed first, because moving a child changes the sibling links the walk follows.
    std::vector<UiElement*> children;
    for (UiElement* child = image->firstChild(); child; child = child->nextSibling()) {
        children.push_back(child);
    }
    for (UiElement* const child : children) {
        image->removeChild(child);
        addChild(child);
    }
    if (UiElement* const parent = image->parent()) {
        parent->removeChild(image);
        parent->addChild(this);
    }
    if (resources != nullptr) {
        resources->trees.replace(image, this);
        retarget(*resources, image, this);
    }
    // Last use of image: its fields are copied and its references redirected by now.
    delete image;

    phase = period > 0.0f ? randomFloat(period) : 0.0f;
}

void SwingingImage::update(int elapsedMs) {
    UiImage::update(elapsedMs);
    if (period <= 0.0f) {
        phase = 0.0f;
        return;
    }
    // fmod also copes with a step longer than a cycle: phase 1.5 plus 4.6 s with period 2 gives
    // 0.1.
    phase = std::fmod(phase + float(elapsedMs) * 0.001f, period);
}

float SwingingImage::swingPosition(float cycleFraction) {
    const float e = cycleFraction;
    // A parabola for each half cycle: fraction 0.1 gives t 0.2, q 0.6, k 0.64 and position 0.18;
    // fraction 0.6 gives the same k with the other sign, so 0.82.
    const float t = 2.0f * std::min(e, 1.0f - e);
    const float q = 1.0f - 2.0f * std::min(t, 1.0f - t);
    const float k = 1.0f - q * q;
    const float s = e > 0.5f ? k : -k;
    return (s + 1.0f) / 2.0f;
}

void SwingingImage::drawSelf(Renderer* renderer) {
    if (texture == nullptr) {
        return;
    }
    const float fraction = period > 0.0f ? phase / period : 0.0f;
    const float m = swingPosition(fraction);
    // Negated so that a positive angle turns the right edge towards the bottom.
    const float phi = -(angleA + (angleB - angleA) * m) * kPi / 180.0f;
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    const float cx = absX + pivotX;
    const float cy = absY + pivotY;
    const float left = -pivotX;
    const float right = w - pivotX;
    const float top = -pivotY;
    const float bottom = h - pivotY;
    PointF tl = corner(cx, cy, left, top, c, s, scaleX, scaleY);
    PointF tr = corner(cx, cy, right, top, c, s, scaleX, scaleY);
    PointF bl = corner(cx, cy, left, bottom, c, s, scaleX, scaleY);
    PointF br = corner(cx, cy, right, bottom, c, s, scaleX, scaleY);
    // Swapping the finished corners flips the picture but keeps its outline and tilt.
    if (mirrored) {
        std::swap(tl, tr);
        std::swap(bl, br);
    }
    const std::uint32_t a = ((colour >> 24) * std::uint32_t(gUiAlpha)) / 256u;
    const ColorRGBA tinted = (colour & 0x00FFFFFFu) | (std::min(a, 255u) << 24);
    renderer->drawImageCornersRegionTinted(texture, tinted, tl, tr, bl, br, sourceRect);
}
