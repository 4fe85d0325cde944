#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "assets/ui/UiIds.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "render/Texture.h"
#include "shell/GameResources.h"
#include "shell/HelpModelView.h"
#include "shell/HelpPanel.h"
#include "shell/WorldBanks.h"
#include "tests/shell_ui/ShellUiFixture.h"
#include "ui/UiElement.h"
#include "ui/UiElements.h"
#include "ui/UiResources.h"

namespace {

UiElement* find(int id) {
    return gUiResources->trees.findElement(id);
}

bool enabled(const UiElement* e) {
    return (e->flags & kUiEnabled) != 0;
}

// The model views on a page, by the name id of the host each lies over.
std::map<int, std::int32_t> viewsOn(UiElement* page) {
    std::map<int, std::int32_t> out;
    for (UiElement* child = page->firstChild(); child; child = child->nextSibling()) {
        if (child->typeId() != kUiTypeHelpModelView) {
            continue;
        }
        for (UiElement* other = page->firstChild(); other; other = other->nextSibling()) {
            if (other != child && other->nameId != 0 && other->x == child->x &&
                other->y == child->y && other->w == child->w && other->h == child->h) {
                out[other->nameId] = static_cast<HelpModelView*>(child)->modelKind;
            }
        }
    }
    return out;
}

class HelpPanelTest : public ::testing::Test {
protected:
    HelpPanelTest() : ui([] { return compileGameUi({"toolkit.uis", "panels_help.uis"}); }) {}
    ~HelpPanelTest() override {
        delete gWorldSets[kBankEgypt];
        gWorldSets[kBankEgypt] = nullptr;
    }

    HelpPanel& make() {
        host = find(uiid::element::kHelpPageHost);
        EXPECT_NE(host, nullptr);
        return *new HelpPanel(*host);
    }

    ShellUi ui;
    UiElement* host = nullptr;
};

} // namespace

TEST_F(HelpPanelTest, TakesItsFourPagesOutOfTheTreesAndShowsTheFirst) {
    const int pageIds[HelpPanel::kPageCount] = {
        uiid::element::kHelpPagePlaying, uiid::element::kHelpPageField,
        uiid::element::kHelpPageBallPowerUps, uiid::element::kHelpPageCarPowerUps};
    std::vector<UiElement*> pages;
    for (const int id : pageIds) {
        pages.push_back(find(id));
        ASSERT_NE(pages.back(), nullptr) << id;
    }
    HelpPanel& panel = make();
    EXPECT_EQ(panel.parent(), host);
    EXPECT_FLOAT_EQ(panel.w, host->w);
    EXPECT_FLOAT_EQ(panel.h, host->h);
    EXPECT_EQ(panel.currentPage, 0);
    for (int n = 0; n < HelpPanel::kPageCount; ++n) {
        EXPECT_EQ(panel.page(n), pages[std::size_t(n)]);
        EXPECT_EQ(pages[std::size_t(n)]->parent(), n == 0 ? &panel : nullptr) << "page " << n;
        EXPECT_EQ(find(pageIds[n]), n == 0 ? pages[0] : nullptr)
            << "only the shown page is still in a tree";
    }
}

// Previous and next step through the pages; each arrow is enabled exactly while there is a page
// its way, and at the ends a step changes nothing.
TEST_F(HelpPanelTest, HelpArrows) {
    HelpPanel& panel = make();
    ASSERT_NE(panel.previousArrow, nullptr);
    ASSERT_NE(panel.nextArrow, nullptr);
    EXPECT_EQ(panel.previousArrow, find(uiid::element::kHelpPreviousButton));
    EXPECT_EQ(panel.nextArrow, find(uiid::element::kHelpNextButton));
    const struct {
        void (HelpPanel::*step)();
        int page;
    } cases[] = {
        {&HelpPanel::previousPage, 0}, // nothing before the first page
        {&HelpPanel::nextPage, 1},     {&HelpPanel::nextPage, 2},
        {&HelpPanel::nextPage, 3},     {&HelpPanel::nextPage, 3}, // nothing after the last
        {&HelpPanel::previousPage, 2}, {&HelpPanel::firstPage, 0},
    };
    for (const auto& c : cases) {
        (panel.*c.step)();
        ASSERT_EQ(panel.currentPage, c.page);
        UiElement* const shown = panel.page(c.page);
        EXPECT_EQ(shown->parent(), &panel);
        EXPECT_FLOAT_EQ(shown->x, 0.0f);
        EXPECT_FLOAT_EQ(shown->y, 0.0f);
        int pagesShown = 0;
        for (int n = 0; n < HelpPanel::kPageCount; ++n) {
            pagesShown += panel.page(n)->parent() != nullptr;
        }
        EXPECT_EQ(pagesShown, 1) << "page " << c.page;
        EXPECT_EQ(enabled(panel.previousArrow), c.page > 0) << "page " << c.page;
        EXPECT_EQ(enabled(panel.nextArrow), c.page < 3) << "page " << c.page;
        // The arrow's caption dims with it.
        EXPECT_EQ(enabled(panel.nextArrow->firstChild()->nextSibling()), c.page < 3);
    }
    panel.showPage(-1);
    EXPECT_EQ(panel.currentPage, -1);
    EXPECT_FALSE(enabled(panel.previousArrow));
    EXPECT_FALSE(enabled(panel.nextArrow));
    EXPECT_EQ(panel.firstChild(), nullptr) << "no page is shown";
}

// Each page gets the views of its models, each lying exactly over a host of the page: the car
// and the ball, the two block shapes, and the twenty capsules, ten to a page, each once.
TEST_F(HelpPanelTest, EveryModelHostGetsItsView) {
    HelpPanel& panel = make();
    namespace E = uiid::element;
    const std::map<int, std::int32_t> playing = {{E::kHelpCarHost, HelpModelView::kCar},
                                                 {E::kHelpBallHost, HelpModelView::kBall}};
    const std::map<int, std::int32_t> field = {
        {E::kHelpBumperHost, HelpModelView::kBumper},
        {E::kHelpRailTargetHost, HelpModelView::kRailTarget}};
    EXPECT_EQ(viewsOn(panel.page(0)), playing);
    EXPECT_EQ(viewsOn(panel.page(1)), field);
    std::vector<int> capsules(kPowerUpTypeCount, 0);
    for (int n = 2; n < HelpPanel::kPageCount; ++n) {
        const std::map<int, std::int32_t> views = viewsOn(panel.page(n));
        EXPECT_EQ(views.size(), 10u) << "page " << n;
        for (const auto& [hostId, kind] : views) {
            ASSERT_GE(kind, 0) << hostId;
            ASSERT_LT(kind, kPowerUpTypeCount) << hostId;
            ++capsules[std::size_t(kind)];
        }
    }
    EXPECT_EQ(capsules, std::vector<int>(kPowerUpTypeCount, 1));
}

// The first page shows a level of the Egypt world when the sets are loaded; without it the
// definition's own picture stays.
TEST_F(HelpPanelTest, FirstPageShowsTheFifthEgyptLevel) {
    auto* const picture = static_cast<UiImage*>(find(uiid::element::kHelpLevelPicture));
    ASSERT_NE(picture, nullptr);
    auto level = std::make_unique<Level>();
    level->preview.width = 128;
    level->preview.height = 128;
    level->preview.pixels = std::make_unique<std::uint32_t[]>(128 * 128);
    gWorldSets[kBankEgypt] = new LevelSet;
    gWorldSets[kBankEgypt]->setLevelAt(4, std::move(level));
    make();
    ASSERT_NE(picture->texture, nullptr);
    EXPECT_EQ(picture->texture->width, 128u);
    EXPECT_FLOAT_EQ(picture->sourceRect.w, 128.0f);
    EXPECT_FLOAT_EQ(picture->sourceRect.h, 128.0f);
}

TEST_F(HelpPanelTest, WithoutTheLevelTheDefinitionsPictureStays) {
    auto* const picture = static_cast<UiImage*>(find(uiid::element::kHelpLevelPicture));
    ASSERT_NE(picture, nullptr);
    Texture* const own = picture->texture;
    const RectF ownRect = picture->sourceRect;
    gWorldSets[kBankEgypt] = new LevelSet; // slot 4 empty
    make();
    EXPECT_EQ(picture->texture, own);
    EXPECT_FLOAT_EQ(picture->sourceRect.w, ownRect.w);
}

namespace {

// The screens' side of help: the commands the front end and the play screen turn into pages.
struct HelpScreen {
    void onCommand(int id) {
        commands.push_back(id);
        if (id == 224) {
            panel->firstPage();
        } else if (id == 226) {
            panel->nextPage();
        } else if (id == 227) {
            panel->previousPage();
        }
    }
    HelpPanel* panel = nullptr;
    std::vector<int> commands;
};

} // namespace

// List 224 brings help in and arms its buttons once it has landed: the arrows and the tabs turn
// the pages, Back sends 225 and takes every command off.
TEST_F(HelpPanelTest, HelpRunsOnItsOwnLists) {
    HelpScreen screen;
    screen.panel = &make();
    ui.context.setHandler(&screen);
    screen.panel->showPage(3);
    ui.context.runActionList(uiid::list::kShowHelp);
    ui.steps(25);
    for (const int tree :
         {uiid::tree::kHelpFrame, uiid::tree::kHelpTabs, uiid::tree::kHelpArrows}) {
        EXPECT_EQ(gUiResources->trees.get(tree)->parent(), gUiRoot) << "tree " << tree;
    }
    EXPECT_EQ(screen.panel->currentPage, 0);

    auto click = [&](int id) {
        const UiElement* e = find(id);
        gUiRoot->dispatchClick(int(e->absX + e->w / 2), int(e->absY + e->h / 2), ui.context);
        ui.steps(1);
    };
    click(uiid::element::kHelpNextButton);
    EXPECT_EQ(screen.panel->currentPage, 1);
    click(uiid::element::kHelpTabPowerUps);
    EXPECT_EQ(screen.panel->currentPage, 2);
    click(uiid::element::kHelpNextButton);
    EXPECT_EQ(screen.panel->currentPage, 3);
    click(uiid::element::kHelpTabField);
    EXPECT_EQ(screen.panel->currentPage, 1);
    click(uiid::element::kHelpPreviousButton);
    EXPECT_EQ(screen.panel->currentPage, 0);
    click(uiid::element::kHelpTabPlaying);
    EXPECT_EQ(screen.panel->currentPage, 0);

    screen.commands.clear();
    click(uiid::element::kHelpBackButton);
    EXPECT_EQ(screen.commands, std::vector<int>{225});
    EXPECT_EQ(find(uiid::element::kHelpBackButton)->commandId, -1);
    EXPECT_EQ(find(uiid::element::kHelpTabField)->commandId, -1);
    ui.context.playAnimation(gUiResources->animations.get(uiid::anim::kHelpOut), false);
    ui.steps(20);
    EXPECT_EQ(gUiResources->trees.get(uiid::tree::kHelpFrame)->parent(), nullptr);
    EXPECT_EQ(gUiResources->trees.get(uiid::tree::kHelpArrows)->parent(), nullptr);
}

// The arrows lie in a tree of their own, which may be freed before the panel's (the UI definition
// frees its trees in index order): the panel must not touch them as it goes (the sanitizer build
// sees it).
TEST_F(HelpPanelTest, IsFreedAfterTheArrowsTree) {
    make();
    delete gUiResources->trees.set(uiid::tree::kHelpArrows, nullptr);
    delete gUiResources->trees.set(uiid::tree::kHelpFrame, nullptr);
}
