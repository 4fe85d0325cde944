#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// What the level grid, world select, results and high-score panels share: their texts, the
// modal backdrops that lie over them, the selection pulse, and a bounded builder for the lines
// they format. Main thread only.

// The level file dialog's modal backdrop: while it is attached the dialog lies over the menus.
// (The message box's is uiid::tree::kMessageBackdrop.)
constexpr int kFileDialogBackdropTree = 44;

// UI text n, or the empty text when the definition lacks it (never null).
const char16_t* panelText(int n);
// Whether element tree n exists and is attached to a parent.
bool isTreeAttached(int n);
// The pulse clock after elapsedMs: one unit per second, wrapping into 0..1.
float advancePulse(float blink, int elapsedMs);
// The pulse of a clock value: 0 .. 1 .. 0 over one unit.
float pulseLevel(float blink);

// A 16-bit text written into a caller's buffer, every piece cut to what still fits, always ended
// by a zero (an empty buffer holds nothing). Texts from the UI definition and names from files
// go into fixed lines through it, so no length overruns a line.
class PanelLine {
public:
    explicit PanelLine(std::span<char16_t> out);

    // Appends a zero-terminated text (nothing for null).
    PanelLine& text(const char16_t* piece);
    // Appends 8-bit text, each byte widened to the character of that code (Latin-1).
    PanelLine& latin1(std::string_view piece);
    // Appends decimal digits.
    PanelLine& number(std::int64_t value);
    // Appends a number with two decimals ("%0.2f").
    PanelLine& fixed2(double value);

    const char16_t* c_str() const { return m_out.empty() ? u"" : m_out.data(); }
    int length() const { return m_length; }
    // Whether a piece was cut short.
    bool truncated() const { return m_truncated; }

private:
    void put(char16_t c);

    std::span<char16_t> m_out;
    int m_length = 0;
    bool m_truncated = false;
};
