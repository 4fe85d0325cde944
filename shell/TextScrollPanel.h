#pragma once

#include <cstdint>

#include "ui/UiElement.h"

// The scrolling text of the credits: one tall text element of the UI definition (element 1488)
// rises through the panel at 32 pixels a second, clipped to the panel, and starts again from the
// panel's bottom edge once it has wholly passed its top. Main thread only.
class TextScrollPanel : public UiElement {
public:
    // Pixels per millisecond the text rises.
    static constexpr float kRiseRate = 0.032f;

    // Covers host (0, 0, host w, host h), clipped to itself. Takes UI element 1488 out of its
    // parent, when it has one, and owns it as its child from then on, placed just below the
    // panel; the panel is appended to host last. Without a UI definition or element 1488 the
    // panel scrolls nothing.
    explicit TextScrollPanel(UiElement& host);

    std::int32_t typeId() const override { return kUiTypeTextScrollPanel; }
    UiElement* clone() const override { return nullptr; }
    // The base update, then the text rises by kRiseRate x elapsedMs; once its top is above minus
    // its own height it starts again at the panel's height.
    void update(int elapsedMs) override;
    // The text back just below the panel (the front end does this whenever the credits open).
    void reset() override;

    float scrollY = 0.0f;      // y of the text inside the panel, pixels
    UiElement* text = nullptr; // UI element 1488, owned through the child list; null when missing
};
