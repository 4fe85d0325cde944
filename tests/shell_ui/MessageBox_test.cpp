#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/ui/UiIds.h"
#include "shell/MessageBox.h"
#include "tests/shell_ui/ShellUiFixture.h"
#include "ui/UiElement.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

std::u16string textOf(int nameId) {
    const UiElement* e = gUiResources->trees.findElement(nameId);
    return static_cast<const UiLabel*>(e)->text();
}

UiElement* button(int b) {
    const int names[3] = {uiid::element::kMessageButton1, uiid::element::kMessageButton2,
                          uiid::element::kMessageButton3};
    return gUiResources->trees.findElement(names[b]);
}

std::u16string captionOf(int b) {
    return static_cast<const UiLabel*>(button(b)->firstChild()->nextSibling())->text();
}

bool playing(int anim) {
    return gUiAnimations->isPlaying(gUiResources->animations.get(anim));
}

// The screens' side: the message buttons' commands become answers with the button bits.
struct AnsweringScreen {
    void onCommand(int id) {
        commands.push_back(id);
        if (id >= 40 && id <= 42) {
            answerMessage(1 << (id - 40));
        }
    }
    std::vector<int> commands;
};

class MessageBoxTest : public ::testing::Test {
protected:
    MessageBoxTest() : ui([] { return compileGameUi({"toolkit.uis", "messages.uis"}); }) {
        ui.context.setHandler(&screen);
    }
    ~MessageBoxTest() override { freeMessageAnswer(); }

    UiElement* panel() const { return gUiResources->trees.get(uiid::tree::kMessagePanel); }
    UiElement* backdrop() const { return gUiResources->trees.get(uiid::tree::kMessageBackdrop); }
    bool open() const { return panel()->parent() == gUiRoot; }

    // A click in the middle of button b, as the game dispatches it, then one step.
    int click(int b) {
        const UiElement* e = button(b);
        const int id =
            gUiRoot->dispatchClick(int(e->absX + e->w / 2), int(e->absY + e->h / 2), *gUiContext);
        ui.steps(1);
        return id;
    }

    ShellUi ui;
    AnsweringScreen screen;
};

// The shown buttons stand side by side by how many there are, whichever bits they are; the
// others are hidden. The opening plays unless bit 31 is set; 87 plays every time.
TEST_F(MessageBoxTest, ButtonsArePlacedByTheirCount) {
    ASSERT_NE(panel(), nullptr);
    struct Row {
        std::uint32_t buttons;
        float x[3]; // -1: hidden
        bool opening;
    };
    const Row rows[] = {
        {4, {-1, -1, 179}, true},
        {3, {89, 268, -1}, true},
        {7, {0, 179, 358}, true},
        {1, {179, -1, -1}, true},
        {2, {-1, 179, -1}, true},
        {5, {89, -1, 268}, true},
        {6, {-1, 89, 268}, true},
        {0x80000003u, {89, 268, -1}, false},
        {0x80000004u, {-1, -1, 179}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.buttons);
        ui.scheduler.clear();
        showMessage(u"Title", u"Text", row.buttons, [](int) { return 1; });
        for (int b = 0; b < 3; ++b) {
            const bool shown = row.x[b] >= 0.0f;
            EXPECT_EQ(button(b)->flags & (kUiVisible | kUiEnabled),
                      shown ? (kUiVisible | kUiEnabled) : 0u)
                << b;
            if (shown) {
                EXPECT_EQ(button(b)->x, row.x[b]) << b;
            }
        }
        EXPECT_EQ(playing(uiid::anim::kMessageOpen), row.opening);
        EXPECT_TRUE(playing(uiid::anim::kMessageShown));
    }
}

// Texts and given captions are copied; a button without a caption gets its UI text.
TEST_F(MessageBoxTest, TextsAndCaptionsAreCopied) {
    std::u16string title = u"Delete";
    std::u16string text = u"Really?";
    std::u16string ok = u"Go ahead";
    showMessage(
        title.c_str(), text.c_str(), 7, [](int) { return 1; }, nullptr, ok.c_str());
    title = u"changed";
    text = u"changed";
    ok = u"changed";
    EXPECT_EQ(textOf(uiid::element::kMessageTitle), u"Delete");
    EXPECT_EQ(textOf(uiid::element::kMessageText), u"Really?");
    EXPECT_EQ(captionOf(0), u"Yes");
    EXPECT_EQ(captionOf(1), u"Go ahead");
    EXPECT_EQ(captionOf(2), u"Cancel");
    // The next message without captions puts the UI texts back.
    showMessage(
        nullptr, u"Saved", 2, [](int) { return 1; }, nullptr, nullptr, nullptr);
    EXPECT_EQ(textOf(uiid::element::kMessageTitle), u"");
    EXPECT_EQ(captionOf(1), u"No");
}

// The callback gets the button bit; 88 plays at every answer; a nonzero answer closes the box,
// zero leaves it open; the callback stays set. Without a callback an answer does nothing.
TEST_F(MessageBoxTest, AnAnswerOfZeroLeavesTheBoxOpen) {
    answerMessage(1);
    EXPECT_FALSE(playing(uiid::anim::kMessageAnswered));

    std::vector<int> answers;
    int result = 0;
    showMessage(u"Question", u"Yes or no?", 3, [&](int bit) {
        answers.push_back(bit);
        return result;
    });
    ui.steps(20);
    ASSERT_TRUE(open());
    EXPECT_EQ(backdrop()->parent(), gUiRoot);

    answerMessage(2);
    EXPECT_TRUE(playing(uiid::anim::kMessageAnswered));
    EXPECT_FALSE(playing(uiid::anim::kMessageClose));
    ui.steps(20);
    EXPECT_TRUE(open());

    result = 1;
    answerMessage(1);
    EXPECT_TRUE(playing(uiid::anim::kMessageClose));
    ui.steps(20);
    EXPECT_FALSE(open());
    EXPECT_EQ(backdrop()->parent(), nullptr);
    EXPECT_EQ(answers, (std::vector<int>{2, 1}));
    EXPECT_TRUE(bool(gMessageAnswer));
}

// The buttons' commands are one-shot and every answer takes them off all three: a second click,
// on the same button or another, while the box closes answers nothing (the backdrop takes it).
// Showing the box again arms them again.
TEST_F(MessageBoxTest, ADoubleClickAnswersOnce) {
    int answers = 0;
    showMessage(u"Leave", u"Save first?", 7, [&](int) {
        ++answers;
        return 1;
    });
    ui.steps(20);
    EXPECT_EQ(click(0), 40);
    EXPECT_EQ(click(0), 0x7600);
    EXPECT_EQ(click(1), 0x7600);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(screen.commands, (std::vector<int>{40, 0x7600, 0x7600}));

    showMessage(u"Leave", u"Save first?", 7, [&](int bit) {
        answers += bit;
        return 1;
    });
    ui.steps(20);
    EXPECT_EQ(click(2), 42);
    EXPECT_EQ(answers, 5);
}

// A question that asks again (the callback shows the next message without the opening, after
// stopping the answer's animation, and returns 0): the box stays with the new texts and its
// buttons answer the new callback, which may read what it holds after replacing itself.
TEST_F(MessageBoxTest, ACallbackMayShowTheNextMessage) {
    std::vector<std::string> log;
    const std::string second = "second answer";
    showMessage(u"Player", u"Delete?", 3, [&log, second](int bit) {
        gUiAnimations->stop(gUiResources->animations.get(uiid::anim::kMessageAnswered));
        showMessage(u"Player", u"Really?", 0x80000003u, [&log, second](int b) {
            log.push_back(second + " " + std::to_string(b));
            return 1;
        });
        // The capture outlives the replacement of the callback that holds it.
        log.push_back("first answer " + std::to_string(bit) + " " + second);
        return 0;
    });
    ui.steps(20);
    EXPECT_EQ(click(0), 40);
    EXPECT_TRUE(open());
    EXPECT_EQ(textOf(uiid::element::kMessageText), u"Really?");
    EXPECT_EQ(click(0), 40);
    ui.steps(20);
    EXPECT_FALSE(open());
    EXPECT_EQ(log, (std::vector<std::string>{"first answer 1 second answer", "second answer 1"}));
}

// The backdrop takes the clicks around the box away from the screen behind it.
TEST_F(MessageBoxTest, TheBackdropTakesClicksBesideTheBox) {
    showMessage(u"Note", u"Done.", 4, [](int) { return 1; });
    ui.steps(20);
    EXPECT_EQ(gUiRoot->dispatchClick(20, 20, *gUiContext), 0x7600);
    EXPECT_EQ(gUiRoot->dispatchClick(20, 20, *gUiContext), 0x7600);
}

// Opening and closing from outside end the other first.
TEST_F(MessageBoxTest, SetOpenEndsTheOtherMove) {
    showMessage(u"Name", u"", 0x80000000u, [](int) { return 0; });
    setMessagePanelOpen(true);
    EXPECT_TRUE(playing(uiid::anim::kMessageOpen));
    ui.steps(20);
    EXPECT_TRUE(open());
    setMessagePanelOpen(true);
    setMessagePanelOpen(false);
    EXPECT_FALSE(playing(uiid::anim::kMessageOpen));
    EXPECT_TRUE(playing(uiid::anim::kMessageClose));
    ui.steps(20);
    EXPECT_FALSE(open());
    // A message shown while the box still closes stays.
    showMessage(u"Note", u"One", 4, [](int) { return 1; });
    ui.steps(20);
    answerMessage(4);
    ui.steps(2);
    showMessage(u"Note", u"Two", 4, [](int) { return 1; });
    ui.steps(20);
    EXPECT_TRUE(open());
}

} // namespace
