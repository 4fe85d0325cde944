// The selection model: the selection state machine of clicks, the mouse and its rubber band,
// and the commit that records an edit without the temporary selection group.
#include "editor/EditorSelection.h"

#include "editor/EditorState.h"
#include "editor/UndoHistory.h"
#include "level/LevelEditing.h"
#include "platform/AppMain.h"
#include "platform/InputState.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace {

// A level of three free cubes A, B, C in a row along x, and a group G of two cubes D, E.
class SelectionTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        items["A"] = addElement(-6.0f, 0.0f);
        items["B"] = addElement(-3.0f, 0.0f);
        items["C"] = addElement(0.0f, 0.0f);
        items["D"] = addElement(3.0f, 0.0f);
        items["E"] = addElement(6.0f, 0.0f);
        items["G"] = addGroup({items["D"], items["E"]});
    }

    std::string label(const LevelElement* e) const {
        if (!e)
            return "-";
        if (e == state.selectionGroup)
            return "sel";
        for (const auto& [name, item] : items)
            if (item == e)
                return name;
        return "?";
    }

    std::string members() const {
        std::string out;
        if (state.selectionGroup)
            for (const LevelElement* m : state.selectionGroup->children)
                out += label(m);
        return out;
    }

    // Runs "click X", "add X", "toggle X" (the left click, right click and Shift right click of
    // an item), "clear", and "link" (choose the link tool), separated by commas.
    void run(const std::string& script) {
        std::stringstream steps(script);
        std::string step;
        while (std::getline(steps, step, ',')) {
            std::stringstream words(step);
            std::string verb;
            std::string name;
            words >> verb >> name;
            LevelElement* const item = name.empty() ? nullptr : items.at(name);
            if (verb == "click")
                selectElement(state, item, false, false);
            else if (verb == "add")
                selectElement(state, item, true, true);
            else if (verb == "toggle")
                selectElement(state, item, true, false);
            else if (verb == "clear")
                deselectElements(state);
            else if (verb == "link")
                state.tool = kToolLink;
            else
                FAIL() << "unknown step " << step;
        }
    }

    std::map<std::string, LevelElement*> items;
};

// Screen positions for the rubber band: the level seen from straight above, 20 pixels a unit,
// x to the right and z up the screen.
Vec3 topDown(const Vec3& p) { return {400.0f + 20.0f * p.x, 300.0f - 20.0f * p.z, 1.0f}; }

} // namespace

TEST_F(SelectionTest, SelectionStateMachine) {
    struct Case {
        const char* script;
        const char* selected;
        const char* members; // of the selection group, empty when there is none
    };
    const Case cases[] = {
        {"click A", "A", ""},
        {"click A, add B", "sel", "AB"},
        {"click A, add B, add C", "sel", "ABC"},
        {"click A, add B, add B", "sel", "AB"},
        // Toggling one of two out dissolves the group; the other is selected.
        {"click A, add B, toggle B", "A", ""},
        {"click A, add B, toggle A", "B", ""},
        {"click A, add B, add C, toggle B", "sel", "AC"},
        // A member of a group selects its top-most container, except with the link tool.
        {"click D", "G", ""},
        {"add E", "G", ""},
        {"link, click D", "D", ""},
        {"click A, add D", "sel", "AG"},
        // A plain click ends a multiple selection, on a member too.
        {"click A, add B, click C", "C", ""},
        {"click A, add B, click A", "A", ""},
        {"click A, add B, clear", "-", ""},
        // Adding to nothing selects; adding nothing changes nothing.
        {"add A", "A", ""},
        {"click A, add", "A", ""},
        {"click A, toggle A", "A", ""},
        {"click A, add A", "A", ""},
        {"click A, add B, add C, toggle A, toggle B", "C", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        deselectElements(state);
        state.tool = kToolNone;
        run(c.script);
        EXPECT_EQ(label(state.selected), c.selected);
        EXPECT_EQ(members(), c.members);
        // The selection group lives in the level exactly while it exists, and nothing else
        // joins or leaves the level's groups.
        EXPECT_EQ(state.editedLevel->groupCount, state.selectionGroup ? 2 : 1);
        if (state.selectionGroup) {
            EXPECT_EQ(state.editedLevel->groupIndex(state.selectionGroup), 1);
            EXPECT_EQ(state.selectionGroup->heading, 0.0f);
            for (const LevelElement* m : state.selectionGroup->children)
                EXPECT_EQ(m->parent, state.selectionGroup);
        }
        EXPECT_EQ(items["D"]->parent, items["G"]);
        // The preview is a copy of the selection, and the handles sit on the selection.
        EXPECT_EQ(gHandleElement, state.selected);
        if (state.selected) {
            ASSERT_NE(state.selectedPreview, nullptr);
            EXPECT_NE(state.selectedPreview.get(), state.selected);
            EXPECT_EQ(state.selectedPreview->position.x, state.selected->position.x);
            EXPECT_EQ(state.selectedPreview->isGroup(), state.selected->isGroup());
        } else {
            EXPECT_EQ(state.selectedPreview, nullptr);
        }
    }
    for (const char* free : {"A", "B", "C"})
        EXPECT_EQ(items[free]->parent, nullptr) << free << " is free again";
}

TEST_F(SelectionTest, SelectingDropsTheGhostTheHutAndTheRail) {
    state.placingGhost.reset(new LevelElement());
    state.hutCopy.reset(new Hut());
    state.placingHut.reset(new Hut());
    state.selectedHutPoint = 3;
    state.placingRail.reset(new Rail());
    state.railCopy.reset(new Rail());
    state.selectedRailPoint = 2;
    state.selectedCar = 1;
    selectElement(state, items["A"], false, false);
    EXPECT_EQ(state.placingGhost, nullptr);
    EXPECT_EQ(state.hutCopy, nullptr);
    EXPECT_EQ(state.placingHut, nullptr);
    EXPECT_EQ(state.selectedHutPoint, -1);
    EXPECT_EQ(state.placingRail, nullptr);
    EXPECT_EQ(state.railCopy, nullptr);
    EXPECT_EQ(state.selectedRailPoint, -1);
    EXPECT_EQ(state.selectedCar, -1);

    // Deselecting ends a drag and forgets the hovered element, and leaves the rail alone.
    state.hovered = items["B"];
    state.dragState = kDragFirst;
    state.placingRail.reset(new Rail());
    deselectElements(state);
    EXPECT_EQ(state.hovered, nullptr);
    EXPECT_EQ(state.dragState, kDragIdle);
    EXPECT_NE(state.placingRail, nullptr);
}

TEST_F(SelectionTest, MouseClicksAndRubberBands) {
    struct Case {
        const char* what;
        const char* before; // script run first
        std::uint32_t press;
        std::uint32_t held; // kHeld* bits at the press
        const char* hovered;
        // The band's release, when the press starts one: the corner in level units, the keys.
        float releaseX, releaseZ;
        std::uint32_t heldAtRelease;
        const char* selected;
        const char* members;
    };
    const Case cases[] = {
        {"left click", "click A", kButtonLeft, 0, "B", 0, 0, 0, "B", ""},
        {"left click on nothing", "click A", kButtonLeft, 0, nullptr, 0, 0, 0, "-", ""},
        {"right click adds", "click A", kButtonRight, 0, "B", 0, 0, 0, "sel", "AB"},
        {"Shift right click toggles", "click A, add B", kButtonRight, kHeldShift, "B", 0, 0, 0,
         "A", ""},
        // From (-7, 1) to (-3, -1): A lies inside, B's left half. The band meets the items in
        // the level's list order (B before A), then the groups.
        {"left band, Ctrl released: touching", "click E", kButtonLeft, kHeldCtrl, nullptr,
         -3.0f, -1.0f, 0, "sel", "BA"},
        {"left band, Ctrl held: wholly inside", "click E", kButtonLeft, kHeldCtrl, nullptr,
         -3.0f, -1.0f, kHeldCtrl, "A", ""},
        {"right band adds", "click E", kButtonRight, kHeldCtrl, nullptr, -3.0f, -1.0f, 0,
         "sel", "GBA"},
        // Members of the selection group are not top-level items, so a toggling band adds what
        // it meets outside the selection and passes over the rest.
        {"right band with Shift toggles", "click A, add C", kButtonRight, kHeldCtrl, nullptr,
         -3.0f, -1.0f, kHeldShift, "sel", "ACB"},
        {"right band with Shift toggles the one selected item", "click B", kButtonRight,
         kHeldCtrl, nullptr, -3.0f, -1.0f, kHeldShift, "sel", "BA"},
    };
    const ScreenProjector project = topDown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deselectElements(state);
        run(c.before);
        InputState input;
        input.pressed = c.press;
        input.heldKeys = c.held;
        const Vec3 start = topDown({-7.0f, 0.0f, 1.0f});
        input.mouseX = int(start.x);
        input.mouseY = int(start.y);
        state.hovered = c.hovered ? items.at(c.hovered) : nullptr;
        gCaptureRequested = false;
        const bool band = (c.held & kHeldCtrl) != 0;
        EXPECT_EQ(selectWithMouse(state, input, project), !band);
        if (band) {
            EXPECT_EQ(state.dragState, c.press == kButtonLeft ? kDragBandLeft : kDragBandRight);
            EXPECT_TRUE(gCaptureRequested && gCaptureWanted);
            EXPECT_EQ(state.bandStartX, start.x);
            // Steps go by until the button comes up at the other corner.
            input.pressed = 0;
            EXPECT_FALSE(selectWithMouse(state, input, project));
            const Vec3 end = topDown({c.releaseX, 0.0f, c.releaseZ});
            input.mouseX = int(end.x);
            input.mouseY = int(end.y);
            input.released = c.press;
            input.heldKeys = c.heldAtRelease;
            EXPECT_TRUE(selectWithMouse(state, input, project));
            EXPECT_EQ(state.dragState, kDragIdle);
            EXPECT_TRUE(gCaptureRequested && !gCaptureWanted);
        } else {
            EXPECT_EQ(input.pressed, 0u) << "the click is consumed";
        }
        EXPECT_EQ(label(state.selected), c.selected);
        EXPECT_EQ(members(), c.members);
    }
}

TEST_F(SelectionTest, BandsTakeTopLevelItemsAndNeverTheSelectionGroup) {
    const ScreenProjector project = topDown;
    // Everything from x = -7 to 7: the three free cubes and the group (not its members).
    const Vec3 a = topDown({-7.0f, 0.0f, 1.0f});
    const Vec3 b = topDown({7.0f, 0.0f, -1.0f});
    selectInBand(state, a.x, a.y, b.x, b.y, true, project);
    EXPECT_EQ(members(), "CBAG") << "free elements in list order, then the groups";
    EXPECT_EQ(state.editedLevel->groupCount, 2);
    // Over the same band again, every item is a member of the selection group now, and the
    // group itself is never taken.
    selectInBandToggle(state, b.x, b.y, a.x, a.y, true, project);
    selectInBand(state, a.x, a.y, b.x, b.y, false, project);
    EXPECT_EQ(members(), "CBAG");
    EXPECT_EQ(state.editedLevel->groupCount, 2);
    // A band that meets nothing changes nothing.
    selectInBand(state, 0.0f, 0.0f, 10.0f, 10.0f, false, project);
    EXPECT_EQ(members(), "CBAG");
}

TEST_F(SelectionTest, CommitSnapshotHoldsNoSelectionGroup) {
    resetUndo(state.editedLevel);
    run("click A, add B, add G");
    ASSERT_NE(state.selectionGroup, nullptr);
    items["A"]->position.x = -7.0f; // the edit
    commitSelection(state);

    EXPECT_TRUE(state.editedLevel->modified);
    ASSERT_EQ(gUndoHistory.count(), 2);
    const Level& snapshot = *gUndoHistory.slot(1);
    EXPECT_EQ(snapshot.groupCount, 1) << "only the permanent group";
    EXPECT_EQ(snapshot.groupAt(1)->childCount(), 2);
    EXPECT_EQ(snapshot.elementCount, 5);
    for (const LevelElement* e = snapshot.elements; e; e = e->next) {
        const bool inGroup = e->position.x > 2.0f;
        EXPECT_EQ(e->parent != nullptr, inGroup) << "at x " << e->position.x;
    }
    EXPECT_EQ(snapshot.elementTail->position.x, -7.0f) << "the snapshot is taken after the edit";

    // The live level keeps its selection group, in front of the group list, with its members.
    EXPECT_EQ(state.editedLevel->groupCount, 2);
    EXPECT_EQ(state.editedLevel->groupAt(1), state.selectionGroup);
    EXPECT_EQ(members(), "ABG");
    EXPECT_EQ(items["G"]->parent, state.selectionGroup);
    EXPECT_EQ(label(state.selected), "sel");
    // The group goes on working: a member can be toggled out and the rest stays selected.
    selectElement(state, items["B"], true, false);
    EXPECT_EQ(members(), "AG");

    // Without a selection group the commit is a plain snapshot.
    deselectElements(state);
    commitSelection(state);
    EXPECT_EQ(gUndoHistory.count(), 3);
    EXPECT_EQ(gUndoHistory.slot(2)->groupCount, 1);
}
