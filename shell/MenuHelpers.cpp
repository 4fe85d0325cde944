/*
 * Formats numbers as 16-bit text and drives small effects on the menu's UI elements. The two
 * formatters build their text in a local buffer and pass it through one bounded copy that cuts and
 * terminates it. Clicks and tips share one random stream, so every click also shifts which tip is
 * drawn later. The tip index lives between calls: a tip is shown first and its successor drawn
 * afterwards. Code that needs the UI definition checks for it and falls back to doing less.
 */
#include "shell/MenuHelpers.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "assets/ui/UiIds.h"
#include "core/Random.h"
#include "platform/InputState.h"
#include "shell/GameResources.h"
#include "shell/GameSound.h"
#include "ui/BitmapFont.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

// UI text per tip index (the tip texts of the play screen, in the tips' own order).
constexpr int kTipTexts[9] = {
    uiid::text::kTipLaunch,  uiid::text::kTipCombo,  uiid::text::kTipCapsules,
    uiid::text::kTipWeapons, uiid::text::kTipTimers, uiid::text::kTipBumpers,
    uiid::text::kTipHuts,    uiid::text::kTipPause,  uiid::text::kTipCamera};

int sTipIndex = 0;

// Tips and clicks only decorate the menus: they draw from their own stream, never from the
// gameplay one.
RandomSource& menuRandom() {
    static RandomSource source;
    return source;
}

// Copies text (zero-terminated or as long as n) into out, cut to fit with its zero.
int copyInto(std::span<char16_t> out, const char16_t* text, int n) {
    // An empty span has no room even for the zero, and size - 1 below would become -1.
    if (out.empty()) {
        return 0;
    }
    const int count = std::min(n, int(out.size()) - 1);
    std::copy(text, text + count, out.begin());
    out[std::size_t(count)] = u'\0';
    return count;
}

// Null while the UI resources are absent, so callers test the result before reading it.
const char16_t* uiText(int n) {
    return gUiResources ? gUiResources->strings.get(n) : nullptr;
}

} // namespace

std::u16string widenLatin1(std::string_view text) {
    std::u16string out;
    for (const char c : text) {
        // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
        // 0x00E9, not 0xFFE9.
        out.push_back(char16_t(static_cast<unsigned char>(c)));
    }
    return out;
}

int formatThousands(std::span<char16_t> out, std::int32_t value) {
    const char16_t* const separatorText = uiText(kThousandsSeparatorText);
    const char16_t separator = separatorText ? separatorText[0] : u'\0';
    // Built backwards from the last digit; the magnitude is taken in 64 bits so INT32_MIN has one.
    char16_t text[kThousandsTextSize + 8];
    int start = int(std::size(text));
    std::uint64_t magnitude =
        value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
    int digits = 0;
    // The body runs once even for 0, which therefore gives "0".
    do {
        // The separator goes in only when another digit follows to its left: 123 stays "123",
        // while 1234 gets one before its fourth digit from the right, "1,234" with a comma.
        if (digits > 0 && digits % 3 == 0 && separator != u'\0') {
            text[--start] = separator;
        }
        text[--start] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (value < 0) {
        text[--start] = u'-';
    }
    return copyInto(out, text + start, int(std::size(text)) - start);
}

int formatMinutesSeconds(std::span<char16_t> out, std::int32_t seconds) {
    char narrow[32];
    const int n = std::snprintf(narrow, sizeof narrow, "%d:%02d", seconds / 60, seconds % 60);
    char16_t wide[32];
    for (int i = 0; i < n; ++i) {
        wide[i] = char16_t(static_cast<unsigned char>(narrow[i]));
    }
    // 125 seconds arrive here as "2:05", with n = 4.
    return copyInto(out, wide, n);
}

int countSetBits(std::uint32_t word) {
    return std::popcount(word);
}

void playRandomClick() {
    const SoundSample* const sample = (menuRandom().next() & 1) ? gSfxKeyPress2 : gSfxKeyPress1;
    playSound(sample, false, 1.0f, 1.0f);
}

void showRandomTip() {
    const char16_t* const tip = uiText(kTipTexts[sTipIndex]);
    if (tip != nullptr && gUiResources != nullptr) {
        UiElement* const tree = gUiResources->trees.get(kTipTree);
        UiElement* const line = tree ? tree->findChild(std::int16_t(kTipElement)) : nullptr;
        if (UiLabel* const label = asLabel(line)) {
            label->setText(tip, false);
        }
    }
    // Drawn even when nothing could be shown; the same index may come up again.
    sTipIndex = menuRandom().next() % int(std::size(kTipTexts));
}

void fitTextWidth(int a, int b, bool alignRight) {
    UiElement* const first = findUiElement(a);
    const UiLabel* const second = asLabel(findUiElement(b));
    if (first == nullptr || second == nullptr) {
        return;
    }
    const UiLabel& label = *second;
    const float textWidth =
        label.font ? label.font->measureScaled(label.text(), label.scale) : 0.0f;
    // With b 100 wide and its text 40, w is 60: a becomes 58 wide and starts 42 right of b's x
    // when alignRight, otherwise 54 wide with its x untouched.
    const float w = second->w - textWidth;
    if (alignRight) {
        first->w = std::max(w - 2.0f, 0.0f);
        // Uses the width just clamped, so the right edges still meet when a shrinks to 0.
        first->x = second->x + second->w - first->w;
    } else {
        first->w = std::max(w - 6.0f, 0.0f);
    }
}

int tipIndex() {
    return sTipIndex;
}

UiTextEntry* makeNameEntry(UiElement& host, int maxLength, const char* allowed) {
    // The screens close their dialogs on Escape.
    static constexpr char kPassThroughKeys[] = {char(kInputEscape), '\0'};
    if (gUiResources == nullptr) {
        return nullptr;
    }
    auto* const entry = new UiTextEntry(0.0f, 0.0f, host.w, host.h,
                                        gUiResources->fonts.get(uiid::font::kHighlight), maxLength);
    entry->allowedChars = allowed;
    // The array is static, so the pointer kept in the entry stays valid after this function
    // returns.
    entry->passThroughKeys = kPassThroughKeys;
    entry->onBeforeEdit = [](UiTextEntry&) { playRandomClick(); };
    host.addChild(entry);
    return entry;
}
