// The player list of the profile page: which rows show whom, the new-player row, the arrows,
// the selection, picking a row, and the list forgetting the profiles it frees.

#include <filesystem>
#include <string>
#include <vector>

#include "assets/ui/UiIds.h"
#include "platform/InputState.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "tests/panels_profile/ProfilePageTestSupport.h"
#include "ui/UiLabel.h"
#include "ui/UiWidgets.h"

namespace {

struct RowsCase {
    const char* name;
    int profiles;                     // named P0, P1, ... (the list's order)
    int current;                      // made current before the refresh; -1: none
    int scrollDowns;                  // scrollDown after the refresh
    std::vector<std::u16string> rows; // the three labels; "+" stands for the new-player row
    const char* rowEnabled;           // 'y' or 'n' per row
    bool up;
    bool down;
    int selected; // the rows group's selection
};

TEST_F(ProfilePageTest, RowsShowThreeProfilesAtATimeWithTheNewPlayerRowAfterTheLast) {
    ASSERT_NE(panel, nullptr);
    // Refreshing scrolls to the current profile, as far as two rows before the end.
    const std::vector<RowsCase> cases = {
        {"5, the last current", 5, 4, 0, {u"P3", u"P4", u"+"}, "yyy", true, false, 1},
        {"5, the first current", 5, 0, 0, {u"P0", u"P1", u"P2"}, "yyy", false, true, 0},
        {"5, scrolled past the end", 5, 0, 9, {u"P3", u"P4", u"+"}, "yyy", true, false, -1},
        {"none", 0, -1, 0, {u"+", u"", u""}, "ynn", false, false, -1},
        {"3", 3, 0, 0, {u"P0", u"P1", u"P2"}, "yyy", false, true, 0},
        {"3, scrolled down once", 3, 0, 1, {u"P1", u"P2", u"+"}, "yyy", true, false, -1},
        {"3, the second current", 3, 1, 0, {u"P1", u"P2", u"+"}, "yyy", true, false, 0},
    };
    const std::u16string newRow = uiText(uiid::text::kNewProfileRow);
    ASSERT_FALSE(newRow.empty());
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (int i = 0; i < c.profiles; ++i) {
            names.push_back(std::string("P").append(std::to_string(i)));
        }
        std::filesystem::remove_all(startDir + "/profiles");
        std::filesystem::create_directory(startDir + "/profiles");
        saveProfiles(names);
        gProfileList.selectByIndex(c.current);
        panel->refresh();
        for (int k = 0; k < c.scrollDowns; ++k) {
            panel->scrollDown();
        }
        static constexpr int kRows[3] = {uiid::element::kProfileRow0, uiid::element::kProfileRow1,
                                         uiid::element::kProfileRow2};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(rowText(k), c.rows[k] == u"+" ? newRow : c.rows[k]) << "row " << k;
            EXPECT_EQ(enabled(kRows[k]), c.rowEnabled[k] == 'y') << "row " << k;
        }
        EXPECT_EQ(enabled(uiid::element::kScrollUpButton), c.up);
        EXPECT_EQ(enabled(uiid::element::kScrollDownButton), c.down);
        EXPECT_EQ(rows->selectedIndex(), c.selected);
    }
}

TEST_F(ProfilePageTest, ScrollingUpStopsAtTheFirstProfile) {
    ASSERT_NE(panel, nullptr);
    saveProfiles({"P0", "P1", "P2", "P3"});
    gProfileList.selectByIndex(3);
    panel->refresh();
    EXPECT_EQ(panel->scrollTop, 2);
    for (int k = 0; k < 4; ++k) {
        panel->scrollUp();
    }
    EXPECT_EQ(panel->scrollTop, 0);
    EXPECT_EQ(rowText(0), u"P0");
    EXPECT_FALSE(enabled(uiid::element::kScrollUpButton));
    EXPECT_TRUE(enabled(uiid::element::kScrollDownButton));
}

TEST_F(ProfilePageTest, PickingARowMakesItsProfileCurrentAndTheLastRowAsksForAName) {
    ASSERT_NE(panel, nullptr);
    saveProfiles({"Anna", "Bob"});
    gProfileList.selectByIndex(0);
    panel->refresh();
    panel->show(); // the first show of the page fills the details
    ASSERT_EQ(gShownProfile, gProfileList.at(0));

    // Another profile: the page fades its details out, and the animation's data brings them
    // back filled with the new profile (command 168).
    panel->pickRow(1);
    EXPECT_EQ(gProfileList.current(), gProfileList.at(1));
    EXPECT_EQ(rows->selectedIndex(), 1);
    EXPECT_TRUE(playing(uiid::anim::kProfileChanged));
    EXPECT_EQ(textOf(uiid::element::kProfileName), u"Anna");
    for (int k = 0; k < 10; ++k) {
        run(100);
    }
    EXPECT_FALSE(playing(uiid::anim::kProfileChanged));
    EXPECT_EQ(gShownProfile, gProfileList.at(1));
    EXPECT_EQ(textOf(uiid::element::kProfileName), u"Bob");

    // The row after the last profile opens the message box with the name dialog over it.
    gInput->pushKey(65);
    panel->pickRow(2);
    EXPECT_EQ(gProfileList.current(), gProfileList.at(1));
    EXPECT_TRUE(playing(uiid::anim::kMessageOpen));
    EXPECT_TRUE(playing(uiid::anim::kNameDialogIn));
    EXPECT_EQ(gUiFocusedEntry, entry);
    EXPECT_EQ(gInput->keyCount, 0) << "keys typed before the dialog are dropped";
}

TEST_F(ProfilePageTest, TheListForgetsTheProfilesItFrees) {
    ASSERT_NE(panel, nullptr);
    saveProfiles({"Anna"});
    gProfileList.selectByIndex(0);
    panel->refresh();
    panel->show();
    ASSERT_NE(gShownProfile, nullptr);
    ASSERT_NE(gLastShownProfile, nullptr);
    gProfileList.rescan();
    EXPECT_EQ(gShownProfile, nullptr);
    EXPECT_EQ(gLastShownProfile, nullptr);
    // Nothing is drawn of a freed profile.
    panel->render(&renderer);
}

} // namespace
