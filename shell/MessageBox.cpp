/*
 * Fills the shared message panel with texts and buttons, plays its animations and hands a button
 * press to the stored callback. showMessage stores the callback before it looks for the panel, so
 * an answer still works when there is no panel. answerMessage then runs that callback, whose
 * result decides whether the closing plays. The small helpers accept missing resources, animations
 * and labels, which lets the public functions call them without checks of their own.
 */
#include "shell/MessageBox.h"

#include <utility>

#include "assets/ui/UiIds.h"
#include "ui/UiAnimation.h"
#include "ui/UiElement.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

MessageAnswer gMessageAnswer;

namespace {

constexpr int kButtons = 3;
constexpr int kButtonNames[kButtons] = {
    uiid::element::kMessageButton1, uiid::element::kMessageButton2, uiid::element::kMessageButton3};
constexpr int kDefaultCaptions[kButtons] = {uiid::text::kMessageYes, uiid::text::kMessageNo,
                                            uiid::text::kMessageCancel};
// Where the shown buttons stand, by how many are shown.
constexpr float kButtonPlaces[kButtons][kButtons] = {
    {179.0f}, {89.0f, 268.0f}, {0.0f, 179.0f, 358.0f}};

UiAnimation* animation(int n) {
    return gUiResources != nullptr ? gUiResources->animations.get(n) : nullptr;
}

void play(int n) {
    if (gUiAnimations != nullptr) {
        gUiAnimations->play(animation(n), 0);
    }
}

// Ends every play of animation n, running or waiting.
void stopAll(int n) {
    UiAnimation* const a = animation(n);
    if (gUiAnimations == nullptr || a == nullptr) {
        return;
    }
    // A single stop may leave another play of the same animation, so this repeats until isPlaying
    // finds none.
    while (gUiAnimations->isPlaying(a)) {
        gUiAnimations->stop(a);
    }
}

// The second child of a button: its caption.
UiLabel* captionOf(UiElement* button) {
    UiElement* const first = button->firstChild();
    return asLabel(first != nullptr ? first->nextSibling() : nullptr);
}

void setLabel(UiLabel* label, const char16_t* text, bool copy) {
    if (label != nullptr) {
        label->setText(text, copy);
    }
}

} // namespace

void showMessage(const char16_t* title, const char16_t* text, std::uint32_t buttons,
                 MessageAnswer answer, const char16_t* label1, const char16_t* label2,
                 const char16_t* label3) {
    gMessageAnswer = std::move(answer);
    UiElement* const panel =
        gUiResources != nullptr ? gUiResources->trees.get(uiid::tree::kMessagePanel) : nullptr;
    if (panel == nullptr) {
        return;
    }
    setLabel(asLabel(panel->findChild(uiid::element::kMessageTitle)), title, true);
    setLabel(asLabel(panel->findChild(uiid::element::kMessageText)), text, true);

    const char16_t* const labels[kButtons] = {label1, label2, label3};
    int shown = 0;
    for (int b = 0; b < kButtons; ++b) {
        // Only bits 0 to 2 are counted, so kMessageNoOpening in bit 31 has no effect here.
        shown += (buttons >> b) & 1u;
    }
    int place = 0;
    for (int b = 0; b < kButtons; ++b) {
        UiElement* const button = panel->findChild(static_cast<std::int16_t>(kButtonNames[b]));
        if (button == nullptr) {
            continue;
        }
        if (labels[b] != nullptr) {
            setLabel(captionOf(button), labels[b], true);
        } else {
            setLabel(captionOf(button), gUiResources->strings.get(kDefaultCaptions[b]), false);
        }
        if ((buttons >> b) & 1u) {
            // With buttons = 5 shown is 2, so the first button stands at 89 and the third at 268.
            // The tested bit was counted above, so shown - 1 cannot be negative.
            button->x = kButtonPlaces[shown - 1][place++];
            button->flags |= kUiVisible | kUiEnabled;
        } else {
            // The panel is reused, so a button left over from the previous message must lose both
            // flags.
            button->flags &= ~(kUiVisible | kUiEnabled);
        }
    }

    if ((buttons & kMessageNoOpening) == 0) {
        // A box shown while the last one still closes must stay open.
        stopAll(uiid::anim::kMessageClose);
        play(uiid::anim::kMessageOpen);
    }
    play(uiid::anim::kMessageShown);
}

void answerMessage(int button) {
    if (!gMessageAnswer) {
        return;
    }
    play(uiid::anim::kMessageAnswered);
    // The callback may show the next message, which replaces gMessageAnswer: the copy keeps the
    // one running alive until it returns.
    const MessageAnswer answer = gMessageAnswer;
    // A callback that shows a follow-up message must return 0 to keep it open, because a nonzero
    // result starts the closing after the callback has run.
    if (answer(button) != 0) {
        play(uiid::anim::kMessageClose);
    }
}

void setMessagePanelOpen(bool open) {
    // Both directions are ended first, so that an opening and a closing never work on the panel
    // together.
    stopAll(uiid::anim::kMessageOpen);
    stopAll(uiid::anim::kMessageClose);
    play(open ? uiid::anim::kMessageOpen : uiid::anim::kMessageClose);
}

void freeMessageAnswer() {
    gMessageAnswer = nullptr;
}
