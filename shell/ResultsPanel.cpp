/*
 * Fills a results box from the play counters and the stored level records, then cross-fades its
 * statistic lines. fill writes the fixed labels and collects the lines in m_lines; update then
 * walks through them with cycleTimer and nextLine, which fill resets. The records are read as they
 * stand when fill is called, so a completion has to be recorded before that for a new record to be
 * announced. Labels may be null and are tested at each use.
 */
#include "shell/ResultsPanel.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

#include "assets/ui/UiIds.h"
#include "level/Level.h"
#include "shell/LevelRecords.h"
#include "shell/MenuHelpers.h"
#include "shell/PanelHelpers.h"
#include "shell/PlayStats.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

UiLabel* findLabel(int id) {
    return asLabel(findUiElement(id));
}

UiWaveLabel* findWaveLabel(int id) {
    UiElement* const element = findUiElement(id);
    // The type id is checked before the cast, so an element of another kind counts as missing.
    return element && element->typeId() == kUiTypeWaveLabel ? static_cast<UiWaveLabel*>(element)
                                                            : nullptr;
}

void show(UiLabel* label, const char16_t* text) {
    if (label) {
        label->setText(text, true);
    }
}

void showRecord(UiWaveLabel* label, const char16_t* text, bool waving) {
    if (label) {
        label->setText(text, true);
        label->alwaysWave = waving;
    }
}

// Seconds as the whole number the time formats take. A time read from the stored records can be
// anything a damaged value holds, so it is kept to 0 .. INT_MAX (NaN as 0) before the cut.
std::int32_t wholeSeconds(float seconds) {
    // Written as a negated comparison because NaN fails every comparison and so ends up here too.
    if (!(seconds > 0.0f)) {
        return 0;
    }
    // float(INT_MAX) rounds up to 2147483648, so each value that passes this test fits an int32;
    // converting a larger one would be undefined.
    if (seconds >= float(INT_MAX)) {
        return INT_MAX;
    }
    return std::int32_t(seconds);
}

// A stored best score can be any 32-bit value; one beyond the signed range is shown as the
// largest score rather than as a negative one.
std::int32_t shownScore(std::uint32_t score) {
    return score > std::uint32_t(INT32_MAX) ? INT32_MAX : std::int32_t(score);
}

// "Best: value" or, with a holder, "Best: value ( holder )".
void formatRecord(std::span<char16_t> out, const char16_t* value, const String* holder) {
    PanelLine line(out);
    line.text(panelText(uiid::text::kRecordBest)).text(u": ").text(value);
    if (holder) {
        line.text(u" ( ").latin1(holder->view()).text(u" )");
    }
}

} // namespace

ResultsPanel::ResultsPanel(UiElement& host) : UiElement(0.0f, 0.0f, host.w, host.h) {
    fadingLabel = findLabel(uiid::element::kResultsLineOut);
    incomingLabel = findLabel(uiid::element::kResultsLineIn);
    scoreLabel = findLabel(uiid::element::kResultsScore);
    timeLabel = findLabel(uiid::element::kResultsTime);
    bestScoreLabel = findWaveLabel(uiid::element::kResultsBestScore);
    bestTimeLabel = findWaveLabel(uiid::element::kResultsBestTime);
    host.addChild(this);
}

const char16_t* ResultsPanel::line(int n) const {
    return n >= 0 && n < lineCount ? m_lines[n] : u"";
}

char16_t* ResultsPanel::nextFreeLine() {
    // fill has exactly kMaxLines kinds of line, each added at most once.
    assert(lineCount < kMaxLines);
    return m_lines[lineCount++];
}

void ResultsPanel::fillRecordLines(bool gameTotals, bool entered) {
    const Profile* const profile = gProfileList.current();
    const Level* const level = currentLevel();
    // Without a level, a profile or a single level's scope there is no record to compare with.
    // Both labels are still written, so no text from an earlier fill stays behind.
    if (gameTotals || !profile || !level) {
        showRecord(bestScoreLabel, entered ? panelText(uiid::text::kNewHighScore) : u"", entered);
        showRecord(bestTimeLabel, u"", false);
        return;
    }
    const LevelRecord& record = findLevelRecord(level->id);
    const bool editor = profile->isEditorProfile();
    char16_t value[kThousandsTextSize + 16];
    char16_t text[kLineLength];

    const PlayCounters& played = gPlayStats.level;
    // A negative score counts as 0 here; cast directly to unsigned, -5 would become 4294967291.
    // The holder is compared as well, since another player may hold an equal score.
    if (record.bestScore == std::uint32_t(std::max(played.score, 0)) &&
        record.scoreHolder.equalsNoCase(profile->name.c_str())) {
        showRecord(bestScoreLabel, panelText(uiid::text::kNewBestScore), true);
    } else {
        formatThousands(value, shownScore(record.bestScore));
        formatRecord(text, value, editor ? nullptr : &record.scoreHolder);
        showRecord(bestScoreLabel, text, false);
    }

    // The times are compared exactly, without a tolerance: only a record holding the very same
    // float counts as just set.
    if (record.bestTime == played.playTime &&
        record.timeHolder.equalsNoCase(profile->name.c_str())) {
        showRecord(bestTimeLabel, panelText(uiid::text::kNewBestTime), true);
    } else {
        formatMinutesSeconds(value, wholeSeconds(record.bestTime));
        formatRecord(text, value, editor ? nullptr : &record.timeHolder);
        showRecord(bestTimeLabel, text, false);
    }
}

void ResultsPanel::fill(bool gameTotals, bool entered) {
    const PlayCounters& s = gameTotals ? gPlayStats.game : gPlayStats.level;
    char16_t value[kThousandsTextSize + 16];
    formatThousands(value, s.score);
    show(scoreLabel, value);
    formatMinutesSeconds(value, wholeSeconds(s.playTime));
    show(timeLabel, value);

    fillRecordLines(gameTotals, entered);

    // Both labels are emptied so that a line from an earlier fill cannot fade out in this one.
    show(fadingLabel, u"");
    show(incomingLabel, u"");
    lineCount = 0;
    // With the clock at 0 the next update starts a cycle at once, however short its frame is.
    cycleTimer = 0.0f;
    nextLine = 0;

    const auto count = [&](int label, std::int32_t n) {
        PanelLine(std::span(nextFreeLine(), kLineLength)).text(panelText(label)).text(u" ").number(n);
    };
    // Distances are in the game's metres; from 1000 on they are shown in kilometres.
    const auto distance = [&](int label, float d) {
        PanelLine out(std::span(nextFreeLine(), kLineLength));
        out.text(panelText(label)).text(u" ");
        // A distance of 1500 is passed on as 1.5 with "Km", one of 999 as 999 with "m".
        if (d >= 1000.0f) {
            out.fixed2(double(d * 0.001f)).text(u"Km");
        } else {
            out.fixed2(double(d)).text(u"m");
        }
    };
    if (gameTotals) {
        count(uiid::text::kResultLevels, s.levelsFinished);
    }
    if (s.blocksDestroyed != 0) {
        count(uiid::text::kResultBlocks, s.blocksDestroyed);
    }
    if (s.ballsCreated != 0) {
        count(uiid::text::kResultBalls, s.ballsCreated);
    }
    if (s.shotsFired != 0) {
        count(uiid::text::kResultShots, s.shotsFired);
    }
    if (s.capsulesCaught != 0) {
        count(uiid::text::kResultCapsules, s.capsulesCaught);
    }
    if (s.freeBallDistance > 0.0f) {
        distance(uiid::text::kResultFreeBallDistance, s.freeBallDistance);
    }
    if (s.batDistance > 0.0f) {
        distance(uiid::text::kResultBatDistance, s.batDistance);
    }
    if (s.pathBallDistance > 0.0f) {
        distance(uiid::text::kResultCarriedBallDistance, s.pathBallDistance);
    }

    // Both labels start transparent; the first update sets their alphas.
    if (fadingLabel) {
        fadingLabel->alpha = 0;
    }
    if (incomingLabel) {
        incomingLabel->alpha = 1;
    }
    if (lineCount >= 1) {
        show(incomingLabel, m_lines[0]);
        nextLine = lineCount == 1 ? 0 : 1;
    }
}

void ResultsPanel::update(int elapsedMs) {
    cycleTimer -= float(elapsedMs) / 1000.0f;
    if (cycleTimer <= 0.0f) {
        // The clock is set afresh, not added to, so time beyond its end is dropped and one update
        // moves on by at most one line, even after a long frame.
        cycleTimer = kLineSeconds;
        if (fadingLabel) {
            // The incoming text has to be handed over before the next line replaces it below.
            fadingLabel->setText(incomingLabel ? incomingLabel->text() : u"", true);
        }
        if (lineCount > 0) {
            show(incomingLabel, m_lines[nextLine]);
            nextLine = nextLine + 1 == lineCount ? 0 : nextLine + 1;
        }
    }
    // While more than a second is left, c is 1: the fading label stays at 256 and the incoming one
    // at 0. With 0.25 s left the alphas are 64 and 192, so the two always add up to about 256.
    const float c = std::min(cycleTimer, 1.0f);
    if (fadingLabel) {
        fadingLabel->alpha = std::int32_t(c * 256.0f);
    }
    if (incomingLabel) {
        incomingLabel->alpha = std::int32_t((1.0f - c) * 256.0f);
    }
    UiElement::update(elapsedMs);
}
