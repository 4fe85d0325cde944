#pragma once

#include <cstdint>

#include "ui/UiElement.h"

class UiLabel;
class UiWaveLabel;

// The results box at the end of a level or a game: score and play time, one line each for the
// level's best score and best time (or, waving, the announcement of a record just set), and up
// to eight statistic lines that take turns in one place: each stays 0.5 s, then fades out over
// one second while the next fades in. The labels are borrowed from the UI definition (elements
// 1125, 1126, 1128-1131); a label the definition lacks, or one of another kind, is skipped. Main
// thread only.
class ResultsPanel : public UiElement {
public:
    static constexpr int kMaxLines = 8;
    static constexpr int kLineLength = 256; // characters of a line, its zero included
    static constexpr float kLineSeconds = 1.5f;

    // Covers host (0, 0, host w, host h) and is appended to it (the host owns it from then on);
    // no lines, the labels looked up.
    explicit ResultsPanel(UiElement& host);

    std::int32_t typeId() const override { return kUiTypeResultsPanel; }
    UiElement* clone() const override { return nullptr; }
    // Counts the line clock down; when it runs out (every 1.5 s) the incoming line becomes the
    // fading one and the next line comes in. The fading label's alpha follows the clock's last
    // second down, the incoming one's up. Then the base update.
    void update(int elapsedMs) override;

    // Fills the box from the play statistics: the game's half with gameTotals, else the level's.
    // The record lines are those of the current level for the current profile: a record the
    // player has just set (equal value, holder the player's name ignoring case) is announced,
    // waving; otherwise "Best: value ( holder )" (no holder under the editor profile). For the
    // game totals, or without a profile or a current level, the score line announces a new high
    // score when entered is set and the time line is empty. The statistic lines are those whose
    // counters are not 0 (levels finished always, for the game totals), in a fixed order; the
    // first of them comes in at the first update.
    void fill(bool gameTotals, bool entered);

    // The filled statistic line n (0..lineCount - 1), or the empty text.
    const char16_t* line(int n) const;

    std::int32_t nextLine = 0;
    std::int32_t lineCount = 0;
    float cycleTimer = 0.0f; // seconds until the next line comes in
    UiLabel* fadingLabel = nullptr;   // borrowed: UI element 1130
    UiLabel* incomingLabel = nullptr; // borrowed: UI element 1131
    UiLabel* scoreLabel = nullptr;    // borrowed: UI element 1126
    UiLabel* timeLabel = nullptr;     // borrowed: UI element 1129
    UiWaveLabel* bestScoreLabel = nullptr; // borrowed: UI element 1125
    UiWaveLabel* bestTimeLabel = nullptr;  // borrowed: UI element 1128

private:
    void fillRecordLines(bool gameTotals, bool entered);
    // The next free statistic line (counted as filled), for the caller to write.
    char16_t* nextFreeLine();

    char16_t m_lines[kMaxLines][kLineLength] = {};
};
