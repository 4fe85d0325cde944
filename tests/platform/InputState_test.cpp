/*
 * Sends key and mouse messages straight to InputState and checks what callers read back: a queue
 * of key codes, the held-key bits, and button changes between polls. Key messages take effect at
 * once, while mouse messages show in `pressed`, `released` and `buttons` only after poll. The
 * later tests start and stop the UI, which creates and destroys the global input object. The
 * cursor query and UI hooks are global too, so the tests that set them also clear them.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Random.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "platform/ManualClock.h"
#include "tools/recording_renderer/RecordingRenderer.h"

namespace {

// Empties the queue and returns its codes, oldest first. Code 0 means an empty queue, which ends
// the loop, and each round also checks that peeking shows the very code the next pop removes.
std::vector<int> drain(InputState& input) {
    std::vector<int> codes;
    while (input.peekKey() != 0) {
        const int peeked = input.peekKey();
        const int popped = input.popKey();
        EXPECT_EQ(peeked, popped);
        codes.push_back(popped);
    }
    EXPECT_EQ(input.popKey(), 0);
    return codes;
}

struct Message {
    os::MessageId id;
    os::WParam wParam;
};

// Sends the messages in order with a zero last parameter, so nothing tested here depends on repeat
// counts or scan codes.
void send(InputState& input, const std::vector<Message>& messages) {
    for (const Message& m : messages) {
        input.onKeyMessage(m.id, m.wParam, 0);
    }
}

} // namespace

// Codes are queued by key-down only; held bits follow both down and up. Arrows do both, Shift and
// Ctrl only set bits, and the editing keys only queue. A release without an earlier press, as for
// the up arrow in one row, changes nothing.
TEST(InputState, KeyMessagesSetHeldBitsAndQueueCodes) {
    using os::kMsgKeyDown;
    using os::kMsgKeyUp;
    const struct {
        const char* what;
        std::vector<Message> messages;
        std::vector<int> codes;
        std::uint32_t held;
    } rows[] = {
        {"backspace", {{kMsgKeyDown, os::kKeyBackspace}}, {kInputBackspace}, 0},
        {"enter", {{kMsgKeyDown, os::kKeyReturn}}, {kInputEnter}, 0},
        {"escape", {{kMsgKeyDown, os::kKeyEscape}}, {kInputEscape}, 0},
        {"page up and down",
         {{kMsgKeyDown, os::kKeyPageUp}, {kMsgKeyDown, os::kKeyPageDown}},
         {kInputPageUp, kInputPageDown},
         0},
        {"delete", {{kMsgKeyDown, os::kKeyDelete}}, {kInputDelete}, 0},
        {"arrows held",
         {{kMsgKeyDown, os::kKeyLeft},
          {kMsgKeyDown, os::kKeyUp},
          {kMsgKeyDown, os::kKeyRight},
          {kMsgKeyDown, os::kKeyDown}},
         {kInputLeft, kInputUp, kInputRight, kInputDown},
         kHeldLeft | kHeldUp | kHeldRight | kHeldDown},
        {"arrows released",
         {{kMsgKeyDown, os::kKeyLeft},
          {kMsgKeyDown, os::kKeyDown},
          {kMsgKeyUp, os::kKeyLeft},
          {kMsgKeyUp, os::kKeyUp}},
         {kInputLeft, kInputDown},
         kHeldDown},
        {"shift and ctrl queue nothing",
         {{kMsgKeyDown, os::kKeyShift}, {kMsgKeyDown, os::kKeyControl}},
         {},
         kHeldShift | kHeldCtrl},
        {"shift released, ctrl kept",
         {{kMsgKeyDown, os::kKeyShift}, {kMsgKeyDown, os::kKeyControl}, {kMsgKeyUp, os::kKeyShift}},
         {},
         kHeldCtrl},
        {"auto-repeat queues one code per key-down",
         {{kMsgKeyDown, os::kKeyRight}, {kMsgKeyDown, os::kKeyRight}, {kMsgKeyDown, os::kKeyRight}},
         {kInputRight, kInputRight, kInputRight},
         kHeldRight},
        {"other keys do nothing",
         {{kMsgKeyDown, os::kKeyTab}, {kMsgKeyDown, 'A'}, {kMsgKeyDown, '7'}, {kMsgKeyUp, 'A'}},
         {},
         0},
        {"system keys (Alt held) do nothing",
         {{os::kMsgSysKeyDown, os::kKeyReturn}, {os::kMsgSysKeyDown, os::kKeyLeft}},
         {},
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh object for each row, so held bits cannot leak into the next.
        InputState input;
        send(input, row.messages);
        EXPECT_EQ(drain(input), row.codes);
        EXPECT_EQ(input.heldKeys, row.held);
    }
}

// Without Ctrl, 32 to 126 and 0x81 to 255 pass, as do 9 and 22. Backspace (8) and Enter (13) are
// dropped because their key-downs already queued a code. With Ctrl, 1 to 26 become letters by
// adding 96, so 3 gives 99, 'c', and everything else is dropped. The whole value is tested:
// 0x10041 is refused although its low 16 bits are 'A'.
TEST(InputState, CharactersAreFilteredAndCtrlLettersBecomeLetters) {
    const struct {
        int character;
        int withoutCtrl; // 0: dropped
        int withCtrl;
    } rows[] = {
        {1, 0, 'a'},     {3, 0, 'c'},     {8, 0, 'h'},   {9, 9, 'i'}, {13, 0, 'm'},
        {22, 22, 'v'},   {26, 0, 'z'},    {27, 0, 0},    {31, 0, 0},  {32, 32, 0},
        {'A', 'A', 0},   {'z', 'z', 0},   {126, 126, 0}, {127, 0, 0}, {0x80, 0, 0},
        {0x81, 0x81, 0}, {0xE9, 0xE9, 0}, {255, 255, 0}, {0, 0, 0},   {256, 0, 0},
        {0x10041, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.character);
        InputState plain;
        plain.onKeyMessage(os::kMsgChar, os::WParam(row.character), 0);
        EXPECT_EQ(plain.popKey(), row.withoutCtrl);
        // Shows that one character never leaves a second code behind.
        EXPECT_EQ(plain.keyCount, 0);

        InputState ctrl;
        // The character message does not say whether Ctrl is down; that comes from the held bit
        // set by this earlier key-down.
        ctrl.onKeyMessage(os::kMsgKeyDown, os::kKeyControl, 0);
        ctrl.onKeyMessage(os::kMsgChar, os::WParam(row.character), 0);
        EXPECT_EQ(ctrl.popKey(), row.withCtrl);
        EXPECT_EQ(ctrl.keyCount, 0);
    }
}

TEST(InputState, EnterQueuesOnceAndTabArrivesAsNine) {
    InputState input;
    // Enter: the key-down queues 9, its character 13 is dropped.
    input.onKeyMessage(os::kMsgKeyDown, os::kKeyReturn, 0);
    input.onKeyMessage(os::kMsgChar, 13, 0);
    input.onKeyMessage(os::kMsgKeyUp, os::kKeyReturn, 0);
    // Tab: nothing on key-down, its character 9 is queued.
    input.onKeyMessage(os::kMsgKeyDown, os::kKeyTab, 0);
    input.onKeyMessage(os::kMsgChar, 9, 0);
    // Ctrl+V: "v", not 22.
    input.onKeyMessage(os::kMsgKeyDown, os::kKeyControl, 0);
    input.onKeyMessage(os::kMsgChar, 22, 0);
    input.onKeyMessage(os::kMsgKeyUp, os::kKeyControl, 0);
    // Enter and Tab both arrive as 9, so a reader of the queue cannot tell them apart.
    EXPECT_EQ(drain(input), (std::vector<int>{9, 9, 'v'}));
}

// A full queue drops the new code, not the oldest: of 100 to 139 pushed, 100 to 131 remain.
TEST(InputState, TheQueueHolds32CodesOldestFirst) {
    InputState input;
    for (int i = 0; i < 40; ++i) {
        input.pushKey(100 + i);
    }
    EXPECT_EQ(input.keyCount, 32);
    std::vector<int> expected;
    for (int i = 0; i < 32; ++i) {
        expected.push_back(100 + i);
    }
    EXPECT_EQ(drain(input), expected);

    // Room again after popping; clearKeys empties it.
    input.pushKey(5);
    input.pushKey(6);
    EXPECT_EQ(input.popKey(), 5);
    input.pushKey(7);
    EXPECT_EQ(input.peekKey(), 6);
    // Codes 6 and 7 are still waiting here, so the clear has something to discard.
    input.clearKeys();
    EXPECT_EQ(input.peekKey(), 0);
    EXPECT_EQ(input.popKey(), 0);
}

// Each row sends mouse messages, then polls; pressed and released compare the button states of
// two polls, not the messages.
TEST(InputState, PollsGiveButtonEdges) {
    using os::kMsgLeftButtonDown, os::kMsgLeftButtonUp, os::kMsgRightButtonDown,
        os::kMsgRightButtonUp, os::kMsgMiddleButtonDown, os::kMsgMiddleButtonUp, os::kMsgMouseWheel,
        os::kMsgMouseMove;
    // One round: the messages sent before a poll, then the three values expected after it.
    struct Poll {
        std::vector<Message> messages;
        std::uint32_t pressed;
        std::uint32_t released;
        std::uint32_t buttons;
    };
    // The turn is a signed number in the high 16 bits. The cast to unsigned comes before the shift
    // so that a negative turn keeps its bit pattern: -120 would give 0xFF880000. The row with
    // 0xFFFF fills only the low half and therefore counts as no turn.
    const os::WParam wheelUp = os::WParam(std::uint32_t(os::kWheelDelta) << 16);
    const os::WParam wheelDown = os::WParam(std::uint32_t(-os::kWheelDelta) << 16);
    // A button is pressed if it is down now and was up at the last poll, and released in the
    // opposite case. Going from right and middle to right and left gives left pressed and middle
    // released, with right in neither. A down and an up before the same poll cancel out. The wheel
    // has no up message, so its bit lasts for one poll and is released by the next.
    const struct {
        const char* what;
        std::vector<Poll> polls;
    } rows[] = {
        {"a click inside one poll is not seen",
         {{{{kMsgLeftButtonDown, 0}, {kMsgLeftButtonUp, 0}}, 0, 0, 0}}},
        {"a held button: pressed once, released once",
         {{{{kMsgLeftButtonDown, 0}}, kButtonLeft, 0, kButtonLeft},
          {{}, 0, 0, kButtonLeft},
          {{{kMsgLeftButtonUp, 0}}, 0, kButtonLeft, 0},
          {{}, 0, 0, 0}}},
        {"three buttons",
         {{{{kMsgRightButtonDown, 0}, {kMsgMiddleButtonDown, 0}},
           kButtonRight | kButtonMiddle,
           0,
           kButtonRight | kButtonMiddle},
          {{{kMsgMiddleButtonUp, 0}, {kMsgLeftButtonDown, 0}},
           kButtonLeft,
           kButtonMiddle,
           kButtonRight | kButtonLeft},
          {{{kMsgRightButtonUp, 0}}, 0, kButtonRight, kButtonLeft}}},
        {"one wheel notch up: pressed at the next poll, released at the one after",
         {{{{kMsgMouseWheel, wheelUp}}, kButtonWheelUp, 0, kButtonWheelUp},
          {{}, 0, kButtonWheelUp, 0}}},
        {"wheel down",
         {{{{kMsgMouseWheel, wheelDown}}, kButtonWheelDown, 0, kButtonWheelDown},
          {{}, 0, kButtonWheelDown, 0}}},
        {"a wheel message without a turn and mouse moves change nothing",
         {{{{kMsgMouseWheel, 0}, {kMsgMouseWheel, 0xFFFF}, {kMsgMouseMove, 0}}, 0, 0, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Lives through all polls of a row, since each result depends on the button state of the
        // poll before.
        InputState input;
        int index = 0;
        for (const Poll& poll : row.polls) {
            SCOPED_TRACE(index++);
            for (const Message& m : poll.messages) {
                input.onMouseMessage(m.id, m.wParam, 0);
            }
            input.poll();
            EXPECT_EQ(input.pressed, poll.pressed);
            EXPECT_EQ(input.released, poll.released);
            EXPECT_EQ(input.buttons, poll.buttons);
        }
    }
}

TEST(InputState, PollTakesTheCursorFromTheWindowLayer) {
    InputState input;
    input.poll();
    EXPECT_EQ(input.mouseX, 0);
    // The position is passed on as given, with no clamping: -7, above the top edge, is kept.
    setCursorPositionQuery([](int& x, int& y) {
        x = 412;
        y = -7;
        return true;
    });
    input.poll();
    EXPECT_EQ(input.mouseX, 412);
    EXPECT_EQ(input.mouseY, -7);
    setCursorPositionQuery([](int&, int&) { return false; });
    input.poll();
    EXPECT_EQ(input.mouseX, 412); // kept when the position cannot be read
    // The query is global and would otherwise still answer in later tests.
    setCursorPositionQuery(nullptr);
}

TEST(InputState, StartUiDiscardsRandomValuesByTheCounterAndMakesTheInput) {
    // startUi discards 1 + (counter & 255) values, so only the low byte matters. These counters
    // give 1, 18, 256 and 256; the last one also has a bit above the low 32.
    const std::uint64_t counters[] = {0, 0x12345600u + 17u, 0xFFFFFFFFu, 0x1000000FFu};
    for (const std::uint64_t counter : counters) {
        SCOPED_TRACE(counter);
        ManualClock time{0};
        time.now = counter;
        std::vector<std::string> log;
        RecordingRenderer renderer(log);
        GameLoop loop(&renderer);
        // Set to a value other than zero so that the zeros expected below prove a reset.
        gFrameTime = gPreviousFrameTime = gFrameElapsed = 99;

        // Must come before startUi: it puts the shared generator at its starting point, where the
        // fresh reference below also begins.
        resetRand15();
        startUi(loop);
        const int next = rand15();

        // Skips the same number of values on a separate generator; if the next ones agree, startUi
        // drew exactly that many.
        RandomSource reference;
        for (std::uint64_t i = 0; i < 1 + (counter & 255); ++i) {
            reference.next();
        }
        EXPECT_EQ(next, reference.next());
        ASSERT_NE(gInput, nullptr);
        EXPECT_EQ(gInput->keyCount, 0);
        EXPECT_EQ(gFrameTime, 0);
        EXPECT_EQ(gPreviousFrameTime, 0);
        EXPECT_EQ(gFrameElapsed, 0);
        stopUi();
        EXPECT_EQ(gInput, nullptr);
    }
}

namespace {

// At namespace scope because the hooks are lambdas without captures and could not reach a local.
std::vector<std::string> gHookCalls;

} // namespace

// The input object is made before the start hook and is gone before the stop hook runs, so UI code
// may use gInput while starting but not while stopping.
TEST(InputState, StartAndStopRunTheUiHooksAroundTheInputSide) {
    ManualClock time{0};
    std::vector<std::string> log;
    RecordingRenderer renderer(log);
    GameLoop loop(&renderer);
    UiRootHooks hooks;
    hooks.start = [](int width, int height) {
        gHookCalls.push_back("start " + std::to_string(width) + "x" + std::to_string(height) +
                             (gInput ? " with input" : " without input"));
    };
    hooks.stop = [] { gHookCalls.push_back(gInput ? "stop with input" : "stop without input"); };
    setUiRootHooks(hooks);
    gHookCalls.clear();

    startUi(loop);
    stopUi();
    // Empty hooks are allowed: the second start and stop run without them and must add nothing,
    // which is why only two calls are expected.
    setUiRootHooks(UiRootHooks{});
    startUi(loop);
    stopUi();

    EXPECT_EQ(gHookCalls,
              (std::vector<std::string>{"start 800x600 with input", "stop without input"}));
}
