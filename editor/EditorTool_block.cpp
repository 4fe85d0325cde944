// The block tools: place (with drag-to-fill), move, repeat, stretch, rotate, height and link.

#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/EditorTools_local.h"
#include "editor/GridSnap.h"
#include "level/Level.h"
#include "level/LevelEditing.h"
#include "level/draw/LevelPicking.h"
#include "platform/InputState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <vector>

namespace {

// A relative height above everything: an element put there drops onto what lies below it.
constexpr float kDropHeight = 100.0f;
// The largest box the block tools make: the play field's width, and more than its height.
constexpr float kMaxExtentXZ = 16.0f;
constexpr float kMaxExtentY = 24.0f;
constexpr float kMinBrickSize = 0.5f;
constexpr float kHeightPerPixel = 0.1f;
// The rotate tool turns in steps of 22.5 degrees, one for every whole 8 pixels.
constexpr int kPixelsPerTurn = 8;
constexpr float kTurnStep = 22.5f;
// Where the searches for the lowest leaf bottom start.
constexpr float kLowestBottomStart = 1000.0f;
constexpr float kLowestRowStart = 100.0f;
// Leaves whose bottoms lie this close to the lowest one stand on the lowest row.
constexpr float kSameBottom = 0.01f;
// Lets a whole number of bricks that float arithmetic puts a hair below count as whole.
constexpr float kCountSlack = 1e-4f;

// The elements of a tree without its groups.
void collectLeaves(LevelElement* node, std::vector<LevelElement*>& out) {
    if (!node->isGroup()) {
        out.push_back(node);
        return;
    }
    for (LevelElement* child : static_cast<ElementGroup*>(node)->children)
        collectLeaves(child, out);
}

// The nodes of a tree in the order ElementGroup::clone copies them (the node, then its children
// depth first), so that a tree and its copy can be walked side by side. Node is LevelElement or
// const LevelElement.
template <typename Node>
void collectTree(Node* node, std::vector<Node*>& out) {
    using Group = std::conditional_t<std::is_const_v<Node>, const ElementGroup, ElementGroup>;
    out.push_back(node);
    if (node->isGroup())
        for (Node* child : static_cast<Group*>(node)->children)
            collectTree(child, out);
}

// The leaves of an item go back into the element list at the place their bottoms give them.
void reinsertByHeight(Level& level, LevelElement& item) {
    std::vector<LevelElement*> leaves;
    collectLeaves(&item, leaves);
    for (LevelElement* leaf : leaves)
        if (std::unique_ptr<LevelElement> out = level.removeElement(leaf, false))
            level.insertByHeight(std::move(out), false);
}

// The item's leaves and every element after the first of them in height order rest on what lies
// below them (elements that float, but the item's own, stay where they are).
void restFrom(Level& level, LevelElement& item) {
    std::vector<LevelElement*> leaves;
    collectLeaves(&item, leaves);
    const auto own = [&leaves](const LevelElement* e) {
        return std::find(leaves.begin(), leaves.end(), e) != leaves.end();
    };
    LevelElement* e = level.elements;
    while (e && !own(e))
        e = e->next;
    for (; e; e = e->next)
        if (e->flags == 0 || own(e))
            e->position.y = settleElementsOnce(*e);
}

// Settles the level with the item floating, so that only the others move; the item's leaves keep
// the floating flags they had.
void settleAround(Level& level, LevelElement& item) {
    std::vector<LevelElement*> leaves;
    collectLeaves(&item, leaves);
    std::vector<std::uint32_t> flags;
    for (const LevelElement* leaf : leaves)
        flags.push_back(leaf->flags);
    setElementFloating(&item, true);
    settleElements(level);
    for (std::size_t k = 0; k < leaves.size(); ++k)
        leaves[k]->flags = flags[k];
}

void updateBoundsOf(LevelElement& item) {
    if (item.isGroup())
        static_cast<ElementGroup&>(item).updateBounds();
}

float lowestLeafBottom(const LevelElement& item, float start) {
    std::vector<const LevelElement*> nodes;
    collectTree(&item, nodes);
    float lowest = start;
    for (const LevelElement* e : nodes)
        if (!e->isGroup())
            lowest = std::min(lowest, e->position.y);
    return lowest;
}

// Whether any node of a tree differs from the node of its copy in the same place (nodes that
// differ(a, b) tells apart), or the two trees differ in shape.
template <typename Differs>
bool treeDiffers(LevelElement& item, const LevelElement& copy, Differs nodesDiffer) {
    std::vector<LevelElement*> a;
    std::vector<const LevelElement*> b;
    collectTree(&item, a);
    collectTree(&copy, b);
    if (a.size() != b.size())
        return true;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (nodesDiffer(*a[k], *b[k]))
            return true;
    return false;
}

bool headingsDiffer(LevelElement& item, const LevelElement& copy) {
    return treeDiffers(item, copy, [](const LevelElement& e, const LevelElement& c) {
        return !e.isGroup() && e.heading != c.heading;
    });
}

bool brickSizesDiffer(LevelElement& item, const LevelElement& copy) {
    return treeDiffers(item, copy, [](const LevelElement& e, const LevelElement& c) {
        return differs(e.brickSize, c.brickSize);
    });
}

// The relative placement of every node of the cursor block's tree goes to the ghost's.
void copyOffsets(LevelElement& ghost, const LevelElement& cursor) {
    std::vector<LevelElement*> a;
    std::vector<const LevelElement*> b;
    collectTree(&ghost, a);
    collectTree(&cursor, b);
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        a[k]->relativePosition = b[k]->relativePosition;
        a[k]->relativeHeading = b[k]->relativeHeading;
    }
}

// A ground point in an element's frame: turned by minus the heading, so that x and z run along
// the element's own sides.
Vec3 toElementFrame(const Vec3& p, const LevelElement& e) {
    return {e.cosHeading * p.x - e.sinHeading * p.z, p.y, e.sinHeading * p.x + e.cosHeading * p.z};
}

ScreenProjector projector(const ToolStep& t) {
    return cameraProjector(t.screen.camera());
}

void hoverElement(ToolStep& t) {
    t.state.hovered = t.level.pickElementOnRay(t.ray.point, t.ray.direction);
}

// Every element drag ends here: idle, the mouse let go, no handle held, and the selection made
// again so that its copy shows what the drag left.
void endElementDrag(ToolStep& t) {
    EditorState& s = t.state;
    endDrag(s);
    clearHighlightedHandle();
    s.grabbedHandle = -1;
    if (s.selected)
        selectElement(s, s.selected, false, false);
}

bool hasSelection(const EditorState& s) {
    return s.selected && s.selectedPreview;
}

// Place (89).

// Bricks of a drag-to-fill along one axis: one more for every whole cursor extent the mouse has
// moved from the start, never more than fit in the largest box.
int fillCount(float moved, float extent) {
    if (!(extent > 0.0f))
        return 1;
    const int most = std::max(1, int(kMaxExtentXZ / extent + kCountSlack));
    const float n = std::fabs(std::trunc(moved / extent)) + 1.0f;
    return n >= float(most) ? most : int(n);
}

// The placing ghost goes into the level and settles there, one commit; a fresh ghost of the
// cursor block takes its place under the mouse.
void putGhostDown(ToolStep& t) {
    EditorState& s = t.state;
    t.level.insertByHeight(std::move(s.placingGhost), false);
    settleElements(t.level);
    s.lastGroundPoint.x = kNoGroundPoint;
    t.screen.resetCursorBlock();
    commitEdit(s);
}

void fillDrag(ToolStep& t) {
    EditorState& s = t.state;
    LevelElement* ghost = s.placingGhost.get();
    const LevelElement* cursor = s.cursorBlock.get();
    if (!ghost || !cursor) {
        endDrag(s);
        return;
    }
    Vec3 p;
    if (t.ground(p)) {
        const Vec3& start = cursor->position;
        const int nx = fillCount(p.x - start.x, cursor->extent.x);
        const int nz = fillCount(p.z - start.z, cursor->extent.z);
        ghost->extent = {float(nx) * cursor->extent.x, cursor->extent.y,
                         float(nz) * cursor->extent.z};
        // The start brick stays where it was put; the others follow towards the mouse.
        const float ox = (float(nx) * cursor->brickSize.x - cursor->extent.x) * 0.5f;
        const float oz = (float(nz) * cursor->brickSize.z - cursor->extent.z) * 0.5f;
        ghost->relativePosition.x = cursor->relativePosition.x + (p.x < start.x ? -ox : ox);
        ghost->relativePosition.z = cursor->relativePosition.z + (p.z < start.z ? -oz : oz);
        // The fill lies where the start brick came to rest.
        ghost->relativePosition.y = cursor->relativePosition.y;
        snapToGrid(s, *ghost);
        ghost->relativePosition.x = clampToField(ghost->relativePosition.x);
        ghost->relativePosition.z = clampToField(ghost->relativePosition.z);
        ghost->nx = std::int16_t(nx);
        ghost->nz = std::int16_t(nz);
        ghost->applyParentTransform();
    }
    if (!t.ended(kButtonLeft))
        return;
    endDrag(s);
    putGhostDown(t);
}

void placeTool(ToolStep& t) {
    EditorState& s = t.state;
    if (s.dragState == kDragFirst) {
        fillDrag(t);
        return;
    }
    s.hovered = nullptr;
    placeGhostUnderMouse(t);
    if (!t.takePress(kButtonLeft))
        return;
    LevelElement* ghost = s.placingGhost.get();
    LevelElement* cursor = s.cursorBlock.get();
    // A ghost that never found the ground under the mouse stays where it is.
    if (!ghost || !cursor || s.lastGroundPoint.x == kNoGroundPoint)
        return;
    if (s.cursorIsSingleBrick && !cursor->isGroup()) {
        beginDrag(s, kDragFirst);
        cursor->position = ghost->position;
        cursor->storeRelativeTransform();
    } else {
        putGhostDown(t);
    }
    s.lastGroundPoint.x = kNoGroundPoint;
}

// Move (90).

void groundDrag(ToolStep& t) {
    EditorState& s = t.state;
    Vec3 p;
    if (!t.ground(p))
        return;
    LevelElement& e = *s.selected;
    const LevelElement& preview = *s.selectedPreview;
    e.storeRelativeTransform();
    e.relativePosition.x = preview.relativePosition.x + (p.x - s.dragStartGround.x);
    e.relativePosition.z = preview.relativePosition.z + (p.z - s.dragStartGround.z);
    snapToGrid(s, e);
    // With Shift the element keeps its height; otherwise it drops onto what lies below.
    e.relativePosition.y = t.shift() ? preview.relativePosition.y : kDropHeight;
    e.relativePosition.x = clampToField(e.relativePosition.x);
    e.relativePosition.z = clampToField(e.relativePosition.z);
    e.applyParentTransform();
    if (!t.shift()) {
        reinsertByHeight(t.level, e);
        restFrom(t.level, e);
    }
    updateBoundsOf(e);
    setHandleElement(&e);
}

void heightDrag(ToolStep& t) {
    EditorState& s = t.state;
    LevelElement& e = *s.selected;
    const LevelElement& preview = *s.selectedPreview;
    const float bottomBefore = e.position.y;
    e.storeRelativeTransform();
    e.relativePosition.y =
        preview.relativePosition.y + float(s.dragStartMouseY - t.mouseY()) * kHeightPerPixel;
    snapToGrid(s, e);
    e.applyParentTransform();
    reinsertByHeight(t.level, e);
    const float requested = e.position.y;
    std::vector<LevelElement*> leaves;
    collectLeaves(&e, leaves);
    const LevelElement* lowest = nullptr;
    for (const LevelElement* leaf : leaves)
        if (!lowest || leaf->position.y < lowest->position.y)
            lowest = leaf;
    const float resting = lowest ? settleElementsOnce(*lowest) : requested;
    if (resting != bottomBefore && resting != requested) {
        settleAround(t.level, e);
        reinsertByHeight(t.level, e);
    }
    updateBoundsOf(e);
    setHandleElement(&e);
}

// The end of a move: the element back in height order, the others settled around it after a
// ground drag, one commit when it moved.
void finishMove(ToolStep& t, bool settle) {
    EditorState& s = t.state;
    LevelElement& e = *s.selected;
    reinsertByHeight(t.level, e);
    if (settle)
        settleAround(t.level, e);
    updateBoundsOf(e);
    if (differs(e.position, s.selectedPreview->position))
        commitEdit(s);
    endElementDrag(t);
}

void moveTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverElement(t);
    switch (s.dragState) {
    case kDragIdle:
        if (hasSelection(s) && (t.pressed(kButtonLeft) || t.pressed(kButtonRight)) &&
            pickHeightHandle(*s.selected, t.ray) != kNoHandle) {
            Vec3 p;
            if (t.pressed(kButtonLeft) && t.ground(p)) {
                t.takePress(kButtonLeft);
                setHighlightedHandle(kHeightHandle);
                s.dragStartGround = p;
                beginDrag(s, kDragFirst);
                return;
            }
            if (t.takePress(kButtonRight)) {
                keepDragStartMouse(s, t.input);
                beginDrag(s, kDragSecond);
                return;
            }
        }
        selectWithMouse(s, t.input, projector(t));
        break;
    case kDragFirst:
        groundDrag(t);
        if (t.ended(kButtonLeft))
            finishMove(t, true);
        break;
    case kDragSecond:
        heightDrag(t);
        if (t.ended(kButtonRight))
            finishMove(t, false);
        break;
    default:
        selectWithMouse(s, t.input, projector(t));
        break;
    }
}

// Repeat (91) and stretch (92).

// A movement cut to whole steps of the given size.
float wholeSteps(float moved, float step) {
    return step > 0.0f ? std::trunc(moved / step) * step : moved;
}

void resizeDrag(ToolStep& t, bool stretch) {
    EditorState& s = t.state;
    const int h = s.grabbedHandle;
    LevelElement& e = *s.selected;
    const LevelElement& preview = *s.selectedPreview;
    // The middle handle follows the mouse up and down only, which needs no ground.
    Vec3 p;
    const bool onGround = t.ground(p);
    if (!onGround && h != 4)
        return;
    const Vec3 q = onGround ? toElementFrame(p, preview) : s.dragStartGround;
    float dx = q.x - s.dragStartGround.x;
    float dz = q.z - s.dragStartGround.z;
    float dy = verticalDrag(t.screen, s.dragStartMouseY, t.mouseY());
    const int column = h % 3;
    const int row = h / 3;
    if (stretch) {
        const float u = s.gridUnit;
        dx = wholeSteps(dx, float(preview.nx) * u);
        dz = wholeSteps(dz, float(preview.nz) * u);
        dy = wholeSteps(dy, float(preview.ny) * u);
    }
    Vec3 extent = preview.extent;
    if (column == 2)
        extent.x += dx;
    else if (column == 0)
        extent.x -= dx;
    if (row == 0)
        extent.z += dz;
    else if (row == 2)
        extent.z -= dz;
    if (h == 4)
        extent.y += dy;
    extent.x = std::min(extent.x, kMaxExtentXZ);
    extent.z = std::min(extent.z, kMaxExtentXZ);
    extent.y = std::min(extent.y, kMaxExtentY);

    float* const extents[3] = {&extent.x, &extent.y, &extent.z};
    const float before[3] = {preview.extent.x, preview.extent.y, preview.extent.z};
    std::int16_t counts[3] = {preview.nx, preview.ny, preview.nz};
    Vec3 brick = preview.brickSize;
    float* const bricks[3] = {&brick.x, &brick.y, &brick.z};
    for (int a = 0; a < 3; ++a) {
        float& ext = *extents[a];
        if (ext == before[a])
            continue;
        if (!stretch) {
            // Repeat: whole bricks of the brick size, at least one.
            const float size = *bricks[a];
            const float n = size > 0.0f ? std::trunc(ext / size + kCountSlack) : 1.0f;
            counts[a] = std::int16_t(std::clamp(n, 1.0f, 32767.0f));
            ext = float(counts[a]) * size;
        } else {
            // Stretch: the same bricks, each as large as the box now asks, never below 0.5.
            const float n = float(std::max<std::int16_t>(counts[a], 1));
            float size = ext / n;
            if (!(size >= kMinBrickSize)) {
                size = kMinBrickSize;
                ext = n * kMinBrickSize;
            }
            *bricks[a] = size;
        }
    }
    float rowBase = preview.rowBase;
    if (stretch && h == 4 && preview.extent.y > 0.0f)
        rowBase = brick.y / preview.extent.y * preview.rowBase;

    // The box grows towards the dragged side: the middle moves by half the change.
    const float sx = column == 2 ? 0.5f : column == 0 ? -0.5f : 0.0f;
    const float sz = row == 0 ? 0.5f : row == 2 ? -0.5f : 0.0f;
    const Vec3 moved = preview.localToWorld(sx * (extent.x - preview.extent.x),
                                            sz * (extent.z - preview.extent.z), preview.position.y);

    const long bricksBefore = e.brickCount();
    e.extent = extent;
    e.nx = counts[0];
    e.ny = counts[1];
    e.nz = counts[2];
    e.brickSize = brick;
    e.rowBase = rowBase;
    e.position.x = clampToField(moved.x);
    e.position.z = clampToField(moved.z);
    e.resize(0, preview, s.lowestBottom);
    if (!stretch)
        t.level.brickTotal += e.brickCount() - bricksBefore;
    setHandleElement(&e);
}

void finishResize(ToolStep& t, bool repeat) {
    EditorState& s = t.state;
    LevelElement& e = *s.selected;
    reinsertByHeight(t.level, e);
    settleAround(t.level, e);
    if (!repeat) {
        t.level.sortByHeight();
        settleAround(t.level, e);
        settleAround(t.level, e);
    }
    if (s.selectionGroup)
        s.selectionGroup->updateBounds();
    const bool changed = repeat ? differs(e.extent, s.selectedPreview->extent)
                                : brickSizesDiffer(e, *s.selectedPreview);
    if (changed)
        commitEdit(s);
    endElementDrag(t);
}

void resizeTool(ToolStep& t, bool stretch) {
    EditorState& s = t.state;
    hoverElement(t);
    switch (s.dragState) {
    case kDragIdle:
        // Repeating copies bricks, which a group does not have.
        if (hasSelection(s) && t.pressed(kButtonLeft) && (stretch || !s.selected->isGroup())) {
            const std::uint32_t h = pickResizeHandle(*s.selected, t.ray);
            Vec3 p;
            if (h != kNoHandle && t.ground(p)) {
                t.takePress(kButtonLeft);
                s.grabbedHandle = int(h);
                setHighlightedHandle(int(h));
                s.lowestBottom = lowestLeafBottom(*s.selectedPreview, kLowestBottomStart);
                s.dragStartGround = toElementFrame(p, *s.selectedPreview);
                keepDragStartMouse(s, t.input);
                beginDrag(s, kDragFirst);
                return;
            }
        }
        selectWithMouse(s, t.input, projector(t));
        break;
    case kDragFirst:
        resizeDrag(t, stretch);
        if (t.ended(kButtonLeft))
            finishResize(t, !stretch);
        break;
    default:
        selectWithMouse(s, t.input, projector(t));
        break;
    }
}

// Rotate (93).

void rotateTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverElement(t);
    switch (s.dragState) {
    case kDragIdle:
        if (hasSelection(s) && t.pressed(kButtonLeft) &&
            pickRotateHandle(*s.selected, t.ray) != kNoHandle) {
            t.takePress(kButtonLeft);
            setHighlightedHandle(kRotateHandle);
            keepDragStartMouse(s, t.input);
            beginDrag(s, kDragFirst);
            return;
        }
        selectWithMouse(s, t.input, projector(t));
        break;
    case kDragFirst: {
        LevelElement& e = *s.selected;
        const LevelElement& preview = *s.selectedPreview;
        // Every whole 8 pixels to the right turn it one step further.
        const int turns = (s.dragStartMouseX - t.mouseX()) / kPixelsPerTurn;
        const float heading = preview.relativeHeading - float(turns) * kTurnStep;
        e.storeRelativeTransform();
        if (heading != e.relativeHeading) {
            e.relativeHeading = heading;
            e.applyParentTransform();
            if (!e.isGroup())
                e.position.y = preview.position.y;
            setHandleElement(&e);
        }
        if (t.ended(kButtonLeft)) {
            reinsertByHeight(t.level, e);
            settleAround(t.level, e);
            updateBoundsOf(e);
            if (headingsDiffer(e, preview))
                commitEdit(s);
            endElementDrag(t);
        }
        break;
    }
    default:
        selectWithMouse(s, t.input, projector(t));
        break;
    }
}

// Height (94).

// The leaves on the lowest row (bottom within 0.01 of lowest) grow by delta from below: their
// row base rises (never below 0) and their bricks and box grow with it. Every other leaf moves up
// by delta, never below where it was.
void resizeHeightDeep(LevelElement& item, const LevelElement& copy, float delta, float lowest) {
    std::vector<LevelElement*> a;
    std::vector<const LevelElement*> b;
    collectTree(&item, a);
    collectTree(&copy, b);
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        LevelElement& e = *a[k];
        const LevelElement& c = *b[k];
        if (e.isGroup())
            continue;
        if (std::fabs(c.position.y - lowest) <= kSameBottom) {
            e.rowBase = std::max(0.0f, c.rowBase + delta);
            e.brickSize.y = c.brickSize.y - c.rowBase + e.rowBase;
            e.extent.y = e.brickSize.y - c.brickSize.y + c.extent.y;
        } else {
            e.position.y = std::max(c.position.y, c.position.y + delta);
        }
    }
    updateBoundsOf(item);
}

void heightTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverElement(t);
    switch (s.dragState) {
    case kDragIdle:
        if (hasSelection(s) && t.pressed(kButtonLeft) &&
            pickHeightHandle(*s.selected, t.ray) != kNoHandle) {
            t.takePress(kButtonLeft);
            s.lowestBottom = lowestLeafBottom(*s.selected, kLowestRowStart);
            keepDragStartMouse(s, t.input);
            beginDrag(s, kDragFirst);
            return;
        }
        selectWithMouse(s, t.input, projector(t));
        break;
    case kDragFirst: {
        LevelElement& e = *s.selected;
        const LevelElement& preview = *s.selectedPreview;
        const float step = float(preview.ny) * s.gridUnit;
        const float v = verticalDrag(t.screen, s.dragStartMouseY, t.mouseY());
        const float delta = step > 0.0f ? step * std::trunc(v / step) : 0.0f;
        resizeHeightDeep(e, preview, delta, s.lowestBottom);
        setHandleElement(&e);
        if (t.ended(kButtonLeft))
            finishResize(t, false);
        break;
    }
    default:
        selectWithMouse(s, t.input, projector(t));
        break;
    }
}

// Link (95).

void linkTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverElement(t);
    if (t.takePress(kButtonLeft)) {
        selectElement(s, s.hovered, false, false);
        return;
    }
    if (!s.selected || !t.takePress(kButtonRight))
        return;
    LevelElement& e = *s.selected;
    if (const LevelElement* target = s.hovered) {
        if (target->id != e.id && target->id != e.link) {
            e.link = target->id;
            commitEdit(s);
        }
    } else if (e.link != 0) {
        e.link = 0;
        commitEdit(s);
    }
}

} // namespace

void placeGhostUnderMouse(ToolStep& t) {
    EditorState& s = t.state;
    LevelElement* ghost = s.placingGhost.get();
    const LevelElement* cursor = s.cursorBlock.get();
    Vec3 p;
    if (!ghost || !cursor || !t.ground(p) || !differs(p, s.lastGroundPoint) ||
        s.dragState != kDragIdle)
        return;
    s.lastGroundPoint = p;
    copyOffsets(*ghost, *cursor);
    ghost->relativePosition.x = clampToField(p.x + cursor->relativePosition.x);
    ghost->relativePosition.z = clampToField(p.z + cursor->relativePosition.z);
    ghost->relativePosition.y = kDropHeight;
    snapToGrid(s, *ghost);
    ghost->applyParentTransform();
    // The ghost shows where it would come to rest: it goes into the level for as long as that
    // takes, and out again.
    std::unique_ptr<LevelElement> owned = std::move(s.placingGhost);
    t.level.insertByHeight(std::move(owned), false);
    restFrom(t.level, *ghost);
    s.placingGhost = t.level.removeElement(ghost, false);
    updateBoundsOf(*ghost);
}

void runBlockTool(ToolStep& t) {
    switch (t.state.tool) {
    case kToolPlace:
        placeTool(t);
        break;
    case kToolMove:
        moveTool(t);
        break;
    case kToolRepeat:
        resizeTool(t, false);
        break;
    case kToolStretch:
        resizeTool(t, true);
        break;
    case kToolRotate:
        rotateTool(t);
        break;
    case kToolHeight:
        heightTool(t);
        break;
    case kToolLink:
        linkTool(t);
        break;
    default:
        break;
    }
}
