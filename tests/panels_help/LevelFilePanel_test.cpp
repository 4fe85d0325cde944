#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/ui/UiIds.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "shell/LevelFilePanel.h"
#include "tests/shell_ui/ShellUiFixture.h"
#include "ui/UiElement.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace fs = std::filesystem;

namespace {

UiElement* find(int id) {
    return gUiResources->trees.findElement(id);
}

std::u16string text(const UiElement* e) {
    return static_cast<const UiLabel*>(e)->text();
}

std::u16string widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// The dialog as the front end shows it (backdrop and dialog on the root), over a levels folder of
// its own.
class LevelFilePanelTest : public ::testing::Test {
protected:
    LevelFilePanelTest() : ui([] { return compileGameUi({"toolkit.uis", "panels_help.uis"}); }) {
        std::string pattern = (fs::temp_directory_path() / "levelfiles-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        gUiRoot->addChild(gUiResources->trees.get(uiid::tree::kFileDialogBackdrop));
        gUiRoot->addChild(gUiResources->trees.get(uiid::tree::kFileDialog));
        panel = new LevelFilePanel(*find(uiid::element::kFileListHost));
        panel->folder = folder + "/";
        ui.steps(1);
    }
    ~LevelFilePanelTest() override {
        gUiFocusedEntry = nullptr;
        fs::remove_all(folder);
    }

    void makeFile(const std::string& name) {
        std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fclose(f);
    }
    // The texts of the rows drawn, top to bottom.
    std::vector<std::u16string> shownRows() {
        panel->render(&ui.renderer);
        std::vector<std::u16string> out;
        for (UiElement* row : panel->rows) {
            if (row->parent() == panel) {
                out.push_back(text(row->firstChild()->nextSibling()));
            }
        }
        return out;
    }
    std::u16string entry() const { return panel->nameEntry->text(); }
    bool okEnabled() const { return (find(uiid::element::kFileOkButton)->flags & kUiEnabled) != 0; }
    // A left press at the middle of row r, as the game loop hands it to the UI, then one step.
    void clickRow(int r) {
        gInput->mouseX = int(panel->absX + panel->rows[std::size_t(r)]->w / 2);
        gInput->mouseY = int(panel->absY + LevelFilePanel::kRowHeight * (float(r) + 0.5f));
        gInput->pressed = kButtonLeft;
        gUiHasMouse = false;
        ui.steps(1);
    }

    ShellUi ui;
    std::string folder;
    LevelFilePanel* panel = nullptr;
};

} // namespace

TEST_F(LevelFilePanelTest, IsBuiltOnTheDialogsElements) {
    UiElement* const host = find(uiid::element::kFileListHost);
    UiElement* const barHost = find(uiid::element::kFileListBarHost);
    EXPECT_EQ(panel->parent(), host);
    EXPECT_FALSE(panel->flags & kUiEnabled) << "the panel handles the mouse itself";
    ASSERT_NE(panel->scrollBar, nullptr);
    EXPECT_TRUE(panel->scrollBar->usable()) << "tree 3 is a whole scroll-bar template";
    EXPECT_EQ(barHost->firstChild(), panel->scrollBar);
    ASSERT_NE(panel->nameEntry, nullptr);
    EXPECT_EQ(panel->nameEntry->parent(), find(uiid::element::kFileNameHost));
    EXPECT_EQ(panel->nameEntry->maxLength(), LevelFilePanel::kNameLength);
    for (int i = 0; i < LevelFilePanel::kRowCount; ++i) {
        const UiElement* row = panel->rows[std::size_t(i)];
        EXPECT_FLOAT_EQ(row->y, 40.0f * float(i));
        EXPECT_FLOAT_EQ(row->w, host->w - barHost->w);
        EXPECT_EQ(row->commandId, 0x7000 + i);
    }
    EXPECT_GE(host->h, 7 * LevelFilePanel::kRowHeight);
}

// An empty folder: no rows, nothing chosen, an empty entry and no OK; typing a name while
// saving turns OK on.
TEST_F(LevelFilePanelTest, EmptyFolder) {
    panel->open(false, u"Anything");
    EXPECT_EQ(panel->nameCount(), 0);
    EXPECT_EQ(panel->selected, -1);
    EXPECT_EQ(entry(), u"");
    ui.steps(1);
    EXPECT_FALSE(okEnabled());
    EXPECT_TRUE(shownRows().empty());
    EXPECT_EQ(text(find(uiid::element::kFileDialogTitle)),
              std::u16string(gUiResources->strings.get(uiid::text::kFileLoadTitle)));
    EXPECT_EQ(text(find(uiid::element::kFileOkCaption)),
              std::u16string(gUiResources->strings.get(uiid::text::kFileLoadCaption)));
    EXPECT_FALSE(find(uiid::element::kFileNameHost)->flags & kUiEnabled);
    EXPECT_EQ(gUiFocusedEntry, nullptr);

    panel->open(true, nullptr);
    EXPECT_EQ(gUiFocusedEntry, panel->nameEntry);
    EXPECT_TRUE(find(uiid::element::kFileNameHost)->flags & kUiEnabled);
    EXPECT_EQ(text(find(uiid::element::kFileDialogTitle)),
              std::u16string(gUiResources->strings.get(uiid::text::kFileSaveTitle)));
    ui.steps(1);
    EXPECT_FALSE(okEnabled());
    for (const char c : std::string("My set")) {
        gInput->pushKey(c);
        ui.steps(1);
    }
    EXPECT_EQ(entry(), u"My set");
    EXPECT_TRUE(okEnabled());
    EXPECT_EQ(panel->chosenName().view(), u"My set");
}

// Ten files: sorted, seven rows at a time; scrolled to the end the rows show files 3 to 9.
TEST_F(LevelFilePanelTest, TenFilesScrolled) {
    for (int i = 9; i >= 0; --i) {
        makeFile("set" + std::to_string(i) + ".plb");
    }
    makeFile("notes.txt");
    panel->open(false, nullptr);
    ASSERT_EQ(panel->nameCount(), 10);
    EXPECT_EQ(panel->scrollBar->maxPosition, 3);
    EXPECT_EQ(panel->selected, 0);
    EXPECT_EQ(entry(), u"set0");
    ui.steps(1);
    EXPECT_TRUE(okEnabled());
    EXPECT_EQ(shownRows(), (std::vector<std::u16string>{u"set0", u"set1", u"set2", u"set3", u"set4",
                                                        u"set5", u"set6"}));
    EXPECT_EQ(panel->group->selectedIndex(), 0);

    panel->scrollBar->position = 3;
    ui.steps(1);
    EXPECT_EQ(shownRows(), (std::vector<std::u16string>{u"set3", u"set4", u"set5", u"set6", u"set7",
                                                        u"set8", u"set9"}));
    EXPECT_EQ(panel->group->selectedIndex(), -1) << "the chosen file is scrolled out of view";
    clickRow(6);
    EXPECT_EQ(panel->selected, 9);
    EXPECT_EQ(entry(), u"set9");
    ui.steps(1);
    EXPECT_EQ(panel->group->selectedIndex(), 6);
}

// The name given to open is found whatever its case, scrolled into view (within range) and
// copied into the entry in the listed spelling.
TEST_F(LevelFilePanelTest, NameInOtherCase) {
    for (const char* name : {"Alpine", "Beach", "Castle", "Desert", "Everglade", "Forest",
                             "Glacier", "Harbour", "Island", "Jungle"}) {
        makeFile(std::string(name) + ".plb");
    }
    makeFile("\xC9t\xE9.plb"); // Latin-1 capital E acute
    const struct {
        const char16_t* given;
        int selected;
        int position;
        const char16_t* shown;
    } cases[] = {
        {u"harbour", 7, 4, u"Harbour"}, // scrolled as far as the list goes
        {u"BEACH", 1, 1, u"Beach"},
        {u"jUNGLE", 9, 4, u"Jungle"},
        {u"\u00E9T\u00C9", 10, 4, u"\u00C9t\u00E9"},
        {u"Nowhere", 0, 0, u"Alpine"}, // not listed: loading starts on the first
    };
    for (const auto& c : cases) {
        panel->open(false, c.given);
        EXPECT_EQ(panel->selected, c.selected) << std::string(c.given, c.given + 3);
        EXPECT_EQ(panel->scrollPosition(), c.position);
        EXPECT_EQ(entry(), c.shown);
    }
    // Saving under a name typed in another case writes over the listed file, never beside it;
    // a new name is kept as given.
    panel->open(true, u"Nowhere");
    EXPECT_EQ(panel->selected, -1);
    EXPECT_EQ(entry(), u"Nowhere");
    EXPECT_EQ(panel->chosenName().view(), u"Nowhere");
    panel->nameEntry->setText(u"cASTLE");
    EXPECT_EQ(panel->chosenName().view(), u"Castle");
    EXPECT_FALSE(panel->selectByName(u"Castles"));
    EXPECT_EQ(entry(), u"cASTLE");
}

// A listed name longer than the entry: the entry shows its first 26 characters, and the dialog
// still stands for the whole file.
TEST_F(LevelFilePanelTest, TwentySevenCharacterNameCutTo26) {
    const std::string longName = "abcdefghijklmnopqrstuvwxyz0";
    ASSERT_EQ(longName.size(), 27u);
    makeFile(longName + ".plb");
    makeFile("short.plb");
    panel->open(false, widen(longName).c_str());
    EXPECT_EQ(panel->selected, 0);
    EXPECT_EQ(entry(), widen(longName.substr(0, 26)));
    EXPECT_EQ(panel->chosenName().view(), widen(longName));
    panel->open(true, nullptr);
    clickRow(0);
    EXPECT_EQ(entry().size(), 26u);
    EXPECT_EQ(panel->chosenName().view(), widen(longName));
}

// Clicks on the rows: a listed row is chosen; one below the last file takes the click and changes
// nothing; with something over the dialog the rows leave the click alone.
TEST_F(LevelFilePanelTest, ClickBelowTheLastFile) {
    for (const char* name : {"one", "three", "two"}) {
        makeFile(std::string(name) + ".plb");
    }
    panel->open(false, u"two");
    ASSERT_EQ(panel->selected, 2);

    clickRow(1);
    EXPECT_EQ(panel->selected, 1);
    EXPECT_EQ(entry(), u"three");
    EXPECT_EQ(gInput->pressed & kButtonLeft, 0u) << "taken";
    EXPECT_TRUE(gUiHasMouse);
    EXPECT_EQ(panel->hoverRow, 1);

    clickRow(5);
    EXPECT_EQ(panel->selected, 1);
    EXPECT_EQ(entry(), u"three");
    EXPECT_EQ(gInput->pressed & kButtonLeft, 0u) << "taken, though no file is there";
    EXPECT_FALSE(gUiHasMouse);
    EXPECT_EQ(panel->hoverRow, 5);

    auto* const cover = new UiColorRect(0.0f, 0.0f, 800.0f, 600.0f, 0x80000010);
    gUiRoot->addChild(cover);
    clickRow(0);
    EXPECT_EQ(panel->selected, 1);
    EXPECT_EQ(gInput->pressed & kButtonLeft, kButtonLeft) << "left for the box on top";
    EXPECT_EQ(panel->hoverRow, -1);
    gUiRoot->removeChild(cover);
    delete cover;

    gInput->mouseX = 0;
    gInput->mouseY = 0;
    gInput->pressed = 0;
    ui.steps(1);
    EXPECT_EQ(panel->hoverRow, -1);
}

// Names read from the folder that no typed name could make are not listed: a path separator or
// a control character in a name, an empty name.
TEST_F(LevelFilePanelTest, NamesThatCannotNameAFileOfTheFolderAreLeftOut) {
    for (const char* name : {"good", "back\\slash", "tab\tname", "bell\x07", "c1\x85here", ""}) {
        makeFile(std::string(name) + ".plb");
    }
    panel->open(false, nullptr);
    std::vector<std::u16string> listed;
    for (const WideString& n : panel->names) {
        listed.emplace_back(n.view());
    }
    EXPECT_EQ(listed, std::vector<std::u16string>{u"good"});
}
