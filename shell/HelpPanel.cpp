/*
 * Builds the pages of the help screen and switches between them. The constructor finds the pages
 * by id, lays model views over their host elements, puts a level picture on the first page and
 * shows page 0. Paging then goes through showPage, which takes the pages out of the element tree
 * and attaches the wanted one. The panel keeps pointers to all its pages, so it can free those
 * that are not in the tree.
 */
#include "shell/HelpPanel.h"

#include "assets/ui/UiIds.h"
#include "level/LevelSet.h"
#include "shell/GameResources.h"
#include "shell/HelpModelView.h"
#include "shell/WorldBanks.h"
#include "ui/UiElements.h"
#include "ui/UiResources.h"

namespace {

// The level whose picture the first page shows: slot 4 of the Egypt world.
constexpr int kPictureBank = kBankEgypt;
constexpr int kPictureSlot = 4;
constexpr float kPictureSize = 128.0f;

struct ViewPlace {
    int host;          // name id of the element the view lies over
    std::int32_t kind; // HelpModelView::modelKind
};

// The views of each page, in the order they are made.
constexpr ViewPlace kPlayingViews[] = {
    {uiid::element::kHelpCarHost, HelpModelView::kCar},
    {uiid::element::kHelpBallHost, HelpModelView::kBall},
};
constexpr ViewPlace kFieldViews[] = {
    {uiid::element::kHelpBumperHost, HelpModelView::kBumper},
    {uiid::element::kHelpRailTargetHost, HelpModelView::kRailTarget},
};
constexpr ViewPlace kBallPowerUpViews[] = {
    {uiid::element::kHelpCapsule2, 2},   {uiid::element::kHelpCapsule1, 1},
    {uiid::element::kHelpCapsule0, 0},   {uiid::element::kHelpCapsule8, 8},
    {uiid::element::kHelpCapsule4, 4},   {uiid::element::kHelpCapsule3, 3},
    {uiid::element::kHelpCapsule17, 17}, {uiid::element::kHelpCapsule5, 5},
    {uiid::element::kHelpCapsule7, 7},   {uiid::element::kHelpCapsule6, 6},
};
constexpr ViewPlace kCarPowerUpViews[] = {
    {uiid::element::kHelpCapsule13, 13}, {uiid::element::kHelpCapsule14, 14},
    {uiid::element::kHelpCapsule12, 12}, {uiid::element::kHelpCapsule10, 10},
    {uiid::element::kHelpCapsule11, 11}, {uiid::element::kHelpCapsule15, 15},
    {uiid::element::kHelpCapsule9, 9},   {uiid::element::kHelpCapsule18, 18},
    {uiid::element::kHelpCapsule19, 19}, {uiid::element::kHelpCapsule16, 16},
};

// N is deduced from the table, so tables of different lengths need no separate count. A page that
// wasn't found is skipped as a whole.
template <std::size_t N> void placeViews(UiElement* page, const ViewPlace (&views)[N]) {
    if (!page) {
        return;
    }
    for (const ViewPlace& v : views) {
        // A host missing from the page comes back as null, for which placeOver makes nothing. The
        // result can be ignored because the host's parent owns the view.
        HelpModelView::placeOver(page->findChild(std::int16_t(v.host)), v.kind);
    }
}

} // namespace

HelpPanel::HelpPanel(UiElement& host) : UiElement(0.0f, 0.0f, host.w, host.h) {
    m_pages = {findUiElement(uiid::element::kHelpPagePlaying), findUiElement(uiid::element::kHelpPageField),
               findUiElement(uiid::element::kHelpPageBallPowerUps),
               findUiElement(uiid::element::kHelpPageCarPowerUps)};
    // The views join their hosts' parents inside the pages, so they are attached, detached and
    // freed along with the page.
    placeViews(m_pages[0], kPlayingViews);
    placeViews(m_pages[1], kFieldViews);
    placeViews(m_pages[2], kBallPowerUpViews);
    placeViews(m_pages[3], kCarPowerUpViews);

    UiElement* const picture =
        m_pages[0] ? m_pages[0]->findChild(uiid::element::kHelpLevelPicture) : nullptr;
    // The type is checked because the cast to UiImage below is unchecked.
    if (picture && picture->typeId() == kUiTypeImage) {
        const LevelSet* const set = gWorldSets[kPictureBank];
        // Without that level the definition's own picture stays.
        if (Texture* const texture =
                m_picture.make(0, set ? set->levelAt(kPictureSlot) : nullptr)) {
            UiImage* const image = static_cast<UiImage*>(picture);
            image->texture = texture;
            // The source rectangle is replaced together with the texture, since the old one was
            // chosen for the definition's own picture; this one covers 128 x 128 from the corner.
            image->sourceRect = RectF{0.0f, 0.0f, kPictureSize, kPictureSize};
        }
    }

    // The arrows have to be looked up before showPage runs, because it sets their enabled state
    // for the first page.
    previousArrow = findUiElement(uiid::element::kHelpPreviousButton);
    nextArrow = findUiElement(uiid::element::kHelpNextButton);
    showPage(0);
    host.addChild(this);
}

HelpPanel::~HelpPanel() {
    // The arrows are left alone: their tree may be freed before this one.
    detachPages();
    // The pages are out of every parent by now, so each is freed once, here. A page still attached
    // would also be among the children the base class owns.
    for (UiElement*& p : m_pages) {
        delete p;
        p = nullptr;
    }
}

UiElement* HelpPanel::page(int n) const {
    // An index out of range gives null, so showPage can be called with -1 to show no page.
    return n >= 0 && n < kPageCount ? m_pages[std::size_t(n)] : nullptr;
}

void HelpPanel::detachPages() {
    for (UiElement* p : m_pages) {
        // Asks the page for its parent instead of assuming this panel, as a page may still hang
        // where it was defined before its first showing.
        if (p && p->parent()) {
            p->parent()->removeChild(p);
        }
    }
}

void HelpPanel::showPage(int n) {
    // The number is stored without a range check. With -1 nothing is attached and both arrows are
    // disabled; with 0 only the next arrow can be used.
    currentPage = n;
    detachPages();
    const bool shown = n >= 0;
    if (UiElement* const p = page(n)) {
        // A page may carry a position from its definition; zero puts it at the panel's corner.
        p->x = 0.0f;
        p->y = 0.0f;
        addChild(p);
    }
    if (previousArrow) {
        previousArrow->setEnabled(shown && n > 0);
    }
    if (nextArrow) {
        nextArrow->setEnabled(shown && n < kPageCount - 1);
    }
}

void HelpPanel::previousPage() {
    // Stops at the first page without wrapping, and does nothing from -1.
    if (currentPage > 0) {
        showPage(currentPage - 1);
    }
}

void HelpPanel::nextPage() {
    // Stops at the last page. From -1, where no page is shown, this opens page 0.
    if (currentPage < kPageCount - 1) {
        showPage(currentPage + 1);
    }
}
