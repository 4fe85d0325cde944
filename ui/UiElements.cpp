/*
 * Draws and copies the UI elements other than text, along with two containers that change how
 * their subtree appears. Leaf elements scale their colour's alpha by gUiAlpha in drawSelf and pass
 * the result to the renderer. UiStatePanel::render puts an entry in the global gUiStateOverride,
 * images below it read that entry in drawSelf, and the panel restores the former one before it
 * returns. UiScaleGroup works earlier, in update, rewriting its descendants' rects from recorded
 * unscaled ones, so a changed scale shows only after the next update.
 */
#include "ui/UiElements.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "ui/UiLabel.h"

UiStateEntry gUiStateOverride;

namespace {

// gUiAlpha counts in 256ths: 256 keeps alpha 255 (255 * 256 >> 8), 128 gives 127, and a negative
// value counts as 0. Larger values could overflow the alpha byte, hence the cap.
ColorRGBA withUiAlpha(ColorRGBA colour) {
    const std::uint32_t a = ((colour >> 24) * std::uint32_t(std::max(gUiAlpha, 0))) >> 8;
    return (std::min(a, 255u) << 24) | (colour & 0x00FFFFFF);
}

bool isLabelType(std::int32_t type) {
    return type == kUiTypeLabel || type == kUiTypeWaveLabel;
}

// Calls visit(element) for element and every descendant in pre-order.
template <class Visit> void forEachPreOrder(UiElement* element, Visit&& visit) {
    // The visitor goes down by reference, so an index it captures keeps counting through the
    // recursion. The scale group matches its recorded lists to elements by that index.
    visit(element);
    for (UiElement* child = element->firstChild(); child; child = child->nextSibling()) {
        forEachPreOrder(child, visit);
    }
}

} // namespace

// ---- UiImage ----

UiImage::UiImage(float rectX, float rectY, float rectW, float rectH, Texture* imageTexture,
                 const RectF& source)
    : UiElement(rectX, rectY, rectW, rectH), texture(imageTexture), sourceRect(source) {}

UiElement* UiImage::clone() const {
    auto* copy = new UiImage(x, y, w, h, texture, sourceRect);
    copy->imageFlags = imageFlags;
    copy->colour = colour;
    copyBaseInto(*copy);
    return copy;
}

void UiImage::drawSelf(Renderer* renderer) {
    Texture* drawn = texture;
    RectF source = sourceRect;
    if (gUiStateOverride.match && gUiStateOverride.match == texture) {
        drawn = gUiStateOverride.replacement;
        if (gUiStateOverride.rect) {
            source = *gUiStateOverride.rect;
        }
    }
    if (!drawn) {
        return;
    }
    ColorRGBA c = colour;
    if (!(flags & kUiEnabled)) {
        // The shift moves each channel's lowest bit into its neighbour and the mask removes it,
        // while alpha is kept: 0xFFC08040 becomes 0xFF604020.
        c = (c & 0xFF000000) | ((c >> 1) & 0x007F7F7F);
    }
    c = withUiAlpha(c);

    const float tw = float(drawn->width);
    const float th = float(drawn->height);
    if (!(imageFlags & kUiImageTiled)) {
        renderer->drawSpriteTinted(drawn, c, absX, absY, absX + w, absY + h, source.x, source.y,
                                   source.x + source.w, source.y + source.h);
        return;
    }
    if (tw <= 0.0f || th <= 0.0f || w <= 0.0f || h <= 0.0f) {
        return;
    }
    // A width of 100 with 32-pixel tiles gives 4 columns and a remainder of 4; a width of 96 gives
    // 3 columns and a remainder of 0, which stands for a full last tile.
    const int columns = int(std::ceil(w / tw));
    const int rows = int(std::ceil(h / th));
    const float lastW = std::fmod(w, tw);
    const float lastH = std::fmod(h, th);
    // Only the tiles on the 2D surface are drawn: the columns and rows that meet it.
    const auto firstAndEnd = [](float start, float tile, int count, float low, float high) {
        // For a start of -50, tiles of 32, 40 columns and a surface from 0 to 800, first is 1 and
        // end is 27. An element wholly outside gets first equal to end, so nothing is drawn.
        const int first = std::clamp(int(std::floor((low - start) / tile)), 0, count);
        const int end = std::clamp(int(std::ceil((high - start) / tile)), first, count);
        return std::pair{first, end};
    };
    // Element coordinates are relative to the renderer's origin, so in them the surface runs from
    // -originX to width - originX.
    const auto [firstColumn, endColumn] =
        firstAndEnd(absX, tw, columns, -renderer->originX, float(renderer->width) - renderer->originX);
    const auto [firstRow, endRow] =
        firstAndEnd(absY, th, rows, -renderer->originY, float(renderer->height) - renderer->originY);
    // An image so small that the surface would take more tiles than this (a 1-pixel image is
    // half a million on the screen) is stretched over the element instead.
    if (std::int64_t(endColumn - firstColumn) * std::int64_t(endRow - firstRow) > kMaxTiles) {
        renderer->drawSpriteTinted(drawn, c, absX, absY, absX + w, absY + h, source.x, source.y,
                                   source.x + tw, source.y + th);
        return;
    }
    for (int i = firstRow; i < endRow; ++i) {
        const float tileH = (i == rows - 1 && lastH != 0.0f) ? lastH : th;
        for (int j = firstColumn; j < endColumn; ++j) {
            const float tileW = (j == columns - 1 && lastW != 0.0f) ? lastW : tw;
            const float px = absX + float(j) * tw;
            const float py = absY + float(i) * th;
            // Source and target are cut to the same size, so an edge tile is cropped instead of
            // squeezed.
            renderer->drawSpriteTinted(drawn, c, px, py, px + tileW, py + tileH, source.x, source.y,
                                       source.x + tileW, source.y + tileH);
        }
    }
}

// ---- UiShape ----

UiShape::UiShape(float rectX, float rectY, float rectW, float rectH, std::uint8_t shapeKind,
                 std::uint8_t width, std::uint8_t shapeFlagBits, ColorRGBA shapeColour)
    : UiElement(rectX, rectY, rectW, rectH), shape(shapeKind), shapeFlags(shapeFlagBits),
      lineWidth(width), colour(shapeColour) {}

UiElement* UiShape::clone() const {
    auto* copy = new UiShape(x, y, w, h, shape, lineWidth, shapeFlags, colour);
    copyBaseInto(*copy);
    return copy;
}

void UiShape::drawSelf(Renderer* renderer) {
    // Sets the colour once for the lines below, which carry none of their own. The enabled flag is
    // not consulted, so a disabled shape looks the same.
    renderer->setColor(withUiAlpha(colour));
    const float lw = float(lineWidth);
    const float x0 = absX;
    const float y0 = absY;
    const float x1 = absX + w;
    const float y1 = absY + h;
    switch (shape) {
    case kUiShapeLine:
        if (shapeFlags & kUiShapeFallingDiagonal) {
            renderer->drawLineWidth(x0, y0, x1, y1, lw);
        } else {
            renderer->drawLineWidth(x1, y0, x0, y1, lw);
        }
        break;
    case kUiShapeRect:
        renderer->drawLineWidth(x0, y0, x1, y0, lw);
        renderer->drawLineWidth(x1, y0, x1, y1, lw);
        renderer->drawLineWidth(x1, y1, x0, y1, lw);
        renderer->drawLineWidth(x0, y1, x0, y0, lw);
        break;
    case kUiShapeEllipse: {
        // A circle of radius min(w, h) / 2 stretched along the longer side is the ellipse with
        // radii w / 2 and h / 2.
        constexpr int kSegments = 32;
        // One step is 11.25 degrees. With w = 100 and h = 40 the radii are 50 and 20, and step 8,
        // a quarter turn, lands at the lowest point, cy + 20.
        constexpr float kStep = 6.28318530717958647692f / float(kSegments);
        const float cx = absX + w * 0.5f;
        const float cy = absY + h * 0.5f;
        const float rx = w * 0.5f;
        const float ry = h * 0.5f;
        float px = cx + rx;
        float py = cy;
        for (int k = 1; k <= kSegments; ++k) {
            const float angle = float(k) * kStep;
            // The last point is set to the first one outright, since rounding in the sine and
            // cosine could leave the outline open.
            const float nx = k == kSegments ? cx + rx : cx + rx * std::cos(angle);
            const float ny = k == kSegments ? cy : cy + ry * std::sin(angle);
            renderer->drawLineWidth(px, py, nx, ny, lw);
            px = nx;
            py = ny;
        }
        break;
    }
    default:
        break;
    }
}

// ---- UiColorRect ----

UiColorRect::UiColorRect(float rectX, float rectY, float rectW, float rectH, ColorRGBA rectColour)
    : UiElement(rectX, rectY, rectW, rectH), colour(rectColour) {}

UiElement* UiColorRect::clone() const {
    auto* copy = new UiColorRect(x, y, w, h, colour);
    copyBaseInto(*copy);
    return copy;
}

void UiColorRect::drawSelf(Renderer* renderer) {
    renderer->fillRectColor(withUiAlpha(colour), absX, absY, w, h);
}

// ---- UiRecordList ----

UiRecordList::UiRecordList(float rectX, float rectY, float rectW, float rectH)
    : UiElement(rectX, rectY, rectW, rectH) {}

// The records hold plain pointers, so call this again after direct children change. Clearing child
// first leaves a record without a match null instead of pointing at a former child.
void UiRecordList::bindRecords() {
    for (UiRecordListEntry& record : records) {
        record.child = nullptr;
        for (UiElement* child = firstChild(); child; child = child->nextSibling()) {
            if (child->nameId == record.nameId) {
                record.child = child;
                break;
            }
        }
    }
}

UiElement* UiRecordList::clone() const {
    auto* copy = new UiRecordList(x, y, w, h);
    if (clipRect) {
        copy->clipRect = std::make_unique<RectF>(*clipRect);
    }
    copy->commandId = commandId;
    copy->flags = flags;
    // Children are copied here rather than by copyBaseInto, so that each record can follow its
    // child into the copy.
    std::map<const UiElement*, UiElement*> copies;
    for (const UiElement* child = firstChild(); child; child = child->nextSibling()) {
        if (UiElement* childCopy = child->clone()) {
            copy->addChild(childCopy);
            copies[child] = childCopy;
        }
    }
    // The copied records still point at the original's children until the loop below translates
    // each pointer through the map. A record that was unbound, or whose child gave no copy, ends
    // up null.
    copy->records = records;
    for (UiRecordListEntry& record : copy->records) {
        const auto found = copies.find(record.child);
        record.child = found != copies.end() ? found->second : nullptr;
    }
    return copy;
}

// ---- UiScaleGroup ----

UiScaleGroup::UiScaleGroup(float rectX, float rectY, float rectW, float rectH)
    : UiElement(rectX, rectY, rectW, rectH) {}

UiElement* UiScaleGroup::clone() const {
    auto* copy = new UiScaleGroup(x, y, w, h);
    copy->scale = scale;
    copy->alignment = alignment;
    copyBaseInto(*copy);
    return copy;
}

// Compares element addresses, not rects. With G, A, B recorded and G, A left, the walk finds no
// difference, and only the final count (2 against 3) shows that B is gone.
bool UiScaleGroup::subtreeChanged() {
    std::size_t index = 0;
    bool changed = false;
    forEachPreOrder(this, [&](UiElement* element) {
        changed =
            changed || index >= m_recordedElements.size() || m_recordedElements[index] != element;
        ++index;
    });
    return changed || index != m_recordedElements.size();
}

void UiScaleGroup::record() {
    // While the group is scaled, the rects and label scales of the elements recorded before are
    // scaled ones: recording those again would make the scale part of the natural size for good.
    std::vector<RectF> rects;
    std::vector<float> labelScales;
    std::vector<const UiElement*> elements;
    forEachPreOrder(this, [&](UiElement* element) {
        const auto known =
            recorded ? std::find(m_recordedElements.begin(), m_recordedElements.end(), element)
                     : m_recordedElements.end();
        if (known != m_recordedElements.end()) {
            const std::size_t i = std::size_t(known - m_recordedElements.begin());
            rects.push_back(recordedRects[i]);
            labelScales.push_back(recordedLabelScales[i]);
        } else {
            rects.push_back(RectF{element->x, element->y, element->w, element->h});
            // Elements that are not labels store 1, which is not applied to them; it keeps the
            // lists at equal indexes.
            float labelScale = 1.0f;
            if (element != this && isLabelType(element->typeId())) {
                labelScale = static_cast<UiLabel*>(element)->scale;
            }
            labelScales.push_back(labelScale);
        }
        elements.push_back(element);
    });
    // On a later recording lastX and lastY must stay as they are, or a move of the group since the
    // last update would be lost.
    if (!recorded) {
        lastX = x;
        lastY = y;
    }
    recordedRects = std::move(rects);
    recordedLabelScales = std::move(labelScales);
    m_recordedElements = std::move(elements);
    recorded = true;
}

void UiScaleGroup::update(int elapsedMs) {
    if (!recorded || subtreeChanged()) {
        record();
    }
    RectF& own = recordedRects[0];
    // A change of x since the last update is a move of the group and goes into its unscaled rect:
    // recorded at 100 and then set to 130, own.x becomes 130 at any scale.
    own.x += x - lastX;
    own.y += y - lastY;
    lastX = own.x;
    lastY = own.y;

    w = scale * own.w;
    h = scale * own.h;
    float shiftX = 0.0f;
    // For a recorded width of 200 and scale 1.5, w is 300: the centre case shifts by -50, the
    // right edge case by -100.
    switch (alignment & 3) {
    case 0:
        shiftX = -(w - own.w) * 0.5f;
        break;
    case 2:
        shiftX = -(w - own.w);
        break;
    default:
        break;
    }
    float shiftY = 0.0f;
    switch (alignment & 12) {
    case 0:
        shiftY = -(h - own.h) * 0.5f;
        break;
    case 8:
        shiftY = -(h - own.h);
        break;
    default:
        break;
    }

    // Computing from the recorded rects, not the current ones, keeps repeated updates from
    // compounding the scale. Positions scale with sizes, so gaps grow in the same ratio.
    std::size_t index = 0;
    forEachPreOrder(this, [&](UiElement* element) {
        const std::size_t i = index++;
        if (element == this || i >= recordedRects.size()) {
            return;
        }
        const RectF& r = recordedRects[i];
        element->x = r.x * scale;
        element->y = r.y * scale;
        element->w = r.w * scale;
        element->h = r.h * scale;
        if (isLabelType(element->typeId())) {
            static_cast<UiLabel*>(element)->scale = recordedLabelScales[i] * scale;
        }
    });

    x = own.x + shiftX;
    y = own.y + shiftY;
    UiElement::update(elapsedMs);
    // If the shifted position stayed, the next update would take the shift for a move and the
    // group would drift further each time.
    x = own.x;
    y = own.y;
}

// ---- UiStatePanel ----

UiStatePanel::UiStatePanel(float rectX, float rectY, float rectW, float rectH)
    : UiElement(rectX, rectY, rectW, rectH) {}

UiElement* UiStatePanel::clone() const {
    auto* copy = new UiStatePanel(x, y, w, h);
    for (int i = 0; i < 4; ++i) {
        copy->states[i] = states[i];
    }
    copyBaseInto(*copy);
    return copy;
}

void UiStatePanel::render(Renderer* renderer) {
    if (!(flags & kUiVisible)) {
        return;
    }
    UiStateEntry chosen;
    // Pressed is tested first, so it wins even when the panel is disabled. The parent's timer lets
    // a click on the enclosing element show here.
    const bool pressed = clickTimer > 0 || (parent() && parent()->clickTimer > 0);
    if (pressed) {
        chosen = UiStateEntry{states[kUiStateNormal].match, states[kUiStatePressed].replacement,
                              states[kUiStatePressed].rect};
    } else if (flags & kUiEnabled) {
        chosen = states[kUiStateNormal];
        if (gInput) {
            const float mx = float(gInput->mouseX);
            const float my = float(gInput->mouseY);
            // Lying inside the rect is not enough: the element the root reports under the mouse
            // must belong to this panel. Right and bottom edges are exclusive, so adjoining panels
            // do not both react.
            if (mx >= absX && mx < absX + w && my >= absY && my < absY + h && gUiRoot) {
                UiElement* const under = gUiRoot->hitTest(gInput->mouseX, gInput->mouseY);
                if (under && under->isSelfOrDescendantOf(this)) {
                    chosen = states[kUiStateHover];
                    gUiHasMouse = true;
                }
            }
        }
    } else {
        chosen = states[kUiStateDisabled];
    }

    // A nested panel replaces the outer override completely while it renders; saving it lets the
    // outer panel's remaining children still use theirs.
    const UiStateEntry saved = gUiStateOverride;
    gUiStateOverride = chosen;
    ClipRect savedClip;
    const bool clipped = pushClip(renderer, savedClip);
    for (UiElement* child = firstChild(); child; child = child->nextSibling()) {
        child->render(renderer);
    }
    if (clipped) {
        popClip(renderer, savedClip);
    }
    gUiStateOverride = saved;
}
