/*
 * Drives and draws the mouse-operated parts of the UI. The update methods read the shared input
 * state, find what lies under the mouse, and clear the press bit they have acted on, so that
 * elements updated later do not answer the same press. Drags run through the shared mouse capture:
 * the scroll bar and slider take it and give it back when the left button is up, and the tooltip
 * button and option group stand still while it is held. Images, regions, fonts and templates are
 * looked up by index in gUiResources at each use, and a missing one means that nothing is drawn or
 * the widget stays inert. Sound and volume go out through the installed hooks.
 */
#include "ui/UiWidgets.h"

#include <algorithm>
#include <cstdlib>

#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "ui/BitmapFont.h"
#include "ui/UiResources.h"

namespace {

// One set of hooks shared by all widgets. Each pointer may be null on its own, so every call tests
// it first.
UiWidgetHooks sHooks;

constexpr int kIconGap = 4;            // pixels between life icons
constexpr float kIconRate = 2.0f;      // icons per second
constexpr float kNumberRate = 2000.0f; // counted units per second

void playClick() {
    if (sHooks.playClick) {
        sHooks.playClick();
    }
}

// White with the UI alpha, capped at 255.
ColorRGBA whiteWithUiAlpha() {
    // The clamp comes before the shift because only 8 bits are left for alpha: 256 shifted up by
    // 24 would wrap to 0 and make the image fully transparent.
    const int a = std::clamp(gUiAlpha, 0, 255);
    return ColorRGBA(std::uint32_t(a) << 24 | 0x00FFFFFFu);
}

bool leftHeld() {
    return gInput && (gInput->buttons & kButtonLeft);
}

// The left and top edges count as inside, the right and bottom edges do not. Two elements that
// share an edge therefore never both contain a point on it, and an element of zero size contains
// nothing.
bool insideAbs(const UiElement& e, float px, float py) {
    return e.absX <= px && px < e.absX + e.w && e.absY <= py && py < e.absY + e.h;
}

// Null while no definition is loaded as well as for an index with no entry, so callers need a
// single check.
Texture* uiImage(int n) {
    return gUiResources ? gUiResources->images.get(n) : nullptr;
}
const RectF* uiRect(int n) {
    return gUiResources ? gUiResources->rects.get(n) : nullptr;
}

} // namespace

void setUiWidgetHooks(const UiWidgetHooks& hooks) {
    sHooks = hooks;
}

const UiWidgetHooks& uiWidgetHooks() {
    return sHooks;
}

// Digits are collected lowest first and then written out in reverse. The longest result takes 15
// characters: a sign, ten digits, three separators and the terminating zero.
void formatUiThousands(char16_t* out, int value) {
    char16_t separator = 0;
    if (gUiResources) {
        if (const char16_t* text = gUiResources->strings.get(kUiThousandsSeparatorText)) {
            separator = text[0];
        }
    }
    // Digits from the lowest up; the magnitude is taken as unsigned so INT_MIN has one too.
    char16_t digits[16];
    int count = 0;
    std::uint32_t magnitude = value < 0 ? 0u - std::uint32_t(value) : std::uint32_t(value);
    // The body runs at least once, so a value of 0 still yields the digit 0.
    do {
        digits[count++] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int n = 0;
    if (value < 0) {
        out[n++] = u'-';
    }
    for (int i = count - 1; i >= 0; --i) {
        out[n++] = digits[i];
        // i is the number of digits still to come, so a separator follows when that is a non-zero
        // multiple of three. For 1234567 it is written after the 1 (six left) and after the 4
        // (three left), and not after the 7.
        if (separator != 0 && i > 0 && i % 3 == 0) {
            out[n++] = separator;
        }
    }
    out[n] = 0;
}

// --- UiButton ---

UiButton::UiButton(float rectX, float rectY, float rectW, float rectH)
    : UiElement(rectX, rectY, rectW, rectH) {}

// Unlike the click test in update, this also accepts an element inside the button, so the hover
// image stays while the mouse is over a child.
bool UiButton::mouseOver() const {
    if (!gUiRoot || !gInput) {
        return false;
    }
    const UiElement* under = gUiRoot->hitTestDeep(float(gInput->mouseX), float(gInput->mouseY));
    return under && under->isSelfOrDescendantOf(this);
}

void UiButton::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    if (!gInput || !gUiRoot || !(gInput->pressed & (kButtonLeft | kButtonRight))) {
        return;
    }
    // Only an exact hit counts: a press on a child of the button is not taken as a press on the
    // button, and stays unconsumed here.
    if (gUiRoot->hitTestDeep(float(gInput->mouseX), float(gInput->mouseY)) != this) {
        return;
    }
    // Copied before any callback runs, so that whether the right press is handled does not depend
    // on what onLeftClick does to the input state.
    const std::uint32_t pressed = gInput->pressed;
    if (pressed & kButtonLeft) {
        // Consumed and toggled before the callback, so onLeftClick sees the new toggled state and
        // the press can't be handled again by anything it calls.
        gInput->pressed &= ~kButtonLeft;
        if (togglesOnClick) {
            toggled = !toggled;
        }
        if (onLeftClick) {
            onLeftClick(userValue);
        }
    }
    // gInput is tested again because the left callback runs arbitrary code and may have cleared
    // it.
    if ((pressed & kButtonRight) && gInput) {
        gInput->pressed &= ~kButtonRight;
        if (onRightClick) {
            onRightClick(userValue);
        }
    }
}

void UiButton::drawSelf(Renderer* renderer) {
    Texture* image = normalImage;
    const RectF* source = &normalRect;
    ColorRGBA colour = 0xFFFFFFFF;
    if (flags & kUiEnabled) {
        if (toggled) {
            image = toggledImage;
            source = &toggledRect;
        } else if (mouseOver()) {
            image = hoverImage;
            source = &hoverRect;
        }
    } else {
        colour = 0xFF808080;
    }
    if (!image) {
        return;
    }
    RectF dest{absX, absY, w, h};
    // A region narrower than the button is centred rather than stretched: a 60 pixel region in a
    // 100 pixel button is drawn 20 pixels in, at width 60. A wider region is squeezed into the
    // button. Height is treated separately in the same way.
    if (w > source->w) {
        dest.x += (w - source->w) * 0.5f;
        dest.w = source->w;
    }
    if (h > source->h) {
        dest.y += (h - source->h) * 0.5f;
        dest.h = source->h;
    }
    renderer->drawImageRectRegionTinted(image, colour, dest, *source);
}

// --- UiTooltipButton ---

UiTooltipButton::UiTooltipButton(float rectX, float rectY, float rectW, float rectH)
    : UiButton(rectX, rectY, rectW, rectH) {
    setNotifyOnRemoval(true);
}

// The popup is detached before it is deleted, because while shown it is a child of the UI root,
// which would otherwise keep a pointer to freed memory.
UiTooltipButton::~UiTooltipButton() {
    hidePopup();
    delete m_popup;
}

// Passing the popup that is already set keeps it and only changes the offset. Either way it ends
// up detached; it is placed and shown by a later update, once the mouse has moved.
void UiTooltipButton::setPopup(UiElement* element, float dx, float dy) {
    if (element != m_popup) {
        hidePopup();
        delete m_popup;
        m_popup = element;
    }
    if (m_popup && m_popup->parent()) {
        m_popup->parent()->removeChild(m_popup);
    }
    popupOffsetX = dx;
    popupOffsetY = dy;
}

void UiTooltipButton::hidePopup() {
    if (m_popup && m_popup->parent()) {
        m_popup->parent()->removeChild(m_popup);
    }
}

void UiTooltipButton::reset() {
    UiElement::reset();
    hidePopup();
}

void UiTooltipButton::update(int elapsedMs) {
    // Calls the base element's update and not UiButton's, so a press on this button is neither
    // consumed nor toggles it here.
    UiElement::update(elapsedMs);
    if (gUiMouseCapture || !gInput || !gUiRoot) {
        return;
    }
    // Returns without storing the mouse position. If the mouse then rests, the popup stays hidden
    // after the key has left the queue; if it moved meanwhile, the next update still sees that as
    // a movement.
    if (gInput->peekKey() == kInputEscape) {
        hidePopup();
        return;
    }
    if (gInput->mouseX == lastMouseX && gInput->mouseY == lastMouseY) {
        return;
    }
    // Stored first: the popup's update below must find the position already taken.
    lastMouseX = gInput->mouseX;
    lastMouseY = gInput->mouseY;
    if (!m_popup) {
        return;
    }
    bool over = false;
    // The popup hangs under the root and not under the button, so the walk up the parents must
    // look for both. This keeps the popup open while the mouse is on it.
    for (const UiElement* e = gUiRoot->hitTest(lastMouseX, lastMouseY); e; e = e->parent()) {
        if (e == this || e == m_popup) {
            over = true;
            break;
        }
    }
    if (!over) {
        hidePopup();
        return;
    }
    // The popup's parent is the root, so its position is built from the button's absolute position
    // and not from its position within its own parent.
    m_popup->x = absX + popupOffsetX;
    m_popup->y = absY + popupOffsetY;
    // Covers a popup that is detached and one that still hangs under another parent; hidePopup
    // takes it out of the latter before the root gets it.
    if (m_popup->parent() != gUiRoot) {
        hidePopup();
        gUiRoot->addChild(m_popup);
    } else if (m_popup->nextSibling()) {
        // Something was attached to the root since it showed: on top of everything again.
        gUiRoot->addChild(m_popup);
    }
    m_popup->flags |= kUiVisible;
    // The button may have been attached after it was made: the flag must reach every ancestor it
    // has now, so that taking any of them out of the tree hides the popup.
    setNotifyOnRemoval(true);
    m_popup->update(0);
}

// --- UiCounter ---

UiCounter::UiCounter(UiElement* host, int value) : UiElement(0.0f, 0.0f, host->w, host->h) {
    ownerValue = value;
    host->addChild(this);
}

// Sets both ends of the animation, so the next update finds nothing to move. Assigning only the
// target makes the shown value run toward it.
void UiCounter::setValue(int value) {
    target = value;
    shown = float(value);
}

void UiCounter::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    const float rate = mode == kUiCounterIcons ? kIconRate : kNumberRate;
    // A step of 16 ms moves the shown value by 32 in number mode and by 0.032 in icon mode. The
    // min and max below stop it at the target, so it can't overshoot and swing back.
    const float stepSize = float(elapsedMs) * 0.001f * rate;
    const float goal = float(target);
    if (shown < goal) {
        shown = std::min(shown + stepSize, goal);
    } else if (shown > goal) {
        shown = std::max(shown - stepSize, goal);
    }
}

void UiCounter::render(Renderer* renderer) {
    // Number mode prints the target and not the animated value; the animation is visible only in
    // icon mode.
    if (mode != kUiCounterIcons) {
        BitmapFont* const font = gUiResources ? gUiResources->fonts.get(kUiCounterFont) : nullptr;
        if (!font) {
            return;
        }
        char16_t text[kUiNumberTextSize] = u"0";
        if (target >= 1) {
            if (sHooks.formatThousands) {
                sHooks.formatThousands(text, target);
            } else {
                formatUiThousands(text, target);
            }
        }
        // The alpha is scaled by 255/256 here, not clamped as in whiteWithUiAlpha: a UI alpha of
        // 256 gives 255, 255 gives 254 and 128 gives 127.
        const ColorRGBA colour = ColorRGBA(std::uint32_t((0xFF * gUiAlpha) >> 8) << 24 | 0xFFFFFFu);
        font->drawTextBox(renderer, text, colour, kUiTextCentre | kUiTextMiddle, absX, absY, w, h,
                          1.0f);
        return;
    }
    Texture* const icon = uiImage(kUiLifeIconImage);
    const RectF* const region = uiRect(kUiLifeIconRect);
    if (!icon || !region) {
        return;
    }
    const float iw = region->w;
    const float ih = region->h;
    const ColorRGBA colour = whiteWithUiAlpha();
    // Truncated to the icons that are complete, with a negative shown value counted as none.
    const int n = std::max(0, int(shown));
    auto draw = [&](float x0, float y0, float dw, float dh) {
        renderer->drawSpriteTinted(icon, colour, x0, y0, x0 + dw, y0 + dh, region->x, region->y,
                                   region->x + iw, region->y + ih);
    };
    // Scaled icons run from the left edge, the gap shrinking with them: for icons 20 wide at scale
    // 0.5, each starts 12 pixels after the one before. The fraction of shown is not drawn in this
    // layout.
    if (iconScale < 1.0f) {
        for (int i = 0; i < n; ++i) {
            draw(absX + float(i) * (iw + kIconGap) * iconScale, absY, iw * iconScale,
                 ih * iconScale);
        }
        return;
    }
    const float first = absX + w - iw + kIconGap;
    for (int i = 0; i < n; ++i) {
        draw(first - float(i) * (iw + kIconGap), absY, iw, ih);
    }
    // With shown at 2.25, two icons are drawn in full and a third at a quarter of its size in the
    // next slot to the left. It is placed by its centre, so it grows outward evenly as the counter
    // rises.
    const float fraction = shown - float(n);
    if (fraction > 0.0f) {
        const float cx = first - float(n) * (iw + kIconGap) + iw * 0.5f;
        const float cy = absY + ih * 0.5f;
        draw(cx - iw * fraction * 0.5f, cy - ih * fraction * 0.5f, iw * fraction, ih * fraction);
    }
}

// --- UiScrollBar ---

UiScrollBar::UiScrollBar(bool isVertical, float width, float height, const UiElement* templateTree)
    : UiElement(0.0f, 0.0f, width, height), vertical(isVertical) {
    if (!templateTree && gUiResources) {
        templateTree = gUiResources->trees.get(isVertical ? kUiVerticalScrollTemplate
                                                          : kUiHorizontalScrollTemplate);
    }
    // A clone is used because the template belongs to the resource tables and may serve several
    // bars, while each bar moves and resizes its own parts.
    UiElement* const copy = templateTree ? templateTree->clone() : nullptr;
    if (!copy) {
        return;
    }
    addChild(copy);
    // The template's shape comes from the file: a part that is missing leaves the bar inert.
    UiElement* const up = copy->firstChild();
    UiElement* const down = up ? up->nextSibling() : nullptr;
    UiElement* const bar = down ? down->nextSibling() : nullptr;
    UiElement* const knob = bar ? bar->firstChild() : nullptr;
    const UiElement* const cap = knob ? knob->firstChild() : nullptr;
    const UiElement* const middle = cap ? cap->nextSibling() : nullptr;
    if (!middle || !middle->nextSibling()) {
        return;
    }
    // The parts are stored only once the whole shape has been found. This lets usable test the
    // thumb alone, and lets setRange and layout follow the three thumb pieces without null checks.
    upArrow = up;
    downArrow = down;
    track = bar;
    thumb = knob;
    trackLength = std::int32_t(knob->h);
}

void UiScrollBar::setRange(int total, int visible) {
    if (!usable()) {
        return;
    }
    visibleCount = visible;
    // A list that fits entirely gives 0, which the rest of the class takes to mean that nothing
    // scrolls.
    maxPosition = std::max(0, total - visible);
    // A list that shrank must not leave the thumb past the end of the track.
    position = std::clamp(position, 0, maxPosition);
    const UiElement* const first = thumb->firstChild();
    const UiElement* const last = first->nextSibling()->nextSibling();
    const float usableLength = vertical ? track->h : track->w - first->w - last->w;
    // For a vertical track 200 high with 50 items, 10 of them visible, an item takes 4 pixels and
    // maxPosition is 40. layout then makes the thumb 40 long (with caps small enough to fit), and
    // at position 40 it runs from 160 to 200, the end of the track. An empty list has maxPosition
    // 0 and so avoids the division by total.
    pixelsPerItem = maxPosition == 0 ? usableLength : usableLength / float(total);
    layout();
}

void UiScrollBar::layout() {
    if (!usable()) {
        return;
    }
    UiElement* const first = thumb->firstChild();
    UiElement* const middle = first->nextSibling();
    UiElement* const last = middle->nextSibling();
    const bool scrollable = maxPosition > 0;
    if (vertical) {
        const float length = scrollable ? float(visibleCount) * pixelsPerItem : track->h;
        // The middle piece gives way first and keeps at least 2 pixels, so in a long list the
        // thumb never gets shorter than its two caps plus that.
        const float middleLength = std::max(2.0f, length - first->h - last->h);
        first->y = 0.0f;
        middle->y = first->h;
        middle->h = middleLength;
        last->y = first->h + middleLength;
        // Truncated to a whole pixel. The thumb is placed relative to the track, its three pieces
        // relative to the thumb.
        thumb->y = scrollable ? float(int(float(position) * pixelsPerItem)) : 0.0f;
        thumb->h = first->h + middleLength + last->h;
    } else {
        const float length = scrollable ? float(visibleCount) * pixelsPerItem : track->w;
        const float middleLength = std::max(0.0f, length - first->w - last->w);
        first->x = 0.0f;
        middle->x = first->w;
        middle->w = middleLength;
        last->x = first->w + middleLength;
        thumb->x = scrollable ? float(int(float(position) * pixelsPerItem)) : 0.0f;
        thumb->w = first->w + middleLength + last->w;
    }
    thumb->setEnabled(scrollable);
    upArrow->setEnabled(scrollable);
    downArrow->setEnabled(scrollable);
}

void UiScrollBar::click() {
    playClick();
}

// Relies on the caller having checked gInput and that the bar is usable.
void UiScrollBar::followMouse() {
    // The value is 0 until setRange has been called; returning here avoids dividing by it.
    if (pixelsPerItem <= 0.0f) {
        return;
    }
    // Half the thumb is taken off so that it is centred on the mouse. With 4 pixels per item, a
    // thumb 40 long and the mouse 100 pixels below the top of the track, the result is (100 - 20)
    // / 4 = position 20. A mouse beyond either end is clamped to the first or last position.
    const float along = vertical ? float(gInput->mouseY) - track->absY - thumb->h * 0.5f
                                 : float(gInput->mouseX) - track->absX - thumb->w * 0.5f;
    position = std::clamp(int(along / pixelsPerItem), 0, maxPosition);
    layout();
}

void UiScrollBar::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    if (!usable() || !gInput || (gUiMouseCapture && gUiMouseCapture != this)) {
        return;
    }
    if (!leftHeld()) {
        // Released only when this bar holds the capture; the test above has already turned away
        // updates while another element has it.
        if (gUiMouseCapture == this) {
            releaseUiMouse();
        }
        return;
    }
    // During a drag the mouse is followed wherever it goes, with no hit test, so the thumb keeps
    // moving when the mouse slips off the bar.
    if (gUiMouseCapture == this) {
        thumb->clickTimer = kUiClickTimerMs;
        gUiHasMouse = true;
        followMouse();
        return;
    }
    UiElement* const host = parent();
    if (!host) {
        return;
    }
    const UiElement* const outer = host->parent();
    const float mx = float(gInput->mouseX);
    const float my = float(gInput->mouseY);
    // The test starts at the host and takes a point in the coordinates of the host's parent: with
    // that parent at 100 and the mouse at 130, it gets 30. A host without a parent gets the screen
    // position unchanged.
    const UiElement* const under =
        host->hitTestF(outer ? mx - outer->absX : mx, outer ? my - outer->absY : my);
    if (!under || !under->isSelfOrDescendantOf(host)) {
        return;
    }
    // This asks for the button to be held, not newly pressed, so moving onto the thumb with the
    // button down also takes hold of it. The position changes from the next update on, through the
    // capture branch.
    if (insideAbs(*thumb, mx, my) && maxPosition > 0) {
        captureUiMouse(this);
        click();
    }
    if (!(gInput->pressed & kButtonLeft)) {
        return;
    }
    // Any press inside the host is consumed here, even one that hits none of the bar's parts.
    gInput->pressed &= ~kButtonLeft;
    // Compared for identity because the thumb is a child of the track: a descendant test would
    // make a press on the thumb count as a jump along the track.
    if (under == track) {
        followMouse();
        captureUiMouse(this);
        click();
    } else if (under->isSelfOrDescendantOf(upArrow)) {
        upArrow->clickTimer = kUiClickTimerMs;
        click();
        if (position > 0) {
            --position;
        }
        layout();
    } else if (under->isSelfOrDescendantOf(downArrow)) {
        downArrow->clickTimer = kUiClickTimerMs;
        click();
        if (position < maxPosition) {
            ++position;
        }
        layout();
    }
}

// --- UiOptionGroup ---

UiOptionGroup::UiOptionGroup(UiElement* parentElement, Callback changed, int value)
    : UiElement(0.0f, 0.0f, 0.0f, 0.0f), onChange(std::move(changed)), userValue(value) {
    parentElement->addChild(this);
    // Must come after addChild, since the ancestors that have to carry the flag are reached
    // through the parent.
    setNotifyOnRemoval(true);
}

// Clearing each item's group matters because items can outlive the group, and their destructor
// calls removeItem on any group still set. The following item is read before the links are
// cleared.
UiOptionGroup::~UiOptionGroup() {
    for (UiOptionItem* item = m_firstItem; item;) {
        UiOptionItem* const following = item->next;
        item->group = nullptr;
        item->previous = nullptr;
        item->next = nullptr;
        item = following;
    }
}

void UiOptionGroup::notify(UiOptionItem* item, int state) {
    if (onChange && item) {
        onChange(item->host(), state);
    }
}

// An item that already belongs to a group, this one or another, is left alone, since its single
// pair of links can serve only one list. The walk to the end keeps items in the order they were
// added, which is the order the indexes use.
void UiOptionGroup::addItem(UiOptionItem* item) {
    if (!item || item->group) {
        return;
    }
    UiOptionItem** link = &m_firstItem;
    UiOptionItem* last = nullptr;
    while (*link) {
        last = *link;
        link = &(*link)->next;
    }
    *link = item;
    item->previous = last;
    item->next = nullptr;
    item->group = this;
    notify(item, 0);
    ++m_itemCount;
}

// The hover and selection pointers are cleared along with the links, because this also runs while
// an item is being destroyed.
void UiOptionGroup::removeItem(UiOptionItem* item) {
    if (!item || item->group != this) {
        return;
    }
    if (item->previous) {
        item->previous->next = item->next;
    } else {
        m_firstItem = item->next;
    }
    if (item->next) {
        item->next->previous = item->previous;
    }
    item->previous = nullptr;
    item->next = nullptr;
    item->group = nullptr;
    if (m_hoverItem == item) {
        m_hoverItem = nullptr;
    }
    if (m_selectedItem == item) {
        m_selectedItem = nullptr;
    }
    --m_itemCount;
}

UiOptionItem* UiOptionGroup::item(int n) const {
    if (n < 0) {
        return nullptr;
    }
    UiOptionItem* it = m_firstItem;
    for (; it && n > 0; --n) {
        it = it->next;
    }
    return it;
}

void UiOptionGroup::unselectCurrent() {
    UiOptionItem* const current = m_selectedItem;
    if (!current) {
        return;
    }
    // The state is cleared before the callback, so onChange already finds the item unselected and
    // the group without a selection.
    current->selected = false;
    m_selectedItem = nullptr;
    notify(current, 0);
}

void UiOptionGroup::select(UiOptionItem* newItem) {
    m_hoverItem = nullptr;
    // The old item is unselected first, so onChange gets its 0 before the new item's 1. An item of
    // another group is not selected, but the current selection has been dropped by then.
    if (m_selectedItem && m_selectedItem != newItem) {
        unselectCurrent();
    }
    if (newItem && newItem->group == this) {
        newItem->selected = true;
        m_selectedItem = newItem;
        notify(newItem, 1);
    }
}

bool UiOptionGroup::selectIndex(int n) {
    if (UiOptionItem* const it = item(n)) {
        select(it);
        return true;
    }
    unselectCurrent();
    return false;
}

int UiOptionGroup::selectedIndex() const {
    int index = 0;
    for (const UiOptionItem* it = m_firstItem; it; it = it->next, ++index) {
        if (it == m_selectedItem) {
            return index;
        }
    }
    return -1;
}

void UiOptionGroup::reset() {
    m_hoverItem = nullptr;
    unselectCurrent();
    UiElement::reset();
}

void UiOptionGroup::update(int elapsedMs) {
    (void)elapsedMs;
    if (gUiMouseCapture || !gInput || !gUiRoot ||
        (sHooks.gameHoldsMouse && sHooks.gameHoldsMouse())) {
        return;
    }
    const int mx = gInput->mouseX;
    const int my = gInput->mouseY;
    UiOptionItem* under = nullptr;
    const UiElement* const hit = gUiRoot->hitTestCommand(mx, my);
    // The parent must own whatever is on top at the mouse, so an element from elsewhere in the
    // tree that covers the options keeps them from reacting. The items themselves are then tested
    // by rectangle, and the first in list order wins where they overlap.
    if (hit && parent() && hit->isSelfOrDescendantOf(parent())) {
        for (UiOptionItem* it = m_firstItem; it; it = it->next) {
            const UiElement* const host = it->host();
            if (host && (host->flags & kUiVisible) && (host->flags & kUiEnabled) &&
                it->containsPoint(mx, my)) {
                under = it;
                break;
            }
        }
    }
    // Read before anything is selected, because select clears m_hoverItem.
    UiOptionItem* const previousHover = m_hoverItem;
    if (!clickToSelect) {
        // Testing selected keeps onChange from being called again in each update while the mouse
        // rests on the same item.
        if (under && !under->selected) {
            select(under);
        } else if (!under) {
            unselectCurrent();
        }
    } else {
        if (under && leftHeld() && !under->selected) {
            select(under);
        }
        // An item that is entered and selected in the same update gets state 1 twice, so onChange
        // must accept a repeated state.
        if (under != previousHover) {
            if (under) {
                notify(under, 1);
            }
            // A selected item stays lit when the mouse leaves it. The group is compared because a
            // callback just above may have removed the item from this group.
            if (previousHover && !previousHover->selected && previousHover->group == this) {
                notify(previousHover, 0);
            }
        }
    }
    m_hoverItem = under;
}

// --- UiOptionItem ---

UiOptionItem::UiOptionItem(UiElement* hostElement, UiOptionGroup* optionGroup, int itemValue)
    : UiElement(0.0f, 0.0f, hostElement->w, hostElement->h), value(itemValue) {
    // The item is attached to its host before it joins the group: addItem calls onChange with the
    // item's host, which is its parent.
    hostElement->addChild(this);
    optionGroup->addItem(this);
}

UiOptionItem::~UiOptionItem() {
    if (group) {
        group->removeItem(this);
    }
}

bool UiOptionItem::containsPoint(int px, int py) const {
    return insideAbs(*this, float(px), float(py));
}

// --- UiSlider ---

UiSlider::UiSlider(float rectX, float rectY, float rectW, float rectH)
    : UiElement(rectX, rectY, rectW, rectH) {}

UiElement* UiSlider::clone() const {
    auto* copy = new UiSlider(x, y, w, h);
    copy->value = value;
    return copy;
}

bool UiSlider::mouseInside() const {
    return gInput && insideAbs(*this, float(gInput->mouseX), float(gInput->mouseY));
}

bool UiSlider::isSfxVolume() const {
    return parent() && parent()->nameId == kUiSfxVolumeSliderParent;
}

void UiSlider::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    if (!(flags & kUiEnabled) || !gInput) {
        return;
    }
    if (mouseInside()) {
        gUiHasMouse = true;
        if ((gInput->pressed & kButtonLeft) && gUiMouseCapture != this) {
            // The method goes on to the capture branch below, so a press moves the value in the
            // same update and does not wait for the mouse to move.
            gInput->pressed &= ~kButtonLeft;
            captureUiMouse(this);
            if (isSfxVolume() && sHooks.setSfxVolume) {
                sHooks.setSfxVolume(value);
            }
            playClick();
        }
    }
    if (gUiMouseCapture != this) {
        return;
    }
    if (leftHeld()) {
        // The upper bound is kept at 0 or more because clamp requires its bounds in order, which a
        // negative width would break.
        const float along = std::clamp(float(gInput->mouseX) - absX, 0.0f, std::max(w, 0.0f));
        // For a width of 200, a mouse 50 pixels in gives 63.75, truncated to 63. The full 255
        // needs the mouse at the right edge or past it, which the capture allows.
        const int newValue = w > 0.0f ? int(along / w * float(kMaxValue)) : 0;
        // Compared with the old value before it is overwritten below, so holding the mouse still
        // neither sets the volume again nor repeats the click.
        if (isSfxVolume() && newValue != value) {
            if (sHooks.setSfxVolume) {
                sHooks.setSfxVolume(newValue);
            }
            playClick();
        }
        value = newValue;
    } else {
        releaseUiMouse();
    }
}

void UiSlider::render(Renderer* renderer) {
    if (!(flags & kUiVisible)) {
        return;
    }
    if (mouseInside()) {
        gUiHasMouse = true;
    }
    Texture* const image = uiImage(kUiSliderImage);
    const RectF* const filledRect = uiRect(kUiSliderFilledRect);
    const RectF* const restRect = uiRect(kUiSliderRestRect);
    if (!image || !filledRect || !restRect) {
        return;
    }
    const ColorRGBA colour = whiteWithUiAlpha();
    const int shownValue = (flags & kUiEnabled) ? std::clamp(value, 0, int(kMaxValue)) : 0;
    // The length comes from the region's width, while update measures the mouse against the
    // element's own width; the boundary sits under the mouse only when the two are equal. Value
    // 102 with a region 200 wide fills 80 pixels.
    const float filled = float(shownValue) / float(kMaxValue) * filledRect->w;
    const float height = filledRect->h;
    if (filled > 0.0f) {
        renderer->drawSpriteTinted(image, colour, absX, absY, absX + filled, absY + height,
                                   filledRect->x, filledRect->y, filledRect->x + filled,
                                   filledRect->y + height);
    }
    // The rest starts at the same offset within its own region as on screen, so both parts are
    // cropped and not stretched, and they meet at the boundary. At full value nothing is left to
    // draw if the two regions are equally wide.
    if (filled < restRect->w) {
        renderer->drawSpriteTinted(image, colour, absX + filled, absY, absX + restRect->w,
                                   absY + height, restRect->x + filled, restRect->y,
                                   restRect->x + restRect->w, restRect->y + height);
    }
}
