/*
 * Works out the geometry behind editing a level: where the edit handles sit, what a mouse ray or
 * screen rectangle takes, how high elements rest and how a brick grid splits up. The functions
 * walk the linked lists held by Level, and sortByHeight relinks the element list. Settling relies
 * on that order, because an element can rest only on elements nearer the head. The handle globals
 * are filled by setHandleElement; the pick functions compute their own points and do not read
 * them.
 */
#include "level/LevelEditing.h"

#include "level/BlockIds.h"
#include "level/Level.h"

#include <cmath>
#include <utility>

LevelElement* gHandleElement = nullptr;
Vec3 gHandlePoints[kHandleCount];
std::uint32_t gHighlightedHandle = kNoHandle;

namespace {

constexpr int kMaxSettlePasses = 100;

bool isTriangular(const LevelElement& e) {
    return blockCatalogueIds().blockTypeSizeClass(e.type) == kSizeClassTriangle;
}

// Height is left out, since both points lie on the element's top plane. The result is squared, so
// limits are too: 0.25 stands for 0.5 units.
float flatSquaredDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The eight corners of a box: its footprint at the bottom and at the top.
void boxCorners(const LevelElement& e, Vec3 (&out)[8]) {
    const float hx = e.extent.x * 0.5f;
    const float hz = e.extent.z * 0.5f;
    // Bit 0 of k picks the x side, bit 1 the z side and bit 2 the top, so k = 5 is the top corner
    // at +hx, -hz.
    for (int k = 0; k < 8; ++k)
        out[k] = e.localToWorld(k & 1 ? hx : -hx, k & 2 ? hz : -hz,
                                k & 4 ? e.position.y + e.extent.y : e.position.y);
}

bool insideRect(const Vec3& p, const Vec3& min, const Vec3& max) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

// 1: some visible corner inside; 2: every visible corner inside (and at least one visible).
int rectResult(const LevelElement& e, const Vec3& min, const Vec3& max,
               const ScreenProjector& project) {
    Vec3 corners[8];
    boxCorners(e, corners);
    bool any = false;
    bool all = true;
    bool visible = false;
    for (const Vec3& c : corners) {
        const Vec3 s = project(c);
        // Corners not in front of the camera take part in neither test; the negated comparison
        // also drops a NaN depth.
        if (!(s.z > 0.0f))
            continue;
        visible = true;
        if (insideRect(s, min, max))
            any = true;
        else
            all = false;
    }
    // all starts true, so without the visible check a box entirely behind the camera would count
    // as inside. A box fully inside gives 3 and satisfies either value of want.
    return (any ? 1 : 0) | (visible && all ? 2 : 0);
}

void forEachInRect(Level& level, const Vec3& min, const Vec3& max, const ScreenProjector& project,
                   const ElementCallback& callback, const ElementGroup* excluded, int want) {
    for (LevelElement* e = level.elements; e;) {
        LevelElement* following = e->next;
        if (!e->parent && (rectResult(*e, min, max, project) & want))
            callback(e);
        e = following;
    }
    for (ElementGroup* g = level.groups; g;) {
        ElementGroup* following = static_cast<ElementGroup*>(g->next);
        if (!g->parent && g != excluded && (rectResult(*g, min, max, project) & want))
            callback(g);
        g = following;
    }
}

// True when the segment crosses plane coordinate `side` of one axis at a parameter below best
// with the other two coordinates inside their half sizes; updates best.
bool crossesFace(const float (&s)[3], const float (&d)[3], const float (&half)[3], int axis,
                 float side, float& best) {
    // The signed distances must have opposite signs, which also rules out a zero d[axis] before
    // the division. From -3, moving 10, against side -1 they are -2 and 8, giving t = 0.2.
    // Starting or ending exactly on the plane does not count.
    const float a = s[axis] - side;
    const float b = s[axis] + d[axis] - side;
    if (!((a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f)))
        return false;
    const float t = (side - s[axis]) / d[axis];
    if (!(t < best))
        return false;
    for (int other = 0; other < 3; ++other) {
        if (other == axis)
            continue;
        const float c = s[other] + d[other] * t;
        if (c < -half[other] || c > half[other])
            return false;
    }
    best = t;
    return true;
}

// Whether P stays in front of Q in the sorted list.
bool staysInFront(const LevelElement& p, const LevelElement& q) {
    if (p.position.y < q.position.y)
        return true;
    // A higher floating element stays ahead of a non-floating one while the gap is less than its
    // own height: with height 2 and the other at 0, it stays at 1.5 but not at 2.5.
    if (p.position.y > q.position.y)
        return p.flags != 0 && q.flags == 0 && p.position.y - q.position.y < p.extent.y;
    return p.position.x < q.position.x ||
           (p.position.x == q.position.x && p.position.z > q.position.z);
}

} // namespace

// Handles.

void computeHandlePoints(const LevelElement& e, Vec3 (&out)[kHandleCount]) {
    const float hx = e.extent.x * 0.5f;
    const float hz = e.extent.z * 0.5f;
    const float top = e.position.y + e.extent.y;
    const float rowZ[3] = {hz, 0.0f, -hz};
    const float columnX[3] = {-hx, 0.0f, hx};
    for (int i = 0; i < 9; ++i)
        out[i] = e.localToWorld(columnX[i % 3], rowZ[i / 3], top);
    out[kHeightHandle] = out[4];
    out[kRotateHandle] = out[4];
}

// The points are a snapshot, so moving or resizing the element calls for another call. On null
// they keep their old values.
void setHandleElement(LevelElement* element) {
    gHandleElement = element;
    if (!element) {
        gHighlightedHandle = kNoHandle;
        return;
    }
    computeHandlePoints(*element, gHandlePoints);
}

void setHighlightedHandle(int i) {
    // The bit keeps handle 0 distinct from a bare zero; handle 4 is stored as 0x104.
    gHighlightedHandle = kHandleHighlightBit | std::uint32_t(i);
}
void clearHighlightedHandle() {
    gHighlightedHandle = kNoHandle;
}

std::uint32_t pickResizeHandle(const LevelElement& element, const MouseRay& ray) {
    Vec3 hit;
    if (!mouseRayToPlane(ray, element.position.y + element.extent.y, hit))
        return kNoHandle;
    Vec3 handles[kHandleCount];
    computeHandlePoints(element, handles);
    std::uint32_t picked = kNoHandle;
    float best = 1.0f;
    for (int i = 0; i <= kHeightHandle; ++i) {
        const float d = flatSquaredDistance(hit, handles[i]);
        if (d < 0.2f && (i == 0 || d < best)) {
            picked = std::uint32_t(i);
            best = d;
        }
    }
    return picked;
}

namespace {

std::uint32_t pickCentreHandle(const LevelElement& element, const MouseRay& ray, int handle) {
    Vec3 hit;
    if (!mouseRayToPlane(ray, element.position.y + element.extent.y, hit))
        return kNoHandle;
    Vec3 handles[kHandleCount];
    computeHandlePoints(element, handles);
    return flatSquaredDistance(hit, handles[handle]) < 0.25f ? std::uint32_t(handle) : kNoHandle;
}

} // namespace

std::uint32_t pickHeightHandle(const LevelElement& element, const MouseRay& ray) {
    return pickCentreHandle(element, ray, kHeightHandle);
}

std::uint32_t pickRotateHandle(const LevelElement& element, const MouseRay& ray) {
    return pickCentreHandle(element, ray, kRotateHandle);
}

// Settling.

float settleElementsOnce(const LevelElement& element) {
    float best = 0.0f;
    const bool triangular = isTriangular(element);
    for (const LevelElement* p = element.previous; p; p = p->previous) {
        if (p->isGroup())
            continue;
        const float top = p->position.y + p->extent.y;
        // best starts at 0, so the result is never below the ground. Supports that begin above the
        // element are ignored: one spanning 1 to 4 does not lift an element at 0.
        if (top > best && p->position.y <= element.position.y &&
            p->overlapsBox(element.position, element.extent, element.heading, triangular))
            best = top;
    }
    return best;
}

void settleElements(Level& level) {
    // Raising an element may bring further supports into reach, hence several passes. An element
    // at 0, with a support from 0 to 2 and a floating one from 1 to 4 ahead of it, moves to 2 in
    // the first pass and to 4 in the second.
    for (int pass = 0; pass < kMaxSettlePasses; ++pass) {
        bool changed = false;
        for (LevelElement* e = level.elements; e; e = e->next) {
            // Floating elements keep their height but still hold up those after them, as
            // settleElementsOnce does not look at flags.
            if (e->flags != 0)
                continue;
            const float y = settleElementsOnce(*e);
            if (y != e->position.y) {
                e->position.y = y;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    for (ElementGroup* g = level.groups; g; g = static_cast<ElementGroup*>(g->next))
        g->updateBounds();
}

// Rectangles.

void forEachElementTouchingRect(Level& level, const Vec3& min, const Vec3& max,
                                const ScreenProjector& project, const ElementCallback& callback,
                                const ElementGroup* excluded) {
    forEachInRect(level, min, max, project, callback, excluded, 1);
}

void forEachElementInsideRect(Level& level, const Vec3& min, const Vec3& max,
                              const ScreenProjector& project, const ElementCallback& callback,
                              const ElementGroup* excluded) {
    forEachInRect(level, min, max, project, callback, excluded, 2);
}

// Bricks.

void expandBrickGrid(const LevelElement& element,
                     const std::function<void(std::unique_ptr<LevelElement>)>& callback) {
    if (element.isGroup())
        return;
    for (int i = 0; i < element.ny; ++i)
        for (int j = 0; j < element.nz; ++j)
            for (int k = 0; k < element.nx; ++k) {
                std::unique_ptr<LevelElement> copy = element.clone(false);
                copy->nx = copy->ny = copy->nz = 1;
                copy->extent = element.brickSize;
                // Rows stack without gaps: with brick height 1 and base 3 they start at 3 and 4.
                // The clone keeps the heading, so each brick is turned like the element.
                copy->position =
                    element.localToWorld(element.brickOffsetX(k), element.brickOffsetZ(j),
                                         element.position.y + float(i) * element.brickSize.y);
                // clone stored the whole element's position as the relative one, so it has to be
                // stored again after the move.
                copy->storeRelativeTransform();
                callback(std::move(copy));
            }
}

// Level members.

LevelElement* Level::pickElementOnRay(const Vec3& start, const Vec3& direction) const {
    // Hits are measured along a segment of 100 times direction, so 1 is its far end and nothing
    // beyond is found. Sharing best across elements lets the nearest face win.
    float best = 1.0f;
    LevelElement* picked = nullptr;
    const Vec3 along = vec3Scaled(direction, 100.0f);
    for (LevelElement* e = elements; e; e = e->next) {
        const float c = e->cosHeading;
        const float s = e->sinHeading;
        const Vec3 r = vec3Sub(start, e->position);
        // The box begins rowBase above position.y: with height 3 and rowBase 1 it spans 1 to 3, so
        // halfHeight is 1 and middle 2.
        const float halfHeight = (e->extent.y - e->rowBase) * 0.5f;
        const float middle = e->rowBase + halfHeight;
        // Undoing the rotation of localToWorld lines the box up with the axes around the origin;
        // the direction is turned but not shifted.
        const float from[3] = {c * r.x - s * r.z, r.y - middle, s * r.x + c * r.z};
        const float move[3] = {c * along.x - s * along.z, along.y, s * along.x + c * along.z};
        const float half[3] = {e->extent.x * 0.5f, halfHeight, e->extent.z * 0.5f};
        for (int axis = 0; axis < 3; ++axis)
            for (const float side : {-half[axis], half[axis]})
                if (crossesFace(from, move, half, axis, side, best))
                    picked = e;
    }
    return picked;
}

Hut* Level::pickHut(const MouseRay& ray) const {
    float best = 100000.0f;
    Hut* picked = nullptr;
    for (Hut* hut = huts; hut; hut = hut->next) {
        float d = 0.0f;
        if (hut->path.pick(hut->position, ray, &d) >= 0 && d < best) {
            best = d;
            picked = hut;
        }
    }
    return picked;
}

Rail* Level::pickRail(const MouseRay& ray) const {
    float best = 100000.0f;
    Rail* picked = nullptr;
    for (Rail* rail = rails; rail; rail = rail->next) {
        float d = 0.0f;
        // The cars are tried only when the path is missed, so d comes from the path whenever that
        // is hit.
        if (rail->path.pick(rail->position, ray, &d) < 0 && rail->pickCar(ray, &d) < 0)
            continue;
        if (d < best) {
            best = d;
            picked = rail;
        }
    }
    return picked;
}

void Level::sortByHeight() {
    // The pass count is fixed because waiting for a pass without swaps might not end: elements at
    // the same position swap each time, and the floating exception can form cycles. Heights 5, 1,
    // 3 without floating elements become 1, 3, 5 in the first pass.
    for (int pass = 0; pass < elementCount; ++pass) {
        LevelElement* p = elements;
        while (p && p->next) {
            LevelElement* q = p->next;
            if (staysInFront(*p, *q)) {
                p = q;
                continue;
            }
            // Swap P and Q; P then meets its new successor.
            LevelElement* before = p->previous;
            LevelElement* after = q->next;
            if (before)
                before->next = q;
            else
                elements = q;
            q->previous = before;
            q->next = p;
            p->previous = q;
            p->next = after;
            if (after)
                after->previous = p;
            else
                elementTail = p;
        }
    }
}
