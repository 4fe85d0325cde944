// The hut tools: new and place, move, edit point, settings and link targets, and the hut
// commands (points inserted and deleted, the hut deleted).

#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/EditorTools_local.h"
#include "level/BlockIds.h"
#include "level/Level.h"
#include "platform/InputState.h"
#include "ui/UiWidgets.h"

#include <cstdint>

namespace {

// World units per pixel of a height drag.
constexpr float kHeightPerPixel = 0.025f;
// The ball track of a new hut: from the door it winds up twice round a 2 x 2 square.
constexpr Vec3 kNewHutPath[] = {
    {0.0f, 0.0f, 0.0f}, {2.0f, 0.25f, 0.0f}, {2.0f, 0.5f, 2.0f}, {0.0f, 0.75f, 2.0f},
    {0.0f, 1.0f, 0.0f}, {2.0f, 1.25f, 0.0f}, {2.0f, 1.5f, 2.0f}, {0.0f, 1.75f, 2.0f},
};
// Rail Targets name their hut by its 1-based place in one byte.
constexpr int kMaxHutLink = 255;

bool differs(const PathPoint& a, const PathPoint& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z || a.heading != b.heading;
}

// The hut under the mouse and its point nearest the mouse ray.
void hoverHut(ToolStep& t) {
    EditorState& s = t.state;
    s.hoveredHut = t.level.pickHut(t.ray);
    s.hoveredHutPoint =
        s.hoveredHut ? s.hoveredHut->path.pick(s.hoveredHut->position, t.ray, nullptr) : -1;
}

// The one way the hut selection changes: the elements are deselected, the old copy and any hut
// being placed deleted, and the new hut (null for none) kept with a copy that drags measure from.
void selectHut(EditorState& s, Hut* hut) {
    deselectElements(s);
    s.hutCopy.reset();
    s.placingHut.reset();
    s.selectedHut = hut;
    if (hut)
        s.hutCopy = hut->clone();
}

// Selects the hut and the point under the mouse (none when there is none).
void selectHoveredHut(EditorState& s) {
    selectHut(s, s.hoveredHut);
    s.selectedHutPoint = s.hoveredHut ? s.hoveredHutPoint : -1;
}

// The selected point of the selected hut and of its copy, or false.
bool selectedPoint(EditorState& s, PathPoint*& point, const PathPoint*& copy) {
    Hut* hut = s.selectedHut;
    const int i = s.selectedHutPoint;
    if (!hut || !s.hutCopy || i < 0 || i >= hut->path.count || i >= s.hutCopy->path.count)
        return false;
    point = &hut->path.points[i];
    copy = &s.hutCopy->path.points[i];
    return true;
}

// The hut being placed follows the ground under the mouse.
void followGround(ToolStep& t) {
    Vec3 p;
    if (t.state.placingHut && t.ground(p))
        t.state.placingHut->moveTo({p.x, 0.0f, p.z});
}

void placeHutTool(ToolStep& t) {
    EditorState& s = t.state;
    followGround(t);
    if (!s.placingHut || !t.takePress(kButtonLeft))
        return;
    t.level.addHut(std::move(s.placingHut));
    startHut(t.screen);
    commitEdit(s);
}

void moveHutTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverHut(t);
    switch (s.dragState) {
    case kDragIdle: {
        const bool left = t.pressed(kButtonLeft);
        if (!left && !t.pressed(kButtonRight))
            return;
        t.takePress(left ? kButtonLeft : kButtonRight);
        selectHoveredHut(s);
        // A press on no point only selects the hut it hit, or deselects.
        if (!s.selectedHut || s.selectedHutPoint < 0)
            return;
        Vec3 p;
        if (!left) {
            keepDragStartMouse(s, t.input);
            beginDrag(s, kDragSecond);
        } else if (t.ground(p)) {
            s.dragStartGround = p;
            beginDrag(s, kDragFirst);
        }
        return;
    }
    case kDragFirst:
    case kDragSecond: {
        Hut* hut = s.selectedHut;
        const Hut* copy = s.hutCopy.get();
        if (!hut || !copy) {
            endDrag(s);
            return;
        }
        const bool onGround = s.dragState == kDragFirst;
        Vec3 p;
        if (!onGround) {
            const float y =
                copy->position.y + float(s.dragStartMouseY - t.mouseY()) * kHeightPerPixel;
            hut->moveTo({copy->position.x, y, copy->position.z});
        } else if (t.ground(p)) {
            hut->moveTo({copy->position.x + (p.x - s.dragStartGround.x), copy->position.y,
                         copy->position.z + (p.z - s.dragStartGround.z)});
        }
        if (t.ended(onGround ? kButtonLeft : kButtonRight)) {
            if (differs(hut->position, copy->position))
                commitEdit(s);
            endDrag(s);
        }
        return;
    }
    default:
        return;
    }
}

void editHutPointTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverHut(t);
    if (s.dragState == kDragIdle) {
        const bool left = t.pressed(kButtonLeft);
        if ((!left && !t.pressed(kButtonRight)) || !s.hoveredHut || s.hoveredHutPoint < 0)
            return;
        t.takePress(left ? kButtonLeft : kButtonRight);
        selectHoveredHut(s);
        Vec3 p;
        if (!left) {
            keepDragStartMouse(s, t.input);
            beginDrag(s, kDragSecond);
        } else if (t.shift()) {
            keepDragStartMouse(s, t.input);
            beginDrag(s, kDragThird);
        } else if (t.ground(p)) {
            s.dragStartGround = p;
            beginDrag(s, kDragFirst);
        }
        return;
    }
    PathPoint* point = nullptr;
    const PathPoint* copy = nullptr;
    if (!selectedPoint(s, point, copy)) {
        endDrag(s);
        return;
    }
    Hut& hut = *s.selectedHut;
    const int i = s.selectedHutPoint;
    Vec3 p;
    switch (s.dragState) {
    case kDragFirst:
        if (t.ground(p))
            hut.path.movePoint(hut.position, i,
                               {copy->x + (p.x - s.dragStartGround.x), copy->y,
                                copy->z + (p.z - s.dragStartGround.z)});
        break;
    case kDragSecond:
        hut.path.movePoint(
            hut.position, i,
            {copy->x, copy->y + float(s.dragStartMouseY - t.mouseY()) * kHeightPerPixel, copy->z});
        break;
    case kDragThird:
        point->heading =
            std::int16_t(wrapHeading(copy->heading + (s.dragStartMouseX - t.mouseX())));
        break;
    default:
        return;
    }
    if (t.ended(s.dragState == kDragSecond ? kButtonRight : kButtonLeft)) {
        if (differs(*point, *copy))
            commitEdit(s);
        endDrag(s);
    }
}

void hutSettingsTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverHut(t);
    if (!t.takePress(kButtonLeft))
        return;
    selectHoveredHut(s);
    if (!s.selectedHut || s.selectedHutPoint < 0)
        return;
    if (UiOptionGroup* ending = t.screen.ui().hutEndGroup)
        ending->selectIndex(s.selectedHut->endKind);
    t.screen.openDialog(EditorDialog::HutSettings);
}

void linkTargetTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverHut(t);
    if (t.takePress(kButtonLeft))
        selectHoveredHut(s);
    if (!s.selectedHut) {
        s.hovered = nullptr;
        return;
    }
    s.hovered = t.level.pickElementOnRay(t.ray.point, t.ray.direction);
    LevelElement* target = s.hovered;
    if (!target || target->type != kRailTargetType || !t.takePress(kButtonRight))
        return;
    // The link lives in the target and is no undo step: no commit, no snapshot. The level is
    // changed all the same, so leaving the editor asks before it drops the level, and the link
    // is saved.
    const int n = t.level.hutIndex(s.selectedHut);
    if (n < 1 || n > kMaxHutLink)
        return;
    target->hutLink = target->hutLink == n ? 0 : std::uint8_t(n);
    t.level.setModified(true, false);
}

// The points of the selected hut's path: a new one after or before the selected point, which it
// then is; a full path takes none.
void insertHutPoint(EditorState& s, bool after) {
    Hut* hut = s.selectedHut;
    const int i = s.selectedHutPoint;
    if (!hut || i < 0 || i >= hut->path.count)
        return;
    const int added = after ? hut->path.insertAfter(i) : hut->path.insertBefore(i);
    if (added < 0)
        return;
    s.selectedHutPoint = added;
    commitEdit(s);
}

void deleteHut(EditorState& s) {
    Hut* hut = s.selectedHut;
    if (!hut)
        return;
    if (s.dragState != kDragIdle)
        endDrag(s);
    if (s.hoveredHut == hut) {
        s.hoveredHut = nullptr;
        s.hoveredHutPoint = -1;
    }
    s.selectedHut = nullptr;
    s.hutCopy.reset();
    s.selectedHutPoint = -1;
    s.editedLevel->removeHut(hut, true);
    commitEdit(s);
}

void deleteHutPoint(EditorState& s) {
    Hut* hut = s.selectedHut;
    const int i = s.selectedHutPoint;
    if (!hut || i < 0 || i >= hut->path.count)
        return;
    const int before = hut->path.count;
    const int next = hut->path.deletePoint(i);
    if (hut->path.count == before)
        return; // two points always stay
    s.selectedHutPoint = next;
    commitEdit(s);
}

// Choosing another tool than the new hut drops the hut being placed.
void chooseHutTool(EditorState& s, int tool) {
    if (s.tool == kToolNewHut && tool != kToolNewHut)
        clearHutSelection(s);
    s.tool = tool;
}

} // namespace

void startHut(EditorScreen& screen) {
    EditorState& s = gEditor;
    std::unique_ptr<Hut> hut(new Hut());
    for (const Vec3& p : kNewHutPath)
        hut->path.insert(hut->path.count, p);
    s.placingHut = std::move(hut);
    // It shows under the mouse at once; the press that chose the tool places nothing.
    if (gInput)
        if (std::optional<ToolStep> step = toolStep(screen, *gInput))
            followGround(*step);
}

void runHutTool(ToolStep& t) {
    switch (t.state.tool) {
    case kToolNewHut:
        placeHutTool(t);
        break;
    case kToolMoveHut:
        moveHutTool(t);
        break;
    case kToolEditHutPoint:
        editHutPointTool(t);
        break;
    case kToolHutSettings:
        hutSettingsTool(t);
        break;
    case kToolLinkTargets:
        linkTargetTool(t);
        break;
    default:
        break;
    }
}

void hutCommand(EditorScreen& screen, int id) {
    EditorState& s = gEditor;
    switch (id) {
    case kToolNewHut:
        s.tool = kToolNewHut;
        clearHutSelection(s);
        startHut(screen);
        break;
    case kToolMoveHut:
    case kToolEditHutPoint:
    case kToolHutSettings:
    case kToolLinkTargets:
        chooseHutTool(s, id);
        break;
    case uiid::command::kHutPointAfter:
        insertHutPoint(s, true);
        break;
    case uiid::command::kHutPointBefore:
        insertHutPoint(s, false);
        break;
    case uiid::command::kDeleteHut:
        deleteHut(s);
        break;
    case uiid::command::kDeleteHutPoint:
        deleteHutPoint(s);
        break;
    default:
        break;
    }
}
