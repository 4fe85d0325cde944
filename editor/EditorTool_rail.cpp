// The rail tools: new and place, move (and speed), move point (and tangent, heading), add car,
// move car and carry, and the rail commands (points inserted and deleted, the rail or a car
// deleted, loop and turning switched).

#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "editor/EditorTools_local.h"
#include "level/Level.h"
#include "platform/InputState.h"

#include <algorithm>
#include <cmath>

namespace {

// A new rail runs 8 units along x through its position.
constexpr Vec3 kNewRailPath[] = {{-4.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}};
// Path units a car moves per pixel of the mouse.
constexpr float kCarPerPixel = 0.01f;
// A speed drag: speeds 0 to 15 over 100 pixels to the right.
constexpr float kSpeedPerPixel = 0.01f * -14.999999f;
constexpr float kMaxSpeed = 15.0f;
constexpr int kTangentPerPixel = 2;
constexpr int kMinTangent = 1;
constexpr int kMaxTangent = 255;

bool differs(const PathPoint& a, const PathPoint& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z || a.heading != b.heading ||
           a.tangent != b.tangent;
}

// A coordinate on the grid of the editor's unit (toward zero).
float onGrid(float v, float unit) {
    return unit > 0.0f ? unit * std::trunc(v / unit) : v;
}

// The rail under the mouse, and its point nearest the mouse ray or else its car.
void hoverRail(ToolStep& t) {
    EditorState& s = t.state;
    Rail* rail = t.level.pickRail(t.ray);
    s.hoveredRail = rail;
    s.hoveredRailPoint = rail ? rail->path.pick(rail->position, t.ray, nullptr) : -1;
    s.hoveredCar = rail && s.hoveredRailPoint < 0 ? rail->pickCar(t.ray, nullptr) : -1;
}

// The car being placed leaves the selected rail; the selected car keeps its index.
void dropPlacingCar(EditorState& s) {
    if (s.placingCar >= 0 && s.selectedRail && s.selectedRail->removeCar(s.placingCar)) {
        if (s.selectedCar == s.placingCar)
            s.selectedCar = -1;
        else if (s.selectedCar > s.placingCar)
            --s.selectedCar;
    }
    s.placingCar = -1;
}

// The one way the rail selection changes: elements are deselected (for no rail, the point and
// car indexes cleared instead), the old copy and any rail being placed deleted, and the new rail
// kept with a copy that drags measure from.
void selectRail(EditorState& s, Rail* rail) {
    if (rail != s.selectedRail)
        dropPlacingCar(s);
    if (rail) {
        deselectElements(s);
    } else {
        s.selectedRailPoint = -1;
        s.selectedCar = -1;
    }
    s.railCopy.reset();
    s.placingRail.reset();
    s.selectedRail = rail;
    if (rail)
        s.railCopy = rail->clone(*s.editedLevel, *s.editedLevel);
}

// The car being placed, if any, goes; car index becomes the selected car.
void selectRailItem(EditorState& s, int index) {
    dropPlacingCar(s);
    s.selectedCar = index;
}

// The selected point of the selected rail and of its copy, or false.
bool selectedPoint(EditorState& s, PathPoint*& point, const PathPoint*& copy) {
    Rail* rail = s.selectedRail;
    const int i = s.selectedRailPoint;
    if (!rail || !s.railCopy || i < 0 || i >= rail->path.count || i >= s.railCopy->path.count)
        return false;
    point = &rail->path.points[i];
    copy = &s.railCopy->path.points[i];
    return true;
}

// The copy of car i of the selected rail (the copy holds the cars in reverse order), or null.
const RailCar* copiedCar(const EditorState& s, int i) {
    const Rail* rail = s.selectedRail;
    const Rail* copy = s.railCopy.get();
    if (!rail || !copy || copy->carCount != rail->carCount)
        return nullptr;
    return copy->carAt(copy->carCount - 1 - i);
}

// The rail being placed follows the ground under the mouse on the grid.
void followGround(ToolStep& t) {
    EditorState& s = t.state;
    Vec3 p;
    if (s.placingRail && t.ground(p))
        s.placingRail->moveTo({onGrid(p.x, s.gridUnit), 0.0f, onGrid(p.z, s.gridUnit)});
}

void placeRailTool(ToolStep& t) {
    EditorState& s = t.state;
    followGround(t);
    if (!s.placingRail || !t.takePress(kButtonLeft))
        return;
    t.level.addRail(std::move(s.placingRail));
    startRail(t.screen);
    commitEdit(s);
}

// A new car in the middle of the selected rail follows the mouse along it.
void startCar(EditorState& s, const InputState* input) {
    Rail* rail = s.selectedRail;
    if (!rail)
        return;
    s.selectedRailPoint = -1;
    rail->addCar();
    // New cars go to the front of the list.
    if (s.selectedCar >= 0)
        ++s.selectedCar;
    s.placingCar = 0;
    if (input)
        keepDragStartMouse(s, *input);
}

void placeCarTool(ToolStep& t) {
    EditorState& s = t.state;
    Rail* rail = s.selectedRail;
    if (!rail || s.placingCar < 0)
        return;
    rail->moveCar(s.placingCar, float(s.dragStartMouseX - t.mouseX()) * kCarPerPixel);
    keepDragStartMouse(s, t.input);
    if (!t.takePress(kButtonLeft))
        return;
    s.placingCar = -1;
    commitEdit(s);
    startCar(s, &t.input);
}

void moveRailTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverRail(t);
    if (s.dragState == kDragIdle) {
        if (!t.takePress(kButtonLeft))
            return;
        selectRail(s, s.hoveredRail);
        if (!s.selectedRail || s.hoveredRailPoint < 0)
            return;
        s.selectedRailPoint = s.hoveredRailPoint;
        Vec3 p;
        if (t.shift()) {
            keepDragStartMouse(s, t.input);
            beginDrag(s, kDragSecond);
        } else if (t.ground(p)) {
            s.dragStartGround = p;
            beginDrag(s, kDragFirst);
        }
        return;
    }
    Rail* rail = s.selectedRail;
    const Rail* copy = s.railCopy.get();
    if (!rail || !copy) {
        endDrag(s);
        return;
    }
    Vec3 p;
    if (s.dragState == kDragFirst) {
        if (t.ground(p))
            rail->moveTo({onGrid(copy->position.x + (p.x - s.dragStartGround.x), s.gridUnit),
                          copy->position.y,
                          onGrid(copy->position.z + (p.z - s.dragStartGround.z), s.gridUnit)});
    } else {
        const float change = std::trunc(float(t.mouseX() - s.dragStartMouseX) * kSpeedPerPixel);
        const float speed = std::clamp(float(copy->speed) - change, 0.0f, kMaxSpeed);
        rail->speed = std::uint32_t(speed);
    }
    if (t.ended(kButtonLeft)) {
        if (differs(rail->position, copy->position) || rail->speed != copy->speed)
            commitEdit(s);
        endDrag(s);
    }
}

void moveRailPointTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverRail(t);
    if (s.dragState == kDragIdle) {
        if (!t.pressed(kButtonLeft) || !s.hoveredRail || s.hoveredRailPoint < 0)
            return;
        t.takePress(kButtonLeft);
        selectRail(s, s.hoveredRail);
        s.selectedRailPoint = s.hoveredRailPoint;
        Vec3 p;
        if (t.ctrl()) {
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
    Rail& rail = *s.selectedRail;
    const int dx = s.dragStartMouseX - t.mouseX();
    Vec3 p;
    switch (s.dragState) {
    case kDragFirst:
        if (t.ground(p))
            rail.path.movePoint(rail.position, s.selectedRailPoint,
                                {onGrid(copy->x + (p.x - s.dragStartGround.x), s.gridUnit), copy->y,
                                 onGrid(copy->z + (p.z - s.dragStartGround.z), s.gridUnit)});
        break;
    case kDragSecond:
        point->tangent = std::uint8_t(
            std::clamp(dx * kTangentPerPixel + int(copy->tangent), kMinTangent, kMaxTangent));
        break;
    case kDragThird:
        point->heading = std::int16_t(wrapHeading(copy->heading + dx));
        break;
    default:
        return;
    }
    if (t.ended(kButtonLeft)) {
        if (differs(*point, *copy))
            commitEdit(s);
        endDrag(s);
    }
}

// A press on a car selects its rail and it; one on no car deselects the rail.
bool selectHoveredCar(EditorState& s) {
    if (!s.hoveredRail || s.hoveredCar < 0) {
        selectRail(s, nullptr);
        return false;
    }
    const int car = s.hoveredCar;
    selectRail(s, s.hoveredRail);
    selectRailItem(s, car);
    s.selectedRailPoint = -1;
    return true;
}

void moveCarTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverRail(t);
    if (s.dragState == kDragIdle) {
        if (!t.takePress(kButtonLeft) || !selectHoveredCar(s))
            return;
        if (t.shift()) {
            // The car's way round is no edit to undo, but the level has changed: leaving the
            // editor asks before it drops the level, and the way round is saved.
            if (RailCar* car = s.selectedRail->carAt(s.selectedCar)) {
                car->direction ^= 1u;
                t.level.setModified(true, false);
            }
            return;
        }
        keepDragStartMouse(s, t.input);
        beginDrag(s, kDragFirst);
        return;
    }
    Rail* rail = s.selectedRail;
    const RailCar* car = rail ? rail->carAt(s.selectedCar) : nullptr;
    if (!car) {
        endDrag(s);
        return;
    }
    // The further the mouse lies from where the drag began, the faster the car runs.
    rail->moveCar(s.selectedCar, float(s.dragStartMouseX - t.mouseX()) * kCarPerPixel);
    if (t.ended(kButtonLeft)) {
        const RailCar* copy = copiedCar(s, s.selectedCar);
        if (!copy || copy->position != car->position)
            commitEdit(s);
        endDrag(s);
    }
}

void carryTool(ToolStep& t) {
    EditorState& s = t.state;
    hoverRail(t);
    if (t.takePress(kButtonLeft))
        selectHoveredCar(s);
    LevelElement* hovered = t.level.pickElementOnRay(t.ray.point, t.ray.direction);
    while (hovered && hovered->parent)
        hovered = hovered->parent;
    s.hovered = hovered;
    Rail* rail = s.selectedRail;
    if (!rail || !rail->carAt(s.selectedCar) || !hovered || !t.takePress(kButtonRight))
        return;
    if (rail->carIndexOf(hovered) != 0)
        rail->detachElement(hovered);
    else
        rail->attachToCar(s.selectedCar, hovered);
    commitEdit(s);
}

void insertRailPoint(EditorState& s, bool after) {
    Rail* rail = s.selectedRail;
    const int i = s.selectedRailPoint;
    if (!rail || i < 0 || i >= rail->path.count)
        return;
    const int added = after ? rail->path.insertAfter(i) : rail->path.insertBefore(i);
    if (added < 0)
        return; // a full path takes no more points
    s.selectedRailPoint = added;
    commitEdit(s);
}

void deleteRail(EditorState& s) {
    Rail* rail = s.selectedRail;
    if (!rail)
        return;
    if (s.dragState != kDragIdle)
        endDrag(s);
    if (s.hoveredRail == rail) {
        s.hoveredRail = nullptr;
        s.hoveredRailPoint = -1;
        s.hoveredCar = -1;
    }
    s.placingCar = -1;
    s.selectedRail = nullptr;
    s.railCopy.reset();
    s.selectedRailPoint = -1;
    s.selectedCar = -1;
    s.editedLevel->removeRail(rail, true);
    commitEdit(s);
}

// The selected point, or with none the selected car.
void deleteRailItem(EditorState& s) {
    Rail* rail = s.selectedRail;
    if (!rail)
        return;
    const int i = s.selectedRailPoint;
    if (i >= 0 && i < rail->path.count) {
        const int before = rail->path.count;
        const int next = rail->deletePoint(i);
        if (rail->path.count == before)
            return; // two points always stay
        s.selectedRailPoint = next;
        commitEdit(s);
        return;
    }
    const int car = s.selectedCar;
    if (!rail->removeCar(car))
        return;
    if (s.placingCar == car)
        s.placingCar = -1;
    else if (s.placingCar > car)
        --s.placingCar;
    s.selectedCar = -1;
    commitEdit(s);
}

// Choosing a tool: leaving the new rail drops the rail being placed and the rail selection, and
// the car being placed goes whichever tool it was.
void chooseRailTool(EditorState& s, int tool) {
    dropPlacingCar(s);
    if (s.tool == kToolNewRail && tool != kToolNewRail)
        clearRailSelection(s);
    s.tool = tool;
}

} // namespace

void startRail(EditorScreen& screen) {
    EditorState& s = gEditor;
    std::unique_ptr<Rail> rail(new Rail());
    for (const Vec3& p : kNewRailPath)
        rail->path.insert(rail->path.count, p);
    s.placingRail = std::move(rail);
    // It shows under the mouse at once; the press that chose the tool places nothing.
    if (gInput)
        if (std::optional<ToolStep> step = toolStep(screen, *gInput))
            followGround(*step);
}

void runRailTool(ToolStep& t) {
    switch (t.state.tool) {
    case kToolNewRail:
        placeRailTool(t);
        break;
    case kToolMoveRail:
        moveRailTool(t);
        break;
    case kToolMoveRailPoint:
        moveRailPointTool(t);
        break;
    case kToolAddCar:
        placeCarTool(t);
        break;
    case kToolMoveCar:
        moveCarTool(t);
        break;
    case kToolCarry:
        carryTool(t);
        break;
    default:
        break;
    }
}

void railCommand(EditorScreen& screen, int id) {
    EditorState& s = gEditor;
    switch (id) {
    case kToolNewRail:
        dropPlacingCar(s);
        s.tool = kToolNewRail;
        clearRailSelection(s);
        startRail(screen);
        break;
    case kToolMoveRail:
    case kToolMoveRailPoint:
    case kToolMoveCar:
    case kToolCarry:
        chooseRailTool(s, id);
        break;
    case kToolAddCar:
        chooseRailTool(s, id);
        startCar(s, gInput.get());
        break;
    case uiid::command::kRailPointAfter:
        insertRailPoint(s, true);
        break;
    case uiid::command::kRailPointBefore:
        insertRailPoint(s, false);
        break;
    case uiid::command::kDeleteRail:
        deleteRail(s);
        break;
    case uiid::command::kDeleteRailItem:
        deleteRailItem(s);
        break;
    case uiid::command::kLoopRail:
        if (Rail* rail = s.selectedRail) {
            if (gInput && (gInput->heldKeys & kHeldShift))
                rail->toggleRotate();
            else
                rail->toggleLoop();
            commitEdit(s);
        }
        break;
    default:
        break;
    }
}
