// Making and deleting players through the name dialog and the message box.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/ui/UiIds.h"
#include "os/files/Files.h"
#include "shell/GameSettings.h"
#include "shell/MessageBox.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "tests/panels_profile/ProfilePageTestSupport.h"
#include "ui/UiLabel.h"
#include "ui/UiWidgets.h"

namespace {

// Plays the creation and deletion of players from question to result, checking the files on disk,
// the profile list, the page's texts and the running animations together. The tests call the panel
// directly and answer messages through the callback in gMessageAnswer, where 0 keeps the box open
// and 1 closes it. Commands to the front end and calls to the hooks are recorded for checking.
// Dialogs join and leave the tree through animations, so a test settles the UI before it looks at
// their parents.
int filesIn(const std::string& folder) {
    int n = 0;
    // With an error code the iterator does not throw: a path that is missing or is not a folder
    // gives an empty range, and the count is 0.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        n += entry.is_regular_file() ? 1 : 0;
    }
    return n;
}

// These live outside the fixture so that the hooks' captureless lambdas can reach them. They
// outlast a single test, which is why the constructor resets both.
bool sNewProfileFlow = false;
int sNameShown = 0;

class ProfileFlowsTest : public ProfilePageTest {
protected:
    ProfileFlowsTest() {
        sNewProfileFlow = false;
        sNameShown = 0;
        ProfilePanelHooks hooks;
        hooks.newProfileFlow = [] { return sNewProfileFlow; };
        hooks.showPlayerName = [] { ++sNameShown; };
        setProfilePanelHooks(hooks);
    }
    // Runs the UI until every animation has ended (at most ten seconds).
    void settle() {
        // The limit keeps an endless animation from hanging the test. When it is reached the loop
        // just stops, without reporting a failure.
        for (int k = 0; k < 100 && scheduler.playCount() > 0; ++k) {
            run(100);
        }
    }
    // The answer of the message on show to a button, as the box passes it on.
    static int answer(int button) {
        // The callback is copied before the call because answering can put up another message,
        // which replaces the global. With no callback the result is -1, distinct from both real
        // answers.
        const MessageAnswer callback = gMessageAnswer;
        return callback ? callback(button) : -1;
    }
    bool sent(int command) const {
        return std::find(frontEnd.ids.begin(), frontEnd.ids.end(), command) != frontEnd.ids.end();
    }
};

TEST_F(ProfileFlowsTest, CreatingAPlayer) {
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char* name;
        const char16_t* typed;
        bool folderWritable;
        bool newProfileFlow;
        int refusal; // the message's text; 0: made
    };
    const Case cases[] = {
        {"a name taken, in other capitals", u"aNNA", true, false, uiid::text::kPlayerExists},
        {"a folder that cannot be written", u"Bob", false, false, uiid::text::kPlayerNotWritten},
        {"a new name, from the list", u"Cy", true, false, 0},
        {"a new name, the first player of a new game", u"Di", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = startDir + "/profiles";
        // Each case starts from a fresh folder holding only Anna. This call also removes the plain
        // file that the unwritable case leaves in the folder's place, which would otherwise block
        // create_directory.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        saveProfiles({"Anna"});
        gProfileList.selectByIndex(0);
        panel->refresh();
        panel->show();
        settle();
        if (!c.folderWritable) {
            // Not a folder at all: nothing can be written into it, whoever runs the test.
            std::filesystem::remove_all(folder);
            // The temporary stream closes at the end of this statement, so the file is in place
            // before the panel tries to write below it.
            std::ofstream(folder) << "x";
        }
        sNewProfileFlow = c.newProfileFlow;
        frontEnd.ids.clear();
        panel->askName(c.typed, true);
        ASSERT_EQ(gUiFocusedEntry, entry);
        settle();

        const bool made = panel->createProfile(entry->text());
        EXPECT_EQ(made, c.refusal == 0);
        if (!made) {
            EXPECT_EQ(messageTitle(), uiText(uiid::text::kNewPlayerTitle));
            EXPECT_EQ(messageText(), uiText(c.refusal));
            // In the name clash the one file is Anna's own. In the unwritable case the path is a
            // plain file, so filesIn finds nothing to list and gives 0.
            EXPECT_EQ(filesIn(folder), c.folderWritable ? 1 : 0) << "nothing written";
            EXPECT_EQ(gProfileList.current()->name.view(), "Anna");
            // The message shows: the name dialog over the box has stepped aside.
            UiElement* const dialog = resources.trees.get(uiid::tree::kNameDialog);
            // The dialog stays in the tree until its leaving animation has ended, so its parent is
            // null only after this.
            settle();
            EXPECT_EQ(dialog->parent(), nullptr);
            // OK on the message goes back to the name, which is still there to be changed.
            gUiFocusedEntry = nullptr;
            EXPECT_EQ(answer(2), 0) << "the box stays open";
            // The focus was cleared just before the answer, so finding the entry focused here
            // proves that the callback gave it back.
            EXPECT_EQ(gUiFocusedEntry, entry);
            EXPECT_TRUE(playing(uiid::anim::kNameDialogIn));
            EXPECT_EQ(std::u16string(entry->text()), c.typed);
            settle();
            EXPECT_EQ(dialog->parent(), gUiRoot) << "the dialog is back over the box";
            continue;
        }
        // Each UTF-16 unit is narrowed to one char, which is correct only while the names in the
        // table are plain ASCII.
        const std::string name(std::u16string_view(c.typed).begin(),
                               std::u16string_view(c.typed).end());
        EXPECT_TRUE(os::fileExists(folder + "/" + name + ".twp"));
        EXPECT_EQ(gProfileList.count(), 2);
        ASSERT_NE(gProfileList.current(), nullptr);
        EXPECT_EQ(gProfileList.current()->name.view(), name);
        EXPECT_EQ(gDefaultProfileName.view(), name);
        EXPECT_TRUE(playing(uiid::anim::kMessageClose));
        // Only a player made during the new game flow brings the profile page in; one made from
        // the list finds the page already there.
        EXPECT_EQ(playing(uiid::anim::kProfileIn), c.newProfileFlow);
        // A fatal check, because the index is used for the row lookup on the next line and -1
        // would mean that no row is selected.
        ASSERT_GE(rows->selectedIndex(), 0);
        EXPECT_EQ(rowText(rows->selectedIndex()), c.typed);
        settle();
        EXPECT_EQ(textOf(uiid::element::kProfileName), c.typed);
        EXPECT_EQ(resources.trees.get(uiid::tree::kNameDialog)->parent(), nullptr)
            << "the name dialog left with the box";
    }
}

TEST_F(ProfileFlowsTest, DeletingPlayersDownToTheLast) {
    ASSERT_NE(panel, nullptr);
    saveProfiles({"Anna", "Bob"});
    gProfileList.selectByIndex(0);
    panel->refresh();
    panel->show();
    settle();

    // No to the first question keeps the player.
    panel->askDelete();
    EXPECT_EQ(messageTitle(), u"Anna");
    EXPECT_EQ(messageText(), uiText(uiid::text::kDeletePlayerQuestion));
    // Button 2 is No here: the result 1 closes the box at once, with no second question.
    EXPECT_EQ(answer(2), 1);
    EXPECT_TRUE(os::fileExists(profilesPath("Anna.twp")));

    // Yes to both questions deletes her; Bob becomes current and is shown.
    panel->askDelete();
    EXPECT_EQ(answer(1), 0) << "the second question follows in the same box";
    EXPECT_EQ(messageText(), uiText(uiid::text::kDeletePlayerSure));
    EXPECT_EQ(answer(1), 1);
    EXPECT_FALSE(os::fileExists(profilesPath("Anna.twp")));
    EXPECT_EQ(gProfileList.count(), 1);
    ASSERT_NE(gProfileList.current(), nullptr);
    EXPECT_EQ(gProfileList.current()->name.view(), "Bob");
    EXPECT_EQ(textOf(uiid::element::kProfileName), u"Bob");
    EXPECT_EQ(rowText(0), u"Bob");
    // The count runs from the start of the test, so 1 covers the refused deletion and the
    // completed one together. Deleting the last player raises it to 2.
    EXPECT_EQ(sNameShown, 1);
    // Command 13 goes out only when no player is left; with Bob remaining it must not appear. The
    // recorded ids are not cleared in this test, so the later check relies on this one.
    EXPECT_FALSE(sent(13));
    settle();

    // The last player: the details are emptied, the page leaves and a new player is asked for.
    panel->askDelete();
    EXPECT_EQ(answer(1), 0);
    EXPECT_EQ(answer(1), 1);
    EXPECT_EQ(gProfileList.count(), 0);
    EXPECT_EQ(gProfileList.current(), nullptr);
    // Both pointers have to become null: the list has no current profile, and the page must not go
    // on showing the deleted one.
    EXPECT_EQ(gShownProfile, nullptr);
    for (int id :
         {uiid::element::kProfileName, uiid::element::kWorldName, uiid::element::kLevelName,
          uiid::element::kLevelNumber, uiid::element::kHelmetsOwned, uiid::element::kSkinsOwned,
          uiid::element::kCompletion, uiid::element::kProfileScore}) {
        EXPECT_EQ(textOf(id), u"") << id;
    }
    EXPECT_EQ(gProfileLivesCounter->target, 0);
    EXPECT_EQ(rowText(0), uiText(uiid::text::kNewProfileRow));
    EXPECT_TRUE(playing(uiid::anim::kProfileOut));
    EXPECT_TRUE(sent(13));
    EXPECT_EQ(sNameShown, 2);
}

TEST_F(ProfileFlowsTest, AFileThatWillNotGoIsReportedAndTheAnswerMayTryAgain) {
    ASSERT_NE(panel, nullptr);
    saveProfiles({"Anna"});
    gProfileList.selectByIndex(0);
    panel->refresh();
    panel->show();
    // The file went behind the list's back: there is nothing to remove.
    std::filesystem::remove(profilesPath("Anna.twp"));

    panel->askDelete();
    EXPECT_EQ(answer(1), 0);
    // The second Yes gives 1 after a successful deletion but 0 here, since the same box now has to
    // show the failure.
    EXPECT_EQ(answer(1), 0) << "the failure keeps the box open";
    EXPECT_EQ(messageTitle(), u"Anna");
    EXPECT_EQ(messageText(), uiText(uiid::text::kDeletePlayerFailed));
    // A failed removal leaves the list as it was: Anna stays listed and current although her file
    // is already gone from the disk.
    EXPECT_EQ(gProfileList.count(), 1);
    EXPECT_EQ(answer(2), 1) << "its one button closes it";
    EXPECT_EQ(gProfileList.current()->name.view(), "Anna");
}

} // namespace
