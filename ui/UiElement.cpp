/*
 * Implements the UI element tree: linking, updating, drawing, hit testing and click dispatch, plus
 * the globals around it. Siblings form a singly linked list whose order decides both what is drawn
 * on top and which of two overlapping elements is hit. Update derives absX and absY from the
 * parent on the way down, and render places its clip rect by them. Hit tests use the relative x
 * and y instead, so they need no earlier update. startUiRoot creates the shared root, and
 * stopUiRoot detaches the attached trees before deleting it.
 */
#include "ui/UiElement.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "ui/UiContext.h"

UiElement* gUiRoot = nullptr;
int gUiAlpha = kUiOpaque;
UiElement* gUiMouseCapture = nullptr;

namespace {

// The mouse pass-through set. Starts with room for 8 ids and doubles when full.
constexpr std::size_t kPassThroughInitialCapacity = 8;
std::vector<int> sPassThroughIds;

} // namespace

UiElement::UiElement(float rectX, float rectY, float rectW, float rectH)
    : x(rectX), y(rectY), w(rectW), h(rectH) {}

UiElement::~UiElement() {
    if (m_parent) {
        // Uses unlink, not removeChild, so no reset runs on an element that is already being
        // destroyed.
        m_parent->unlink(this);
        m_parent = nullptr;
    }
    if (gUiMouseCapture == this) {
        gUiMouseCapture = nullptr;
    }
    // Each child is unlinked before it is deleted, so its own destructor finds no parent.
    while (UiElement* child = m_firstChild) {
        m_firstChild = child->m_nextSibling;
        child->m_parent = nullptr;
        child->m_nextSibling = nullptr;
        delete child;
    }
}

UiElement* UiElement::clone() const {
    // Makes a plain UiElement, so a derived class that does not override clone is copied without
    // its type and its own fields.
    auto* copy = new UiElement(x, y, w, h);
    copyBaseInto(*copy);
    return copy;
}

void UiElement::copyBaseInto(UiElement& copy) const {
    if (clipRect) {
        copy.clipRect = std::make_unique<RectF>(*clipRect);
    }
    copy.commandId = commandId;
    copy.flags = flags;
    for (const UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        // The call is virtual, so a child keeps its own class in the copy. linkLast skips the
        // checks of addChild and relies on clone returning a fresh, unattached element.
        if (UiElement* childCopy = child->clone()) {
            copy.linkLast(childCopy);
        }
    }
}

void UiElement::reset() {
    for (UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        child->reset();
    }
}

void UiElement::update(int elapsedMs) {
    if (clickTimer > 0) {
        // May end below zero: 250 with steps of 100 ms goes 150, 50, -50 and then stays there. The
        // lower bound keeps a very long step from wrapping to a positive 16-bit value.
        clickTimer = std::int16_t(std::max(int(clickTimer) - elapsedMs, int(INT16_MIN)));
    }
    // Tested only where there is no parent, because the mouse position is in screen coordinates.
    // It runs before the children update, so they already see gUiHasMouse set in the same step. A
    // pass-through command leaves the flag as it was.
    if (!m_parent && !gUiHasMouse && gInput) {
        const UiElement* under = hitTestCommand(gInput->mouseX, gInput->mouseY);
        if (under && (under->flags & kUiEnabled) && !isMousePassThroughId(under->commandId)) {
            gUiHasMouse = true;
        }
    }
    // Must precede the child walk, since children add their own offset to these values: a parent
    // at absX 100 puts a child with x 20 at 120.
    absX = m_parent ? m_parent->absX + x : x;
    absY = m_parent ? m_parent->absY + y : y;

    UiElement* child = m_firstChild;
    while (child) {
        // Taken before the update so that a child that takes itself out of this list does not
        // end the walk; taken again after it so that elements appended meanwhile are reached.
        UiElement* const following = child->m_nextSibling;
        // While another element holds the capture, this child is updated with no button edges.
        // They are put back afterwards, so siblings later in the list still find them. gInput is
        // tested again because the update may have changed it.
        if (gUiMouseCapture && child != gUiMouseCapture && gInput) {
            const std::uint32_t pressed = gInput->pressed;
            const std::uint32_t released = gInput->released;
            gInput->pressed = 0;
            gInput->released = 0;
            child->update(elapsedMs);
            if (gInput) {
                gInput->pressed = pressed;
                gInput->released = released;
            }
        } else {
            child->update(elapsedMs);
        }
        // A child still in this list supplies its current sibling, which may have been added
        // during its update. If it left, the walk goes on from the sibling noted earlier, or ends
        // when that one has left too.
        if (child->m_parent == this) {
            child = child->m_nextSibling;
        } else {
            child = (following && following->m_parent == this) ? following : nullptr;
        }
    }
}

void UiElement::drawSelf(Renderer* renderer) {
    (void)renderer;
}

void UiElement::render(Renderer* renderer) {
    if (!(flags & kUiVisible)) {
        return;
    }
    const int savedAlpha = gUiAlpha;
    // Alpha multiplies down the tree with 256 as one: an element of alpha 128 under an opaque
    // parent gives 128, and its child of alpha 64 gives 32. The saved value must be restored on
    // the way out, or the next sibling would be drawn with this element's fade.
    gUiAlpha = (gUiAlpha * alpha) >> 8;

    ClipRect savedClip;
    // The result is kept because popClip may run only after a successful push; savedClip is not
    // filled in otherwise.
    const bool clipped = pushClip(renderer, savedClip);

    drawSelf(renderer);
    for (UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        child->render(renderer);
    }

    if (clipped) {
        popClip(renderer, savedClip);
    }
    gUiAlpha = savedAlpha;
}

bool UiElement::pushClip(Renderer* renderer, ClipRect& saved) const {
    if (!clipRect) {
        return false;
    }
    // Taken before setClipRect replaces it, so that popClip can bring back the outer clip.
    saved = renderer->clip;
    std::int32_t cx = std::int32_t(absX + clipRect->x);
    std::int32_t cy = std::int32_t(absY + clipRect->y);
    std::int32_t cw = std::int32_t(clipRect->w);
    std::int32_t ch = std::int32_t(clipRect->h);
    const std::int32_t screenW = std::int32_t(renderer->width);
    const std::int32_t screenH = std::int32_t(renderer->height);
    if (cx < 0) {
        cx = 0;
    } else if (cx + cw > screenW) {
        cw = screenW - cx;
    }
    if (cy < 0) {
        cy = 0;
    } else if (cy + ch > screenH) {
        ch = screenH - cy;
    }
    renderer->setClipRect(cx, cy, cw, ch);
    return true;
}

void UiElement::popClip(Renderer* renderer, const ClipRect& saved) const {
    renderer->setClipRect(saved.x, saved.y, saved.w, saved.h);
}

bool UiElement::acceptable(const UiElement* child) const {
    // Linking an ancestor (or this element) below this element would close a cycle, and every
    // walk of the tree would then run forever.
    return child != nullptr && !isSelfOrDescendantOf(child);
}

void UiElement::linkLast(UiElement* child) {
    child->m_parent = this;
    child->m_nextSibling = nullptr;
    if (!m_firstChild) {
        m_firstChild = child;
        return;
    }
    UiElement* last = m_firstChild;
    while (last->m_nextSibling) {
        last = last->m_nextSibling;
    }
    last->m_nextSibling = child;
}

void UiElement::linkFirst(UiElement* child) {
    child->m_parent = this;
    child->m_nextSibling = m_firstChild;
    m_firstChild = child;
}

bool UiElement::unlink(UiElement* child) {
    // Walks the address of each link rather than the elements, so removing the first child needs
    // no special case: link then points at m_firstChild itself.
    UiElement** link = &m_firstChild;
    while (*link && *link != child) {
        link = &(*link)->m_nextSibling;
    }
    if (!*link) {
        return false;
    }
    *link = child->m_nextSibling;
    child->m_nextSibling = nullptr;
    child->m_parent = nullptr;
    return true;
}

bool UiElement::addChild(UiElement* child) {
    if (!acceptable(child)) {
        return false;
    }
    // Appending a present child moves it to the end, which brings it to the front of the drawing.
    // The removal has to come first, because linkLast overwrites the sibling link and would cut
    // the list.
    if (child->m_parent == this) {
        removeChild(child);
    } else if (child->m_parent) {
        return false;
    }
    linkLast(child);
    return true;
}

bool UiElement::insertChildFirst(UiElement* child) {
    if (!acceptable(child)) {
        return false;
    }
    if (child->m_parent == this) {
        return true;
    }
    if (child->m_parent) {
        return false;
    }
    linkFirst(child);
    return true;
}

bool UiElement::removeChild(UiElement* child) {
    if (!child || child->m_parent != this || !unlink(child)) {
        return false;
    }
    // Runs after the unlink, so reset finds the element without a parent or sibling.
    if (child->flags & kUiNotifyOnRemoval) {
        child->reset();
    }
    return true;
}

void UiElement::setNotifyOnRemoval(bool on) {
    // removeChild looks only at the flag of the element it removes. The ancestors are marked too
    // so that taking out a whole panel also starts a reset, which the base version passes down to
    // this element.
    for (UiElement* e = this; e; e = e->m_parent) {
        if (on) {
            e->flags |= kUiNotifyOnRemoval;
        } else {
            e->flags &= ~std::uint32_t(kUiNotifyOnRemoval);
        }
    }
}

UiElement* UiElement::findChild(std::int16_t id) {
    // Since name ids default to 0, a search for 0 stops at the first element that was never given
    // one, often this element itself.
    if (nameId == id) {
        return this;
    }
    for (UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        if (UiElement* found = child->findChild(id)) {
            return found;
        }
    }
    return nullptr;
}

void UiElement::setEnabled(bool on) {
    if (on) {
        flags |= kUiEnabled;
    } else {
        flags &= ~std::uint32_t(kUiEnabled);
    }
    for (UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        // Overwrites each descendant's own state; a child disabled separately is enabled again
        // when its parent is.
        child->setEnabled(on);
    }
}

void UiElement::clearCommands() {
    commandId = -1;
    sticky = 0;
    for (UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        child->clearCommands();
    }
}

int UiElement::countDescendants() const {
    int count = 0;
    for (const UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        // Each child counts as one plus its own subtree: a single child with two children gives 1
        // + 2 = 3.
        count += 1 + child->countDescendants();
    }
    return count;
}

bool UiElement::isSelfOrDescendantOf(const UiElement* element) const {
    // Starts at this element itself, which is how acceptable also refuses to link an element below
    // itself.
    for (const UiElement* e = this; e; e = e->m_parent) {
        if (e == element) {
            return true;
        }
    }
    return false;
}

bool UiElement::contains(float px, float py) const {
    // The far edges are excluded, so neighbours that touch never both claim a point: with x 10 and
    // w 5, 14 is inside and 15 is not.
    return x <= px && px < x + w && y <= py && py < y + h;
}

namespace {

constexpr std::uint32_t kHittable = kUiVisible | kUiEnabled;

bool hittable(const UiElement& e) {
    // Both bits must be set. Flags of 5 (visible and notify on removal) give 5 & 3 = 1, which is
    // not hittable.
    return (e.flags & kHittable) == kHittable;
}

} // namespace

UiElement* UiElement::hitTestCommand(int px, int py) {
    return hitTestWhole(px, py, true);
}

UiElement* UiElement::hitTest(int px, int py) {
    return hitTestWhole(px, py, false);
}

UiElement* UiElement::hitTestWhole(int px, int py, bool needsCommand) {
    if (!hittable(*this) || !contains(float(px), float(py))) {
        return nullptr;
    }
    // The fraction is dropped at each level: px 110 with x 100.5 gives 9.5, passed on as 9.
    const int cx = int(float(px) - x);
    const int cy = int(float(py) - y);
    UiElement* hit = nullptr;
    for (UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        if (UiElement* found = child->hitTestWhole(cx, cy, needsCommand)) {
            // The loop goes on after a hit, so that a later sibling, drawn over this one, replaces
            // it.
            hit = found;
        }
    }
    if (hit) {
        return hit;
    }
    return !needsCommand || commandId >= 0 ? this : nullptr;
}

UiElement* UiElement::hitTestF(float px, float py) {
    if (!hittable(*this) || !contains(px, py)) {
        return nullptr;
    }
    UiElement* hit = nullptr;
    for (UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        if (UiElement* found = child->hitTestF(px - x, py - y)) {
            hit = found;
        }
    }
    return hit ? hit : this;
}

UiElement* UiElement::hitTestDeep(float px, float py) {
    // No containment test here, unlike the other hit tests: a child at x -20 sticks out to the
    // left of its parent and can still be found there. Hidden or disabled elements still end the
    // search.
    if (!hittable(*this)) {
        return nullptr;
    }
    UiElement* hit = nullptr;
    for (UiElement* child = m_firstChild; child; child = child->m_nextSibling) {
        if (UiElement* found = child->hitTestDeep(px - x, py - y)) {
            hit = found;
        }
    }
    if (hit) {
        return hit;
    }
    return contains(px, py) ? this : nullptr;
}

int UiElement::dispatchClick(int px, int py, UiContext& context) {
    UiElement* target = hitTestCommand(px, py);
    if (!target || target->commandId < 0) {
        return -1;
    }
    // Copied first, because a one-shot target loses its command id just below and the copy is what
    // gets sent and returned.
    const int id = target->commandId;
    if (target->sticky == 0) {
        target->commandId = -1;
    }
    target->clickTimer = kUiClickTimerMs;
    // The target is not touched after this: the list or the handler may take it out of the tree.
    if (id < kUiFirstHandlerCommand) {
        context.runActionList(id);
    } else {
        context.sendCommand(id);
    }
    return id;
}

UiElement* captureUiMouse(UiElement* element) {
    UiElement* const previous = gUiMouseCapture;
    gUiMouseCapture = element;
    return previous;
}

void releaseUiMouse() {
    gUiMouseCapture = nullptr;
    if (gInput) {
        gInput->pressed = 0;
        gInput->released = 0;
    }
}

bool isMousePassThroughId(int id) {
    return std::find(sPassThroughIds.begin(), sPassThroughIds.end(), id) != sPassThroughIds.end();
}

void addMousePassThroughId(int id) {
    if (isMousePassThroughId(id)) {
        return;
    }
    // Growth is set by hand: the 9th id raises the capacity from 8 to 16. After stopUiRoot the
    // capacity may be 0, and the lower limit then gives 8 again.
    if (sPassThroughIds.size() == sPassThroughIds.capacity()) {
        sPassThroughIds.reserve(std::max(kPassThroughInitialCapacity, 2 * sPassThroughIds.size()));
    }
    sPassThroughIds.push_back(id);
}

void resetUiGlobals() {
    gUiAlpha = kUiOpaque;
    sPassThroughIds.clear();
    sPassThroughIds.reserve(kPassThroughInitialCapacity);
}

void startUiRoot(int width, int height) {
    // Ends an earlier root first, so a repeated start neither leaks it nor leaves its children
    // linked to it. resetUiGlobals comes after, because the stop gives up the id storage that it
    // reserves.
    stopUiRoot();
    resetUiGlobals();
    gUiRoot = new UiElement(0.0f, 0.0f, float(width), float(height));
    gUiRoot->clipRect = std::make_unique<RectF>(RectF{0.0f, 0.0f, float(width), float(height)});
}

void stopUiRoot() {
    if (gUiRoot) {
        // The attached trees are owned elsewhere; unlinking them keeps them alive and leaves them
        // without a dangling parent.
        while (UiElement* child = gUiRoot->m_firstChild) {
            // unlink skips the reset that removeChild may run. The list must be empty before the
            // delete below, since the destructor deletes the children it still finds.
            gUiRoot->unlink(child);
        }
        delete gUiRoot;
        gUiRoot = nullptr;
    }
    gUiMouseCapture = nullptr;
    // Swapping with an empty temporary gives up the storage as well; clear alone would keep the
    // capacity.
    std::vector<int>().swap(sPassThroughIds);
}
