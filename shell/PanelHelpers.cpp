/*
 * Gives the menu panels null-tolerant lookups of UI texts and trees, a repeating pulse and a
 * bounded line builder. In PanelLine the appending methods all end in put, which alone enforces
 * the buffer's limit.
 */
#include "shell/PanelHelpers.h"

#include <cstdio>

#include "ui/UiElement.h"
#include "ui/UiResources.h"

const char16_t* panelText(int n) {
    const char16_t* const text = gUiResources ? gUiResources->strings.get(n) : nullptr;
    return text ? text : u"";
}

bool isTreeAttached(int n) {
    const UiElement* const tree = gUiResources ? gUiResources->trees.get(n) : nullptr;
    return tree && tree->parent();
}

float advancePulse(float blink, int elapsedMs) {
    blink += float(elapsedMs) / 1000.0f;
    // A loop copes with long frames: 0.9 after 2500 ms is 3.4 and wraps to 0.4. Exactly 1.0 stays
    // as it is.
    while (blink > 1.0f) {
        blink -= 1.0f;
    }
    return blink;
}

float pulseLevel(float blink) {
    // A triangle wave: 0.25 and 0.75 both give 0.5, and 0.5 gives 1.
    return 2.0f * (blink > 0.5f ? 1.0f - blink : blink);
}

PanelLine::PanelLine(std::span<char16_t> out) : m_out(out) {
    if (!m_out.empty()) {
        m_out[0] = u'\0';
    }
}

void PanelLine::put(char16_t c) {
    // One place is kept for the zero, so a buffer of 4 takes 3 characters.
    if (std::size_t(m_length) + 1 >= m_out.size()) {
        m_truncated = true;
        return;
    }
    m_out[std::size_t(m_length++)] = c;
    m_out[std::size_t(m_length)] = u'\0';
}

PanelLine& PanelLine::text(const char16_t* piece) {
    for (; piece && *piece; ++piece) {
        put(*piece);
    }
    return *this;
}

PanelLine& PanelLine::latin1(std::string_view piece) {
    for (const char c : piece) {
        // Without the unsigned step a negative char would be sign-extended, turning 0xE9 into
        // 0xFFE9.
        put(char16_t(static_cast<unsigned char>(c)));
    }
    return *this;
}

PanelLine& PanelLine::number(std::int64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    return latin1(digits);
}

PanelLine& PanelLine::fixed2(double value) {
    // Wide enough for any float written in full; snprintf cuts anything longer anyway.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%0.2f", value);
    return latin1(digits);
}
