#include "tests/ui/UiTestSupport.h"

namespace {

// A panel P at (100, 100) of 200 x 200 on the screen, with children (relative rects):
//   A (10, 10, 50, 50) command 1; B (40, 40, 50, 50) command 2, overlapping A and later;
//   H hidden (0, 0, 200, 200) command 3; D disabled (150, 150, 40, 40) command 4 with DC
//   (0, 0, 10, 10) command 5; O (250, 0, 30, 30) command 6, outside P;
//   N (100, 100, 50, 50) without a command, with NC (5, 5, 10, 10) command 7.
struct HitTree {
    HitTree() {
        panel = std::make_unique<UiElement>(100.0f, 100.0f, 200.0f, 200.0f);
        a = add(panel.get(), 10, 10, 50, 50, 1);
        b = add(panel.get(), 40, 40, 50, 50, 2);
        hidden = add(panel.get(), 0, 0, 200, 200, 3);
        hidden->flags &= ~std::uint32_t(kUiVisible);
        disabled = add(panel.get(), 150, 150, 40, 40, 4);
        disabledChild = add(disabled, 0, 0, 10, 10, 5);
        disabled->flags &= ~std::uint32_t(kUiEnabled);
        outside = add(panel.get(), 250, 0, 30, 30, 6);
        noCommand = add(panel.get(), 100, 100, 50, 50, -1);
        nested = add(noCommand, 5, 5, 10, 10, 7);
    }
    static UiElement* add(UiElement* parent, float x, float y, float w, float h, int command) {
        auto* e = new UiElement(x, y, w, h);
        e->commandId = std::int16_t(command);
        EXPECT_TRUE(parent->addChild(e));
        return e;
    }
    std::unique_ptr<UiElement> panel;
    UiElement* a;
    UiElement* b;
    UiElement* hidden;
    UiElement* disabled;
    UiElement* disabledChild;
    UiElement* outside;
    UiElement* noCommand;
    UiElement* nested;
};

} // namespace

TEST(UiHitTest, TableOverHiddenDisabledOverlappingAndOutsideChildren) {
    HitTree t;
    enum Who { kNone, kPanel, kA, kB, kO, kN, kNC };
    const auto resolve = [&](Who who) -> UiElement* {
        switch (who) {
        case kPanel:
            return t.panel.get();
        case kA:
            return t.a;
        case kB:
            return t.b;
        case kO:
            return t.outside;
        case kN:
            return t.noCommand;
        case kNC:
            return t.nested;
        default:
            return nullptr;
        }
    };
    struct Case {
        int px, py;
        Who command, hit, deep;
    };
    const Case cases[] = {
        {120, 120, kA, kA, kA},            // inside A only
        {110, 110, kA, kA, kA},            // left and top edges are inside
        {145, 145, kB, kB, kB},            // A and B overlap: the later child wins
        {160, 120, kNone, kPanel, kPanel}, // right edge of A is outside (half-open)
        {105, 105, kNone, kPanel, kPanel}, // inside P only; P has no command
        {255, 255, kNone, kPanel, kPanel}, // on the disabled child
        {252, 252, kNone, kPanel, kPanel}, // on the child of the disabled child
        {207, 207, kNC, kNC, kNC},         // a command below an element without one
        {220, 220, kNone, kN, kN},         // no command anywhere up the chain
        {355, 105, kNone, kNone, kO},      // O lies outside P: only the deep test finds it
        {50, 50, kNone, kNone, kNone},     // outside everything
        {300, 300, kNone, kNone, kNone},   // right-bottom corner of P is outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.px << ", " << c.py);
        EXPECT_EQ(t.panel->hitTestCommand(c.px, c.py), resolve(c.command));
        EXPECT_EQ(t.panel->hitTest(c.px, c.py), resolve(c.hit));
        EXPECT_EQ(t.panel->hitTestF(float(c.px), float(c.py)), resolve(c.hit));
        EXPECT_EQ(t.panel->hitTestDeep(float(c.px), float(c.py)), resolve(c.deep));
    }

    // A hidden or disabled element is never hit itself, whatever the test.
    t.panel->flags &= ~std::uint32_t(kUiEnabled);
    EXPECT_EQ(t.panel->hitTest(120, 120), nullptr);
    EXPECT_EQ(t.panel->hitTestDeep(355.0f, 105.0f), nullptr);
}

TEST(UiHitTest, IntegerTestsTruncateTheRelativePoint) {
    UiElement panel(0.5f, 0.0f, 100.0f, 100.0f);
    auto* child = new UiElement(9.2f, 0.0f, 10.0f, 10.0f);
    child->commandId = 1;
    panel.addChild(child);
    // (10, 5) is 9.5 inside the panel: truncated to 9 it misses the child at 9.2.
    EXPECT_EQ(panel.hitTest(10, 5), &panel);
    EXPECT_EQ(panel.hitTestCommand(10, 5), nullptr);
    EXPECT_EQ(panel.hitTestF(10.0f, 5.0f), child);
}

TEST(UiTree, AddInsertAndRemoveFollowOwnershipRules) {
    UiElement parent(0, 0, 100, 100);
    UiElement other(0, 0, 100, 100);
    auto* first = new ProbeElement(0, 0, 10, 10);
    auto* second = new ProbeElement(0, 0, 10, 10);
    ASSERT_TRUE(parent.addChild(first));
    ASSERT_TRUE(parent.addChild(second));
    EXPECT_EQ(parent.firstChild(), first);
    EXPECT_EQ(first->nextSibling(), second);

    // Re-adding moves the child to the end; without the notify flag it is not reset.
    EXPECT_TRUE(parent.addChild(first));
    EXPECT_EQ(parent.firstChild(), second);
    EXPECT_EQ(second->nextSibling(), first);
    EXPECT_EQ(first->resets, 0);
    first->setNotifyOnRemoval(true);
    EXPECT_TRUE(parent.flags & kUiNotifyOnRemoval); // set on the ancestors too
    EXPECT_TRUE(parent.addChild(second));
    EXPECT_EQ(second->resets, 0);
    EXPECT_TRUE(parent.addChild(first));
    EXPECT_EQ(first->resets, 1);
    EXPECT_EQ(parent.firstChild(), second);

    // Another parent's child is refused by both operations; insertChildFirst on an own child
    // changes nothing.
    EXPECT_FALSE(other.addChild(first));
    EXPECT_FALSE(other.insertChildFirst(first));
    EXPECT_EQ(first->parent(), &parent);
    EXPECT_TRUE(parent.insertChildFirst(first));
    EXPECT_EQ(parent.firstChild(), second);

    // Removal: the notify flag resets, false for a stranger, and the caller owns the child.
    EXPECT_FALSE(other.removeChild(first));
    EXPECT_TRUE(parent.removeChild(first));
    EXPECT_EQ(first->resets, 2);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->nextSibling(), nullptr);
    EXPECT_TRUE(parent.insertChildFirst(first));
    EXPECT_EQ(parent.firstChild(), first);
    EXPECT_EQ(parent.countDescendants(), 2);
    EXPECT_FALSE(parent.removeChild(nullptr));
}

TEST(UiTree, CyclesAndNullChildrenAreRefused) {
    UiElement root(0, 0, 100, 100);
    auto* middle = new UiElement(0, 0, 50, 50);
    auto* leaf = new UiElement(0, 0, 10, 10);
    root.addChild(middle);
    middle->addChild(leaf);

    // A parentless root would otherwise be accepted below its own descendant.
    EXPECT_FALSE(leaf->addChild(&root));
    EXPECT_FALSE(leaf->insertChildFirst(&root));
    EXPECT_FALSE(root.addChild(&root));
    EXPECT_FALSE(root.insertChildFirst(&root));
    EXPECT_FALSE(root.addChild(nullptr));
    EXPECT_FALSE(root.insertChildFirst(nullptr));
    EXPECT_EQ(root.parent(), nullptr);

    // Walks of the tree still end.
    EXPECT_EQ(root.countDescendants(), 2);
    root.update(16);
    EXPECT_EQ(root.hitTest(5, 5), leaf);
}

TEST(UiTree, FindEnableCountAndAncestry) {
    UiElement root(0, 0, 100, 100);
    root.nameId = 1;
    auto* a = new UiElement(0, 0, 10, 10);
    a->nameId = 2;
    auto* a1 = new UiElement(0, 0, 10, 10);
    a1->nameId = 3;
    auto* b = new UiElement(0, 0, 10, 10);
    b->nameId = 3;
    root.addChild(a);
    a->addChild(a1);
    root.addChild(b);

    EXPECT_EQ(root.findChild(1), &root);
    EXPECT_EQ(root.findChild(3), a1); // depth first: a's child before b
    EXPECT_EQ(root.findChild(9), nullptr);
    EXPECT_EQ(root.countDescendants(), 3);
    EXPECT_TRUE(a1->isSelfOrDescendantOf(&root));
    EXPECT_TRUE(a1->isSelfOrDescendantOf(a1));
    EXPECT_FALSE(a1->isSelfOrDescendantOf(b));

    a->setEnabled(false);
    EXPECT_FALSE(a->flags & kUiEnabled);
    EXPECT_FALSE(a1->flags & kUiEnabled);
    EXPECT_TRUE(b->flags & kUiEnabled);
    root.setEnabled(true);
    EXPECT_TRUE(a1->flags & kUiEnabled);
}

TEST_F(UiTest, DeletingAnAttachedElementUnlinksItAndEndsItsCapture) {
    auto* panel = new UiElement(0, 0, 100, 100);
    auto* child = new UiElement(0, 0, 10, 10);
    auto* sibling = new UiElement(0, 0, 10, 10);
    panel->addChild(child);
    panel->addChild(sibling);
    captureUiMouse(child);
    delete child; // the parent must not delete it a second time
    EXPECT_EQ(gUiMouseCapture, nullptr);
    EXPECT_EQ(panel->firstChild(), sibling);
    EXPECT_EQ(panel->countDescendants(), 1);

    // An element taken out of a tree belongs to the taker: deleting the old parent leaves it.
    ASSERT_TRUE(panel->removeChild(sibling));
    delete panel;
    EXPECT_EQ(sibling->parent(), nullptr);
    delete sibling;
}

TEST_F(UiTest, RootStopLeavesAttachedTreesToTheirOwners) {
    ASSERT_NE(gUiRoot, nullptr);
    ASSERT_TRUE(gUiRoot->clipRect);
    EXPECT_EQ(gUiRoot->clipRect->w, 800.0f);
    EXPECT_EQ(gUiRoot->clipRect->h, 600.0f);
    EXPECT_EQ(gUiRoot->w, 800.0f);

    resources.trees.resize(2);
    resources.trees.set(0, new UiElement(0, 0, 10, 10));
    resources.trees.set(1, new UiElement(0, 0, 10, 10));
    gUiRoot->addChild(resources.trees.get(0));
    resources.trees.get(0)->addChild(resources.trees.get(1)); // one tree inside another
    addMousePassThroughId(7);
    stopUiRoot();
    EXPECT_EQ(gUiRoot, nullptr);
    EXPECT_EQ(resources.trees.get(0)->parent(), nullptr);
    EXPECT_FALSE(isMousePassThroughId(7));
    // The resources' destructor then detaches tree 1 from tree 0 before deleting either.
    startUiRoot(800, 600);
}

TEST_F(UiTest, UpdatePositionsAndTakesTheMouse) {
    auto* panel = new UiElement(100, 50, 200, 200);
    auto* button = new UiElement(10, 20, 50, 50);
    button->commandId = 40;
    auto* label = new UiElement(100, 100, 50, 50);
    panel->addChild(button);
    panel->addChild(label);
    resources.trees.resize(1);
    resources.trees.set(0, panel);
    gUiRoot->addChild(panel);

    gUiRoot->update(16);
    EXPECT_EQ(button->absX, 110.0f);
    EXPECT_EQ(button->absY, 70.0f);

    struct Case {
        int mouseX, mouseY;
        bool passThrough;
        bool expected;
    };
    const Case cases[] = {
        {120, 80, false, true},   // over the button
        {120, 80, true, false},   // over the button, whose command passes the mouse through
        {210, 160, false, false}, // over an element without a command
        {5, 5, false, false},     // over nothing but the root
    };
    for (const Case& c : cases) {
        resetUiGlobals();
        if (c.passThrough) {
            addMousePassThroughId(40);
        }
        gInput->mouseX = c.mouseX;
        gInput->mouseY = c.mouseY;
        gUiHasMouse = false;
        gUiRoot->update(16);
        EXPECT_EQ(gUiHasMouse, c.expected) << c.mouseX << ", " << c.mouseY;
    }
}

TEST(UiGlobals, PassThroughSetHoldsEachIdOnce) {
    resetUiGlobals();
    for (int id = 0; id < 20; ++id) {
        addMousePassThroughId(id);
        addMousePassThroughId(id);
    }
    for (int id = 0; id < 20; ++id) {
        EXPECT_TRUE(isMousePassThroughId(id));
    }
    EXPECT_FALSE(isMousePassThroughId(20));
    resetUiGlobals();
    EXPECT_FALSE(isMousePassThroughId(3));
    EXPECT_EQ(gUiAlpha, 256);
}

TEST_F(UiTest, CaptureHidesButtonEdgesFromEveryOtherElement) {
    auto* slider = new ProbeElement(0, 0, 100, 20);
    auto* panel = new ProbeElement(0, 100, 200, 200);
    auto* button = new ProbeElement(10, 10, 50, 50);
    button->commandId = 0x7001;
    panel->addChild(button);
    gUiRoot->addChild(slider);
    gUiRoot->addChild(panel);

    gInput->pressed = kButtonLeft;
    gInput->released = kButtonRight;
    gUiRoot->update(16);
    EXPECT_EQ(slider->seenPressed.back(), kButtonLeft);
    EXPECT_EQ(button->seenPressed.back(), kButtonLeft);

    EXPECT_EQ(captureUiMouse(slider), nullptr);
    gUiRoot->update(16);
    EXPECT_EQ(slider->seenPressed.back(), kButtonLeft);
    EXPECT_EQ(panel->seenPressed.back(), 0u);
    EXPECT_EQ(button->seenPressed.back(), 0u);
    EXPECT_EQ(gInput->pressed, kButtonLeft); // restored after each child
    EXPECT_EQ(gInput->released, kButtonRight);

    releaseUiMouse();
    EXPECT_EQ(gUiMouseCapture, nullptr);
    EXPECT_EQ(gInput->pressed, 0u);
    EXPECT_EQ(gInput->released, 0u);

    gUiRoot->removeChild(slider);
    gUiRoot->removeChild(panel);
    delete slider;
    delete panel;
}

TEST_F(UiTest, ClickDispatchTable) {
    // List 5 and list 0x6FFF send a command on; list 0x6FFE does not exist.
    putList(5, readList({sendAction(0x7105)}));
    putList(0x6FFF, readList({sendAction(0x71FF)}));
    resources.actionLists.resize(0x6FFF + 1);
    ASSERT_EQ(resources.actionLists.get(0x6FFE), nullptr);

    struct Case {
        int command;
        int sticky;
        std::vector<int> firstIds; // what the handler received after the first click
        int secondResult;          // second click on the same element
    };
    const Case cases[] = {
        {5, 0, {0x7105}, -1},      // one-shot: runs list 5 once, then no command
        {5, 1, {0x7105}, 5},       // sticky: fires again
        {0x6FFF, 0, {0x71FF}, -1}, // highest list number
        {0x6FFE, 1, {}, 0x6FFE},   // a missing list: nothing happens, still reported
        {0x7000, 0, {0x7000}, -1}, // lowest handler command goes straight to the handler
        {0x7123, 1, {0x7123}, 0x7123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        UiElement panel(0, 0, 300, 300);
        auto* button = new UiElement(10, 10, 50, 50);
        button->commandId = std::int16_t(c.command);
        button->sticky = std::int16_t(c.sticky);
        panel.addChild(button);
        handler.ids.clear();

        EXPECT_EQ(panel.dispatchClick(20, 20, context), c.command);
        EXPECT_EQ(handler.ids, c.firstIds);
        EXPECT_EQ(button->clickTimer, kUiClickTimerMs);
        EXPECT_EQ(button->commandId, c.sticky ? c.command : -1);
        EXPECT_EQ(panel.dispatchClick(20, 20, context), c.secondResult);
        EXPECT_EQ(panel.dispatchClick(200, 200, context), -1); // nothing with a command there
    }
}

TEST_F(UiTest, UpdateWalkSurvivesChildrenThatChangeTheList) {
    // A child that takes itself out of the root during its update, and one that appends a popup
    // to the root: the walk goes on to the next child and reaches the appended popup too.
    struct Hooked : ProbeElement {
        using ProbeElement::ProbeElement;
        void update(int elapsedMs) override {
            ProbeElement::update(elapsedMs);
            if (hook) {
                hook();
            }
        }
        std::function<void()> hook;
    };
    auto* leaving = new Hooked(0, 0, 10, 10);
    auto* after = new Hooked(0, 0, 10, 10);
    auto* opener = new Hooked(0, 0, 10, 10);
    auto* popup = new Hooked(0, 0, 10, 10);
    gUiRoot->addChild(leaving);
    gUiRoot->addChild(after);
    gUiRoot->addChild(opener);
    leaving->hook = [&] { gUiRoot->removeChild(leaving); };
    opener->hook = [&] { gUiRoot->addChild(popup); };

    gUiRoot->update(16);
    EXPECT_EQ(leaving->seenPressed.size(), 1u);
    EXPECT_EQ(after->seenPressed.size(), 1u);
    EXPECT_EQ(opener->seenPressed.size(), 1u);
    EXPECT_EQ(popup->seenPressed.size(), 1u);
    EXPECT_EQ(leaving->parent(), nullptr);
    EXPECT_EQ(gUiRoot->countDescendants(), 3);
    for (UiElement* e : {leaving, after, opener, popup}) {
        delete e; // each unlinks itself from the root
    }
    EXPECT_EQ(gUiRoot->firstChild(), nullptr);
}

TEST_F(UiTest, ClickTimerRunsDownInUpdates) {
    UiElement button(0, 0, 10, 10);
    button.commandId = 0x7001;
    button.dispatchClick(5, 5, context);
    button.update(100);
    EXPECT_EQ(button.clickTimer, 150);
    button.update(200);
    EXPECT_EQ(button.clickTimer, -50);
    button.update(16);
    EXPECT_EQ(button.clickTimer, -50);
    button.clickTimer = 250;
    button.update(100000); // a long stall must not wrap the 16-bit timer back to positive
    EXPECT_LE(button.clickTimer, 0);
}

TEST_F(UiTest, RenderMultipliesAlphaAndSkipsHiddenSubtrees) {
    ProbeElement panel(0, 0, 400, 400);
    panel.alpha = 128;
    auto* child = new ProbeElement(10, 10, 100, 100);
    child->alpha = 128;
    auto* hidden = new ProbeElement(10, 10, 100, 100);
    hidden->flags &= ~std::uint32_t(kUiVisible);
    auto* belowHidden = new ProbeElement(0, 0, 10, 10);
    auto* disabled = new ProbeElement(0, 0, 10, 10);
    disabled->flags &= ~std::uint32_t(kUiEnabled);
    panel.addChild(child);
    panel.addChild(hidden);
    hidden->addChild(belowHidden);
    panel.addChild(disabled);

    panel.render(&renderer);
    EXPECT_EQ(panel.drawnAlpha, std::vector<int>{128});
    EXPECT_EQ(child->drawnAlpha, std::vector<int>{64});
    EXPECT_TRUE(hidden->drawnAlpha.empty());
    EXPECT_TRUE(belowHidden->drawnAlpha.empty());
    EXPECT_EQ(disabled->drawnAlpha, std::vector<int>{128}); // disabled is drawn, just not hit
    EXPECT_EQ(gUiAlpha, 256);
    EXPECT_EQ(renderer.countOf("fillRect"), 3);
    EXPECT_EQ(renderer.countOf("setClipRect"), 0); // no clip rect, no clip change
}

TEST_F(UiTest, ClipRectIsMovedClampedAppliedAndRestored) {
    struct Case {
        float absX, absY;
        RectF clip;
        ClipRect expected;
    };
    const Case cases[] = {
        {10.7f, 20.2f, {5, 5, 100, 50}, {15, 25, 100, 50}},     // truncated after the move
        {-20.0f, 0.0f, {0, 0, 100, 100}, {0, 0, 100, 100}},     // left edge 0, width kept
        {750.0f, 560.0f, {0, 0, 100, 100}, {750, 560, 50, 40}}, // cut at the screen edges
        {0.0f, -5.0f, {0, 0, 900, 700}, {0, 0, 800, 700}},      // top 0 keeps its height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.absX);
        renderer.clearCalls();
        renderer.setClipRect(1, 2, 3, 4);
        UiElement outer(0, 0, 800, 600);
        auto* panel = new ProbeElement(c.absX, c.absY, 200, 200);
        panel->clipRect = std::make_unique<RectF>(c.clip);
        outer.addChild(panel);
        outer.update(0);
        outer.render(&renderer);

        const std::vector<RecordedCall> clips = renderer.callsNamed("setClipRect");
        ASSERT_EQ(clips.size(), 3u);
        const ClipRect& set = clips[1].clip;
        EXPECT_EQ(set.x, c.expected.x);
        EXPECT_EQ(set.y, c.expected.y);
        EXPECT_EQ(set.w, c.expected.w);
        EXPECT_EQ(set.h, c.expected.h);
        const std::vector<RecordedCall> fills = renderer.callsNamed("fillRect");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].clip.x, c.expected.x); // drawn inside the new clip
        EXPECT_EQ(fills[0].clip.w, c.expected.w);
        EXPECT_EQ(renderer.clip.x, 1); // restored afterwards
        EXPECT_EQ(renderer.clip.h, 4);
    }
}

TEST_F(UiTest, InnerClipReplacesTheOuterOne) {
    ProbeElement outer(100, 100, 100, 100);
    outer.clipRect = std::make_unique<RectF>(RectF{0, 0, 100, 100});
    auto* inner = new ProbeElement(0, 0, 300, 300);
    inner->clipRect = std::make_unique<RectF>(RectF{0, 0, 300, 300});
    outer.addChild(inner);
    outer.update(0);
    outer.render(&renderer);
    const std::vector<RecordedCall> fills = renderer.callsNamed("fillRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].clip.w, 100);
    EXPECT_EQ(fills[1].clip.w, 300); // not intersected with the outer clip
    EXPECT_EQ(renderer.clip.w, 800);
}

TEST(UiClone, CopiesRectClipCommandFlagsAndChildren) {
    UiElement original(1, 2, 3, 4);
    original.clipRect = std::make_unique<RectF>(RectF{5, 6, 7, 8});
    original.commandId = 12;
    original.sticky = 1;
    original.nameId = 99;
    original.clickTimer = 100;
    original.alpha = 10;
    original.flags = kUiVisible;
    auto* child = new UiElement(9, 9, 9, 9);
    child->commandId = 13;
    auto* widget = new ProbeElement(0, 0, 1, 1);
    widget->cloneable = false;
    original.addChild(child);
    original.addChild(widget);

    std::unique_ptr<UiElement> copy(original.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->x, 1.0f);
    EXPECT_EQ(copy->h, 4.0f);
    ASSERT_TRUE(copy->clipRect);
    EXPECT_NE(copy->clipRect.get(), original.clipRect.get());
    EXPECT_EQ(copy->clipRect->w, 7.0f);
    EXPECT_EQ(copy->commandId, 12);
    EXPECT_EQ(copy->flags, std::uint32_t(kUiVisible));
    EXPECT_EQ(copy->sticky, 0);
    EXPECT_EQ(copy->nameId, 0);
    EXPECT_EQ(copy->clickTimer, 0);
    EXPECT_EQ(copy->alpha, 256);
    ASSERT_EQ(copy->countDescendants(), 1); // the widget without a clone is left out
    EXPECT_NE(copy->firstChild(), child);
    EXPECT_EQ(copy->firstChild()->commandId, 13);
    EXPECT_EQ(copy->firstChild()->parent(), copy.get());
}
