#include "tests/ui/UiTestSupport.h"

namespace {

// Resources with two trees: tree 0, a panel (name id 1000) holding buttons 1001 and 1002 (1002
// holding 1003), and tree 1, an element whose name id is 0 (the id of tree 0 itself).
class UiActionTest : public UiTest {
public:
    UiActionTest() {
        panel = new UiElement(0, 0, 400, 400);
        panel->nameId = 1000;
        button = add(panel, 1001, 10, 10);
        second = add(panel, 1002, 100, 10);
        inner = add(second, 1003, 0, 0);
        other = new UiElement(0, 0, 10, 10);
        other->nameId = 0;
        resources.trees.resize(2);
        resources.trees.set(0, panel);
        resources.trees.set(1, other);
        animation = new UiAnimation;
        resources.animations.resize(1);
        resources.animations.set(0, animation);
    }
    static UiElement* add(UiElement* parent, int nameId, float x, float y) {
        auto* e = new UiElement(x, y, 50, 50);
        e->nameId = std::int16_t(nameId);
        parent->addChild(e);
        return e;
    }
    // Reads a one-action list and runs it.
    void run(const Bytes& action) {
        putList(0, readList({action}));
        context.runActionList(0);
    }

    UiElement* panel;
    UiElement* button;
    UiElement* second;
    UiElement* inner;
    UiElement* other;
    UiAnimation* animation;
};

} // namespace

TEST_F(UiActionTest, ActionTable) {
    struct Case {
        const char* what;
        Bytes action;
        std::function<void(UiActionTest&)> prepare;
        std::function<void(UiActionTest&)> check;
    };
    const auto none = [](UiActionTest&) {};
    const Case cases[] = {
        {"one-shot command", Bytes().s16(5).s16(1001).s16(0x7010), none,
         [](UiActionTest& t) {
             EXPECT_EQ(t.button->commandId, 0x7010);
             EXPECT_EQ(t.button->sticky, 0);
         }},
        {"sticky command", Bytes().s16(7).s16(1003).s16(42), none,
         [](UiActionTest& t) {
             EXPECT_EQ(t.inner->commandId, 42);
             EXPECT_EQ(t.inner->sticky, 1);
         }},
        {"command for a tree index", Bytes().s16(5).s16(0).s16(9), none,
         [](UiActionTest& t) {
             // Id 0 is below the tree count: tree 0 itself, not the element named 0.
             EXPECT_EQ(t.panel->commandId, 9);
             EXPECT_EQ(t.other->commandId, -1);
         }},
        {"disable subtree", Bytes().s16(6).s16(1002).u8(0), none,
         [](UiActionTest& t) {
             EXPECT_FALSE(t.second->flags & kUiEnabled);
             EXPECT_FALSE(t.inner->flags & kUiEnabled);
             EXPECT_TRUE(t.button->flags & kUiEnabled);
         }},
        {"enable subtree", Bytes().s16(6).s16(1000).u8(7),
         [](UiActionTest& t) { t.panel->setEnabled(false); },
         [](UiActionTest& t) {
             EXPECT_TRUE(t.panel->flags & kUiEnabled);
             EXPECT_TRUE(t.inner->flags & kUiEnabled);
         }},
        {"clear commands", Bytes().s16(8).s16(1000),
         [](UiActionTest& t) {
             t.button->commandId = 5;
             t.inner->commandId = 6;
             t.inner->sticky = 1;
         },
         [](UiActionTest& t) {
             EXPECT_EQ(t.button->commandId, -1);
             EXPECT_EQ(t.inner->commandId, -1);
             EXPECT_EQ(t.inner->sticky, 0);
             EXPECT_EQ(t.panel->dispatchClick(20, 20, t.context), -1); // no longer clickable
         }},
        {"missing element", Bytes().s16(5).s16(4242).s16(1), none,
         [](UiActionTest& t) {
             EXPECT_EQ(t.panel->findChild(4242), nullptr);
             EXPECT_EQ(t.button->commandId, -1);
         }},
        {"send command", Bytes().s16(0x1000).s16(0x7055), none,
         [](UiActionTest& t) { EXPECT_EQ(t.handler.ids, std::vector<int>{0x7055}); }},
        {"play at once", Bytes().s16(0x2000).s16(0).u8(0), none,
         [](UiActionTest& t) {
             EXPECT_TRUE(t.scheduler.isPlaying(t.animation));
             t.scheduler.advance(16); // an empty animation ends at its first showing
             EXPECT_FALSE(t.scheduler.isPlaying(t.animation));
         }},
        {"play delayed", Bytes().s16(0x2000).s16(0).u8(1), none,
         [](UiActionTest& t) {
             t.scheduler.advance(99);
             EXPECT_TRUE(t.scheduler.isPlaying(t.animation)); // still waiting
             t.scheduler.advance(1);
             EXPECT_FALSE(t.scheduler.isPlaying(t.animation)); // started and ended at 100 ms
         }},
        {"play outside the table", Bytes().s16(0x2000).s16(1).u8(0), none,
         [](UiActionTest& t) { EXPECT_FALSE(t.scheduler.isPlaying(t.animation)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handler.ids.clear();
        scheduler.clear();
        c.prepare(*this);
        run(c.action);
        c.check(*this);
    }
}

TEST_F(UiActionTest, CreateKnowsEveryTypeWithAClass) {
    const std::uint16_t known[] = {1, 2, 3, 4, 5, 6, 7, 8, 0x1000, 0x1001, 0x2000};
    for (const std::uint16_t type : known) {
        const std::unique_ptr<UiAction> action = createUiAction(type);
        ASSERT_TRUE(action) << type;
        EXPECT_EQ(std::uint16_t(action->typeId()), type);
    }
    for (const std::uint16_t type : {0, 9, 0x0FFF, 0x1002, 0x2001, 0xFFFF}) {
        EXPECT_FALSE(createUiAction(std::uint16_t(type))) << type;
    }
}

TEST_F(UiActionTest, ReadFailsOnUnknownTypesAndEveryTruncation) {
    Bytes valid;
    valid.s16(7)
        .append(Bytes().s16(5).s16(1001).s16(1))
        .append(Bytes().s16(6).s16(1001).u8(1))
        .append(Bytes().s16(7).s16(1002).s16(2))
        .append(Bytes().s16(8).s16(1003))
        .append(sendAction(0x7001))
        .append(runAction(3))
        .append(Bytes().s16(0x2000).s16(0).u8(1));
    {
        UiActionList list;
        MemoryStream stream = valid.stream();
        ASSERT_TRUE(list.read(stream, resources));
        EXPECT_EQ(list.count(), 7);
        EXPECT_EQ(stream.remaining(), 0);
    }
    for (std::size_t cut = 0; cut < valid.data.size(); ++cut) {
        UiActionList list;
        MemoryStream stream(valid.data.data(), 0, int(cut));
        EXPECT_FALSE(list.read(stream, resources)) << cut;
        EXPECT_EQ(list.count(), 0) << cut;
    }

    // An unknown type fails the list without reading its body.
    Bytes unknown;
    unknown.s16(2).append(sendAction(0x7001)).s16(0x1234).s16(0x7002);
    UiActionList list;
    MemoryStream stream = unknown.stream();
    EXPECT_FALSE(list.read(stream, resources));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(stream.position, 8); // past the unknown type, not into its body

    // A count of zero or less is an empty list.
    for (const int count : {0, -3}) {
        UiActionList empty;
        Bytes bytes;
        bytes.s16(count);
        MemoryStream emptyStream = bytes.stream();
        EXPECT_TRUE(empty.read(emptyStream, resources));
        EXPECT_EQ(empty.count(), 0);
    }
}

TEST_F(UiActionTest, ListNumbersOutsideTheTableDoNothing) {
    putList(2, readList({sendAction(0x7002), runAction(1), runAction(-1), runAction(99)}));
    context.runActionList(2);
    context.runActionList(-1);
    context.runActionList(3);
    EXPECT_EQ(handler.ids, std::vector<int>{0x7002});
}

TEST_F(UiActionTest, OneShotClickLeavesTheElementWithoutItsCommand) {
    gUiRoot->addChild(panel);
    putList(5, readList({sendAction(0x7100)}));
    button->commandId = 5;
    gUiRoot->update(0);
    EXPECT_EQ(gUiRoot->dispatchClick(20, 20, context), 5);
    EXPECT_EQ(button->commandId, -1);
    EXPECT_EQ(handler.ids, std::vector<int>{0x7100});

    // A list that hands the command back keeps the button clickable.
    putList(6, readList({Bytes().s16(5).s16(1001).s16(6)}));
    button->commandId = 6;
    EXPECT_EQ(gUiRoot->dispatchClick(20, 20, context), 6);
    EXPECT_EQ(button->commandId, 6);
    EXPECT_EQ(button->sticky, 0);
}

TEST_F(UiActionTest, SelfRunningListsStopAtTheDepthGuard) {
    // List 0 sends a command and runs itself; lists 1 and 2 run each other.
    putList(0, readList({sendAction(0x7000), runAction(0)}));
    putList(1, readList({sendAction(0x7001), runAction(2)}));
    putList(2, readList({sendAction(0x7002), runAction(1)}));

    context.runActionList(0);
    EXPECT_EQ(handler.ids.size(), std::size_t(UiContext::kMaxActionListDepth));
    EXPECT_EQ(context.actionListDepth(), 0);

    handler.ids.clear();
    context.runActionList(1);
    ASSERT_EQ(handler.ids.size(), std::size_t(UiContext::kMaxActionListDepth));
    EXPECT_EQ(handler.ids[0], 0x7001);
    EXPECT_EQ(handler.ids[1], 0x7002);

    // The guard counts nesting only: lists run one after another are not limited.
    handler.ids.clear();
    putList(3, readList({sendAction(0x7003)}));
    for (int i = 0; i < 100; ++i) {
        context.runActionList(3);
    }
    EXPECT_EQ(handler.ids.size(), 100u);
}

// A list that runs itself twice stays inside the depth guard but would make 2^32 runs: one
// dispatch applies at most kMaxActionsPerDispatch actions, and the next dispatch has its own.
TEST_F(UiActionTest, ListsThatMultiplyStopAtTheDispatchBudget) {
    putList(0, readList({sendAction(0x7000), runAction(0), runAction(0)}));
    std::size_t firstClick = 0;
    for (int click = 0; click < 2; ++click) {
        handler.ids.clear();
        context.runActionList(0);
        // Every run sends first: at least a third of the actions applied are sends.
        EXPECT_GE(handler.ids.size(), std::size_t(UiContext::kMaxActionsPerDispatch / 3));
        EXPECT_LE(handler.ids.size(), std::size_t(UiContext::kMaxActionsPerDispatch));
        EXPECT_EQ(context.actionListDepth(), 0);
        if (click == 0) {
            firstClick = handler.ids.size();
        }
    }
    EXPECT_EQ(handler.ids.size(), firstClick); // the second click had the whole budget again
    // Lists run one after another are separate dispatches, each far inside the budget.
    handler.ids.clear();
    putList(1, readList({sendAction(0x7001)}));
    for (int i = 0; i < UiContext::kMaxActionsPerDispatch + 10; ++i) {
        context.runActionList(1);
    }
    EXPECT_EQ(handler.ids.size(), std::size_t(UiContext::kMaxActionsPerDispatch + 10));
}

// A handler that answers: the result of its onCommand is what sendCommand returns.
struct AnsweringHandler {
    int onCommand(int id) {
        ids.push_back(id);
        return id == 0x7005 ? -3 : id - 0x7000;
    }
    std::vector<int> ids;
};

TEST(UiContextCommands, SendCommandNeedsAHandlerAndReturnsItsResult) {
    UiContext context;
    EXPECT_EQ(context.handler(), nullptr);
    EXPECT_EQ(context.sendCommand(0x7001), 0);
    AnsweringHandler answering;
    context.setHandler(&answering);
    struct Case {
        int id, result;
    };
    for (const Case c : {Case{0x7001, 1}, Case{0x7000, 0}, Case{0x7042, 0x42}, Case{0x7005, -3}}) {
        EXPECT_EQ(context.sendCommand(c.id), c.result) << c.id;
    }
    EXPECT_EQ(answering.ids, (std::vector<int>{0x7001, 0x7000, 0x7042, 0x7005}));
    CommandRecorder game; // its onCommand returns nothing
    context.setHandler(&game);
    EXPECT_EQ(context.handler(), &game);
    EXPECT_EQ(context.sendCommand(0x7001), 0);
    CommandRecorder screen;
    context.setHandler(&screen);
    context.sendCommand(0x7002);
    EXPECT_EQ(game.ids, std::vector<int>{0x7001});
    EXPECT_EQ(screen.ids, std::vector<int>{0x7002});
    context.setHandler<CommandRecorder>(nullptr);
    EXPECT_EQ(context.sendCommand(0x7003), 0);

    // Without resources or a scheduler the other services do nothing.
    context.runActionList(0);
    UiAnimation animation;
    context.playAnimation(&animation, false);
}

TEST(UiResourceTable, GetSetReplaceAndFindElement) {
    ResourceTable<int> table;
    int a = 1;
    int b = 2;
    EXPECT_EQ(table.get(0), nullptr);
    table.resize(3);
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(table.set(1, &a), nullptr);
    EXPECT_EQ(table.set(1, &b), &a);
    EXPECT_EQ(table.set(3, &a), nullptr);
    EXPECT_EQ(table.set(-1, &a), nullptr);
    EXPECT_EQ(table.get(1), &b);
    EXPECT_EQ(table.get(-1), nullptr);
    EXPECT_EQ(table.get(3), nullptr);
    EXPECT_EQ(table.replace(&b, &a), &b);
    EXPECT_EQ(table.get(1), &a);
    EXPECT_EQ(table.replace(&b, &a), nullptr);

    ResourceTable<UiElement> trees;
    UiElement t0(0, 0, 1, 1);
    UiElement t1(0, 0, 1, 1);
    t0.nameId = 1;
    auto* deep = new UiElement(0, 0, 1, 1);
    deep->nameId = 500;
    t0.addChild(deep);
    auto* later = new UiElement(0, 0, 1, 1);
    later->nameId = 500;
    t1.addChild(later);
    trees.resize(3); // slot 2 never filled
    trees.set(0, &t0);
    trees.set(1, &t1);
    EXPECT_EQ(trees.findElement(1), &t1);    // a tree index wins over name id 1
    EXPECT_EQ(trees.findElement(500), deep); // tree order, then depth first
    EXPECT_EQ(trees.findElement(2), nullptr);
    EXPECT_EQ(trees.findElement(7), nullptr);
    EXPECT_EQ(trees.findElement(70000), nullptr);
}
