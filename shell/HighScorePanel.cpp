/*
 * Draws the high-score table in two passes over the same rows. Each render first has layout
 * measure every name and score at the panel's current screen position, because the column widths
 * depend on the widest row, and then draws from the result. Nothing measured is kept between
 * frames, so a changed score or a moved panel shows at the next render.
 */
#include "shell/HighScorePanel.h"

#include <algorithm>

#include "assets/ui/UiIds.h"
#include "shell/HighScoreTable.h"
#include "shell/MenuHelpers.h"
#include "shell/PanelHelpers.h"
#include "ui/BitmapFont.h"
#include "ui/UiResources.h"

HighScorePanel::HighScorePanel(UiElement& host) : UiElement(0.0f, 0.0f, host.w, host.h) {
    host.addChild(this);
}

void HighScorePanel::widenName(std::span<char16_t> out, const char* name) {
    // One more than kMaxNameChars leaves room for the terminating zero beside the longest name.
    const std::span<char16_t> limited = out.first(std::min<std::size_t>(out.size(), kMaxNameChars + 1));
    PanelLine(limited).latin1(name ? name : "");
}

HighScorePanel::Layout HighScorePanel::layout(const HighScoreTable& table, const BitmapFont& font,
                                              float x, float y, float w) {
    Layout out;
    char16_t name[kMaxNameChars + 1];
    char16_t score[kThousandsTextSize];
    float nameWidths[kRows];
    float scoreWidths[kRows];
    out.nameColumn = kMinNameColumn;
    for (int k = 0; k < kRows; ++k) {
        widenName(name, table.rows[k].name.c_str());
        nameWidths[k] = font.measureScaled(name, kScale);
        // Only the column is capped here; nameWidths keeps the full width, from which the second
        // loop works out how far to shrink the name.
        out.nameColumn = std::max(out.nameColumn, std::min(nameWidths[k], kMaxNameWidth));
        formatThousands(score, table.rows[k].score);
        scoreWidths[k] = font.measureScaled(score, kScale);
        out.scoreColumn = std::max(out.scoreColumn, scoreWidths[k]);
    }
    // With w 500, names 200 and scores 60 wide, the block is 308, so left is x + 92, nameX x + 124
    // and scoreX x + 336.
    out.left = x - 4.0f + (w - (out.scoreColumn + out.nameColumn + 48.0f)) / 2.0f;
    out.nameX = out.left + 32.0f;
    out.scoreX = out.nameX + out.nameColumn + 12.0f;
    const float lineHeight = float(font.lineHeight);
    for (int k = 0; k < kRows; ++k) {
        out.rowTop[k] = y + kTop + kRowPitch * float(k);
        float scale = kScale;
        if (nameWidths[k] > kMaxNameWidth) {
            // A name 580 wide gets scale 0.375; with a line height of 40 it then starts 7.5 pixels
            // below its row top.
            scale = std::clamp(kMaxNameWidth / nameWidths[k] * kScale, kMinNameScale, kScale);
        }
        out.nameScale[k] = scale;
        out.nameY[k] = out.rowTop[k] + (kScale * lineHeight - scale * lineHeight) / 2.0f;
        out.scoreLeft[k] = out.scoreX + out.scoreColumn - scoreWidths[k];
    }
    return out;
}

void HighScorePanel::render(Renderer* renderer) {
    const BitmapFont* const font =
        gUiResources ? gUiResources->fonts.get(uiid::font::kHighlight) : nullptr;
    if (!font) {
        return;
    }
    // gUiResources needs no second test, since a non-null font proves it is there.
    const BitmapFont* const placeFont =
        gUiResources->fonts.get(uiid::font::kTooltip);
    const Layout at = layout(gHighScores, *font, absX, absY, w);
    char16_t name[kMaxNameChars + 1];
    char16_t text[kThousandsTextSize];
    for (int k = 0; k < kRows; ++k) {
        if (placeFont) {
            PanelLine(text).number(k + 1).text(u".");
            placeFont->drawText(renderer, text, at.left, at.rowTop[k] + 4.0f);
        }
        widenName(name, gHighScores.rows[k].name.c_str());
        font->drawTextScaled(renderer, name, at.nameX, at.nameY[k], at.nameScale[k],
                             kMaxNameChars);
        formatThousands(text, gHighScores.rows[k].score);
        font->drawTextScaled(renderer, text, at.scoreLeft[k], at.rowTop[k], kScale,
                             BitmapFont::kUnlimited);
    }
}
