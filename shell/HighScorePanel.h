#pragma once

#include <cstdint>
#include <span>

#include "ui/UiElement.h"

class BitmapFont;
class HighScoreTable;

// The high-score table: the ten rows of gHighScores as place, name and score, the block of the
// three columns centred in the panel (4 pixels left of centre), rows 40 pixels apart from 14
// pixels down. Places are drawn in UI font 3, names and scores in font 1 at scale 0.75; a name
// wider than 290 pixels at that scale is drawn smaller to fit in 290 (never below scale 0.1),
// staying centred on its row; scores are right-aligned in their column. The panel draws in the
// renderer's current colour and ignores its own visible flag, alpha and children. Main thread
// only.
class HighScorePanel : public UiElement {
public:
    static constexpr int kRows = 10;
    static constexpr float kScale = 0.75f;
    static constexpr float kMaxNameWidth = 290.0f;
    static constexpr float kMinNameColumn = 200.0f;
    static constexpr float kMinNameScale = 0.1f;
    static constexpr float kTop = 14.0f;
    static constexpr float kRowPitch = 40.0f;
    // Characters of a name that are drawn.
    static constexpr int kMaxNameChars = 4096;

    // Where everything of the table goes, in screen pixels.
    struct Layout {
        float left = 0.0f;        // the places' x
        float nameX = 0.0f;       // the names' x
        float nameColumn = 0.0f;  // width of the name column
        float scoreX = 0.0f;      // left edge of the score column
        float scoreColumn = 0.0f; // width of the score column
        float rowTop[kRows] = {};
        float nameScale[kRows] = {};
        float nameY[kRows] = {};
        float scoreLeft[kRows] = {}; // each score's x, right-aligned in its column
    };

    // Covers host (0, 0, host w, host h) and is appended to it (the host owns it from then on).
    explicit HighScorePanel(UiElement& host);

    std::int32_t typeId() const override { return kUiTypeHighScorePanel; }
    UiElement* clone() const override { return nullptr; }
    // Draws the table of gHighScores at absX, absY (nothing without font 1 of the UI).
    void render(Renderer* renderer) override;

    // The table laid out for a panel of width w at (x, y) with the names' and scores' font.
    static Layout layout(const HighScoreTable& table, const BitmapFont& font, float x, float y,
                         float w);
    // Row name (8-bit) widened character by character into out, cut to kMaxNameChars and to
    // out, with its zero.
    static void widenName(std::span<char16_t> out, const char* name);
};
