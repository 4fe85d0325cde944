// The profile list: what a rescan takes from the folder, its order, lookups, selection, saving,
// freeing and deleting.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "os/files/Files.h"
#include "shell/GameSettings.h"
#include "shell/NameCharacters.h"
#include "shell/ProfileList.h"
#include "tests/records/RecordsTestSupport.h"

namespace {

// Follows the list from its head and copies each name, so the result stays usable after a rescan
// has freed the profiles.
std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    for (const Profile* p = gProfileList.first(); p != nullptr; p = p->next.get()) {
        names.emplace_back(p->name.view());
    }
    return names;
}

class ProfileListTest : public RecordsTest {
protected:
    // Goes through the real save, so the file is one the game would make. The ASSERT leaves only
    // this helper; the test that called it runs on.
    void saveProfile(const char* name, int score = 0) {
        Profile p(name);
        p.score = score;
        ASSERT_TRUE(p.save());
    }
};

// Ten entries are put in the folder and three survive: anna, Bob and Fay. Each of the others
// breaks one rule, so a rule that stops working shows up as an extra name.
TEST_F(ProfileListTest, RescanTakesOnlyProfilesTheGameCouldHaveMade) {
    saveProfile("Bob");
    saveProfile("anna");
    writeFile(profilesPath("Cy.twp"), {1, 2, 3, 4, 5, 6, 7, 8});     // damaged
    writeNamedProfile("Di.twp", "Bob");                              // another name inside
    writeNamedProfile("abcdefghijklmnopq.twp", "abcdefghijklmnopq"); // 17 characters
    writeNamedProfile("semi;colon.twp", "semi;colon");               // not a name character
    // On POSIX systems a backslash is an ordinary character in a file name, so a file like this
    // can really lie in the folder. The name check has to reject it.
    writeNamedProfile("..\\..\\up.twp", "..\\..\\up");               // separators in a listed name
    writeNamedProfile("notes.txt", "notes");                         // not a profile file
    std::filesystem::create_directory(profilesPath("Eve.twp"));      // a folder
    writeNamedProfile("Fay.TWP", "Fay");                             // the extension in capitals

    EXPECT_EQ(gProfileList.rescan(), 3);
    // Sorted without regard to case; by plain byte values "Bob" would come before "anna".
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"anna", "Bob", "Fay"}));
    EXPECT_EQ(gProfileList.count(), 3);

    // Equal names keep their order: a later "bob" goes after "Bob".
    gProfileList.insertSorted(std::make_unique<Profile>("bob"));
    // Sorts before "anna", which tests the insertion at the head of the list.
    gProfileList.insertSorted(std::make_unique<Profile>("Al"));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Al", "anna", "Bob", "bob", "Fay"}));

    std::filesystem::remove_all(startDir + "/profiles");
    // A rescan drops the old profiles even when it finds no folder, so the list ends up empty and
    // not stale.
    EXPECT_EQ(gProfileList.rescan(), 0) << "no folder, no profiles";
    EXPECT_EQ(gProfileList.first(), nullptr);
}

TEST_F(ProfileListTest, NamesAreCutTo16Characters) {
    // 21 letters go in and A to P stay. The cut is made on construction, so the file name and the
    // name inside the file agree.
    const Profile p("ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(p.name.view(), "ABCDEFGHIJKLMNOP");
    Profile saved("ABCDEFGHIJKLMNOPQRSTU");
    ASSERT_TRUE(saved.save());
    EXPECT_TRUE(os::fileExists(profilesPath("ABCDEFGHIJKLMNOP.twp")));
    ASSERT_EQ(gProfileList.rescan(), 1);
    EXPECT_EQ(gProfileList.at(0)->name.view(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Profile(nullptr).name.view(), "");

    // The characters a name may hold: 115 of them, each once, none that changes a path.
    const std::string_view allowed = kNameCharacters;
    EXPECT_EQ(allowed.size(), 115u);
    // A set drops repeats, so an equal size proves that no character occurs twice.
    EXPECT_EQ(std::set<char>(allowed.begin(), allowed.end()).size(), 115u);
    for (const char c : {'/', '\\', '\'', '"', ':', '*', '\n', '\xE6', '\xFD'}) {
        EXPECT_FALSE(isNameCharacter(c)) << int(c);
    }
    // Letters outside ASCII, a space and a dot are allowed. The name has 8 characters, below the
    // limit of 16 passed here.
    EXPECT_TRUE(isPlainName("\xC0ngel \xFC.", 16));
}

TEST_F(ProfileListTest, LookupsAndSelection) {
    saveProfile("anna", 10);
    saveProfile("Bob", 20);
    ASSERT_EQ(gProfileList.rescan(), 2);
    // Both pointers are borrowed from the list. They hold until freeAll below and must not be used
    // after it.
    Profile* const anna = gProfileList.at(0);
    Profile* const bob = gProfileList.at(1);
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(gProfileList.at(2), nullptr);
    EXPECT_EQ(gProfileList.at(-1), nullptr);
    EXPECT_EQ(gProfileList.find("BOB"), bob);
    EXPECT_EQ(gProfileList.find("nobody"), nullptr);
    EXPECT_EQ(gProfileList.indexOf(bob), 1);
    EXPECT_EQ(gProfileList.indexOf(nullptr), -1);

    bob->lives = 0;
    EXPECT_EQ(gProfileList.selectByIndex(1), bob);
    EXPECT_EQ(bob->lives, 4) << "a finished game gets its lives back";
    EXPECT_EQ(gProfileList.current(), bob);
    EXPECT_EQ(gSelectedProfileName.view(), "Bob");
    // An index outside the list gives null and leaves the selection as it was; a failed selection
    // by name does the same.
    EXPECT_EQ(gProfileList.selectByIndex(7), nullptr);
    EXPECT_EQ(gProfileList.current(), bob);

    anna->lives = -1;
    EXPECT_EQ(gProfileList.selectByName("ANNA"), anna);
    EXPECT_EQ(anna->lives, -1) << "selecting by name leaves the lives";
    // The selected name takes the spelling of the profile and not that of the request, "ANNA".
    EXPECT_EQ(gSelectedProfileName.view(), "anna");
    EXPECT_EQ(gProfileList.selectByName("nobody"), nullptr);
    EXPECT_EQ(gProfileList.current(), anna);

    // Freeing keeps the current player's name for the next start.
    gProfileList.freeAll();
    EXPECT_EQ(gDefaultProfileName.view(), "anna");
    EXPECT_EQ(gProfileList.current(), nullptr);
    EXPECT_EQ(gProfileList.count(), 0);
    // Emptied so that the name seen next can only come from loadSelectedName.
    gSelectedProfileName.assign("");
    gProfileList.loadSelectedName();
    EXPECT_EQ(gSelectedProfileName.view(), "anna");
    gProfileList.rescan();
    // The score also shows that anna was not written while her lives stood at -1, since such a
    // save would have set it to 0.
    EXPECT_EQ(gProfileList.selectByName(gSelectedProfileName.c_str())->score, 10);
}

TEST_F(ProfileListTest, SaveAllWritesTheChangedProfiles) {
    saveProfile("anna");
    saveProfile("Bob");
    ASSERT_EQ(gProfileList.rescan(), 2);
    gProfileList.at(1)->score = 55;
    gProfileList.at(1)->setDirty();
    // The file is removed behind the list's back. Were saveAll to write the unchanged anna as
    // well, the file would be there again.
    std::remove(profilesPath("anna.twp").c_str());
    gProfileList.saveAll();
    EXPECT_FALSE(os::fileExists(profilesPath("anna.twp"))) << "unchanged: not written";
    EXPECT_FALSE(gProfileList.at(1)->dirty);
    // Only Bob has a file now, which is why he moves from index 1 to index 0.
    ASSERT_EQ(gProfileList.rescan(), 1);
    EXPECT_EQ(gProfileList.at(0)->score, 55);
}

TEST_F(ProfileListTest, DeletingAProfile) {
    saveProfile("anna");
    saveProfile("Bob");
    ASSERT_EQ(gProfileList.rescan(), 2);
    // A successful delete finds the file without regard to case, removes it and brings the list up
    // to date.
    EXPECT_TRUE(deleteProfile("ANNA"));
    EXPECT_FALSE(os::fileExists(profilesPath("anna.twp")));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Bob"}));

    // Cy is on the disk but not yet in the list. If a failed delete rescanned, the name would turn
    // up in the last check.
    saveProfile("Cy");
    EXPECT_FALSE(deleteProfile("nobody"));
    EXPECT_FALSE(deleteProfile("../Cy"));
    EXPECT_FALSE(deleteProfile(nullptr));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Bob"})) << "no rescan after a failure";
}

} // namespace
