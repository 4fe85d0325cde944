#pragma once

#include <array>
#include <cstdint>

#include "shell/LevelPreviewTextures.h"
#include "ui/UiElement.h"

// The help screen: four pages of the UI definition shown one at a time, with a previous and a
// next arrow that are enabled only where there is a page that way. The panel takes the pages out
// of the definition's trees on its first showPage and owns them from then on; it puts the 3D
// views of the game's models on them itself (HelpModelView). The front-end and play screens
// call firstPage, nextPage and previousPage from their command handlers. Main thread only.
//
// UI elements used: the pages 1577, 1586, 1595 and 1619; on them the model hosts 1578 (the car),
// 1583 (the ball), 1587 (the bumper), 1589 (the Rail Target), the capsule hosts 1600-1642 and
// the picture 1580 (an image element: the preview of the fifth Egypt level, when it is loaded);
// the arrows 1536
// and 1539.
class HelpPanel : public UiElement {
public:
    static constexpr int kPageCount = 4;

    // Covers host (0, 0, host w, host h); finds the pages and arrows, makes the model views,
    // shows page 0 and is appended to host last. A page or an element the definition lacks is
    // left out.
    explicit HelpPanel(UiElement& host);
    // Takes the pages out of the panel and deletes them with their views. The arrows are not
    // touched: the UI definition may free their tree before the panel's.
    ~HelpPanel() override;

    std::int32_t typeId() const override { return kUiTypeHelpPanel; }
    UiElement* clone() const override { return nullptr; }

    // Takes every page out of its parent; then shows page n at (0, 0) in the panel with the
    // previous arrow enabled when n > 0 and the next one when n < kPageCount - 1; n < 0 shows no
    // page and disables both arrows.
    void showPage(int n);
    void firstPage() { showPage(0); }
    // One page back or on; nothing on the first or the last page.
    void previousPage();
    void nextPage();

    UiElement* page(int n) const;

    std::int32_t currentPage = -1;      // -1: none
    UiElement* previousArrow = nullptr; // UI element 1536, borrowed (enabled by showPage)
    UiElement* nextArrow = nullptr;     // UI element 1539, borrowed

private:
    // Takes every page out of its parent.
    void detachPages();

    std::array<UiElement*, kPageCount> m_pages{}; // owned once showPage has taken them
    LevelPreviewTextures m_picture{1};            // the first page's level picture
};
