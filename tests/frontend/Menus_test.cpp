#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "assets/ui/UiIds.h"
#include "core/Random.h"
#include "game/PlayState.h"
#include "platform/AppSettings.h"
#include "platform/InputState.h"
#include "shell/BuildAfterLoading.h"
#include "shell/EditorEntry.h"
#include "shell/EditorProfile.h"
#include "shell/FrontEndScreen.h"
#include "shell/Game.h"
#include "shell/GameHost.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/HelpPanel.h"
#include "shell/LevelGridPanel.h"
#include "shell/MenuHelpers.h"
#include "shell/NameCharacters.h"
#include "shell/PlayStats.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "sound/SoundSample.h"
#include "tests/frontend/FrontEndFixture.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiLabel.h"
#include "ui/UiWidgets.h"

namespace {

namespace cmd = uiid::command;

class MenusTest : public FrontEndTest {};

std::u16string slotName(int slot) {
    const Level* const level = gFrontEnd.userLevelSet->levelAt(slot);
    return level != nullptr ? std::u16string(level->name.c_str()) : u"-";
}
std::u16string clipboardName() {
    return gFrontEnd.clipboardLevel ? std::u16string(gFrontEnd.clipboardLevel->name.c_str()) : u"-";
}

// Cut, copy and paste between the slots of the user set and the clipboard: from slots 0 "A"
// and 1 "B" (2 empty) and a clipboard holding "C" or nothing, the selected slot and the
// command give the slots, the clipboard and whether the set counts as changed.
TEST_F(MenusTest, SlotEditsMoveLevelsThroughTheClipboard) {
    ASSERT_TRUE(build());
    const struct {
        const char* name;
        bool clipboard; // "C" on the clipboard before
        int slot;       // selected slot
        int command;
        const char16_t* slots; // names of slots 0, 1, 2 after
        const char16_t* held;  // the clipboard after
        bool changed;
    } cases[] = {
        {"cut a level", false, 0, cmd::kCutSlot, u"-B-", u"A", true},
        {"cut replaces the clipboard", true, 1, cmd::kCutSlot, u"A--", u"B", true},
        {"cut an empty slot", true, 2, cmd::kCutSlot, u"AB-", u"C", false},
        {"copy a level", true, 0, cmd::kCopySlot, u"AB-", u"A", false},
        {"copy an empty slot", true, 2, cmd::kCopySlot, u"AB-", u"C", false},
        {"paste into an empty slot", true, 2, cmd::kPasteSlot, u"ABC", u"C", true},
        {"paste onto a level swaps", true, 1, cmd::kPasteSlot, u"AC-", u"B", true},
        {"paste with nothing held", false, 2, cmd::kPasteSlot, u"AB-", u"-", false},
        {"paste with no slot chosen", true, -1, cmd::kPasteSlot, u"AB-", u"C", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen().onCommand(cmd::kOpenLevelSets);
        LevelSet& set = *gFrontEnd.userLevelSet;
        set.clear();
        set.setLevelAt(0, makeLevel(u"A"));
        set.setLevelAt(1, makeLevel(u"B"));
        set.modified = false;
        gFrontEnd.clipboardLevel = c.clipboard ? makeLevel(u"C") : nullptr;
        gLevelGridPanel->setLevelSet(&set, true);
        gLevelGridPanel->selectSlot(c.slot);
        screen().onCommand(c.command);
        std::u16string slots;
        for (int slot = 0; slot < 3; ++slot)
            slots += slotName(slot).substr(0, 1);
        EXPECT_EQ(slots, str(c.slots));
        EXPECT_EQ(clipboardName(), str(c.held));
        EXPECT_EQ(hasUnsavedChanges(set), c.changed);
        // Pasting never hands out the clipboard's own level: the slot holds a copy.
        if (c.command == cmd::kPasteSlot && gFrontEnd.clipboardLevel) {
            for (int s = 0; s < 3; ++s) {
                EXPECT_NE(set.levelAt(s), gFrontEnd.clipboardLevel.get());
            }
        }
    }
}

// Over 300 periods of the attract cycle (15 s of globe, a 2 s fade, 15 s of demo, a fade) every
// demo plays its world's demo level, and no demo's world is one of the two before it.
TEST_F(MenusTest, TheAttractCycleNeverRepeatsARecentWorld) {
    ASSERT_TRUE(build());
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        setBank(bank, 10);
    }
    screen().activate(0);
    std::vector<int> demos;
    bool wasMap = true;
    int periods = 0;
    for (long step = 0; periods < 300 && step < 2000000; ++step) {
        screen().update(100);
        if (gFrontEnd.showingMap != wasMap) {
            wasMap = gFrontEnd.showingMap;
            ++periods;
            if (!wasMap) {
                const int world = gFrontEnd.recentDemoWorlds[0];
                ASSERT_GE(world, 0);
                EXPECT_EQ(gCurrentLevel, gWorldSets[world]->levelAt(kDemoLevels[world]));
                demos.push_back(world);
            }
        }
    }
    ASSERT_EQ(periods, 300);
    ASSERT_EQ(demos.size(), 150u);
    std::set<int> seen;
    for (std::size_t i = 0; i < demos.size(); ++i) {
        seen.insert(demos[i]);
        if (i >= 1) {
            EXPECT_NE(demos[i], demos[i - 1]) << "demo " << i;
        }
        if (i >= 2) {
            EXPECT_NE(demos[i], demos[i - 2]) << "demo " << i;
        }
    }
    EXPECT_EQ(seen.size(), 9u);
}

// The next demo world leaves out the two recent ones and every world without a demo level.
TEST_F(MenusTest, TheNextDemoWorldSkipsWorldsWithoutADemo) {
    const int levels[9] = {2, -1, 4, -1, 0, -1, 0, 6, -1};
    std::int32_t recent[2] = {-1, -1};
    int world = 0;
    for (int i = 0; i < 300; ++i) {
        const int next = nextDemoWorld(world, recent, levels);
        ASSERT_GE(levels[next], 0) << "world " << next;
        EXPECT_NE(next, recent[0]);
        EXPECT_NE(next, recent[1]);
        world = next;
    }
}

// Continue takes the player on from the current level; a player with no current level (bank or
// level -1) starts at the next level not yet done, found as the profile finds it.
TEST_F(MenusTest, ContinueGoesOnFromThePlayersLevel) {
    ASSERT_TRUE(build());
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        setBank(bank, 10);
    }
    const struct {
        const char* name;
        int bank;
        int level;
        std::uint32_t bank0Progress;
        int wantBank;
        int wantLevel;
    } cases[] = {
        {"a new player", -1, -1, 0, 0, 0},
        {"no bank", -1, 3, 0x1, 1, 0},
        {"no level", 2, -1, 0x1, 1, 0},
        {"a current level", 0, 3, 0x7, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile& player = useProfile("Robin");
        player.currBank = c.bank;
        player.currLevel = c.level;
        player.progress[0] = c.bank0Progress;
        player.score = 1200;
        player.lives = 3;
        int level = -9;
        int bank = -9;
        if (c.bank < 0 || c.level < 0) {
            player.findNextIncompleteLevel(level, bank);
            EXPECT_EQ(bank, c.wantBank);
            EXPECT_EQ(level, c.wantLevel);
        }
        screen().clearSwitching();
        gPlayMode = PlayMode::UserLevel;
        screen().onCommand(cmd::kContinueGame);
        EXPECT_EQ(player.currBank, c.wantBank);
        EXPECT_EQ(player.currLevel, c.wantLevel);
        EXPECT_EQ(gPlayMode, PlayMode::WorldGame);
        EXPECT_TRUE(screen().switching());
        EXPECT_EQ(gPlayStats.game.score, 1200);
        EXPECT_EQ(currentLives(), 3);
    }
}

// The build makes the user folders in the start folder: "levels" and "profiles", and
// "library" and "textures" inside "levels" whenever it can be entered.
TEST_F(MenusTest, TheUserFoldersAreMadeWhereMissing) {
    const struct {
        const char* name;
        std::initializer_list<const char*> before;
        bool levelsIsAFile;
        std::initializer_list<const char*> after;
    } cases[] = {
        {"none", {}, false, {"levels", "profiles", "levels/library", "levels/textures"}},
        {"levels only",
         {"levels"},
         false,
         {"levels", "profiles", "levels/library", "levels/textures"}},
        {"profiles only",
         {"profiles"},
         false,
         {"levels", "profiles", "levels/library", "levels/textures"}},
        {"all",
         {"levels", "profiles", "levels/library", "levels/textures"},
         false,
         {"levels", "profiles", "levels/library", "levels/textures"}},
        {"levels is a file", {}, true, {"profiles"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = startFolder() + "/start";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        for (const char* dir : c.before) {
            std::filesystem::create_directories(root + "/" + dir);
        }
        if (c.levelsIsAFile) {
            std::ofstream(root + "/levels") << "x";
        }
        makeUserFolders(root);
        std::set<std::string> made;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_directory()) {
                made.insert(std::filesystem::relative(entry.path(), root).string());
            }
        }
        EXPECT_EQ(made, std::set<std::string>(c.after.begin(), c.after.end()));
    }
}

// Typing into the name entries: the profile name takes at most 16 characters, the level name
// 30; both refuse quotes, the profile name also the apostrophe, which a level name may hold;
// the accented Latin-1 letters of the table are taken.
TEST_F(MenusTest, NameEntriesTakeTheirCharactersUpToTheirLength) {
    ASSERT_TRUE(build());
    ASSERT_NE(gProfileNameEntry, nullptr);
    UiTextEntry levelName(0.0f, 0.0f, 300.0f, 30.0f, nullptr, 30);
    levelName.allowedChars = kLevelNameCharacters;
    UiTextEntry fileName = UiTextEntry(0.0f, 0.0f, 300.0f, 30.0f, nullptr, 26);
    fileName.allowedChars = kNameCharacters;
    const struct {
        const char* name;
        UiTextEntry* entry;
        const char* typed; // Latin-1
        const char16_t* shown;
    } cases[] = {
        {"a profile name", gProfileNameEntry, "Robin 2", u"Robin 2"},
        {"a profile name is cut at 16", gProfileNameEntry, "abcdefghijklmnopqrst",
         u"abcdefghijklmnop"},
        {"a profile name refuses the apostrophe", gProfileNameEntry, "O'Neil", u"ONeil"},
        {"accented letters", gProfileNameEntry, "Ren\xe9\xe9 \xc5", u"Ren\u00e9\u00e9 "},
        {"quotes are refused", gProfileNameEntry,
         "a\"b\xab"
         "c\xbb",
         u"abc"},
        {"separators are refused", gProfileNameEntry, "a/b\\c:d", u"abcd"},
        {"a level name takes the apostrophe", &levelName, "Jo's level", u"Jo's level"},
        {"a level name is cut at 30", &levelName, "123456789012345678901234567890XYZ",
         u"123456789012345678901234567890"},
        {"a level name refuses quotes", &levelName, "\"Big\"", u"Big"},
        {"a file name is cut at 26", &fileName, "abcdefghijklmnopqrstuvwxyz01",
         u"abcdefghijklmnopqrstuvwxyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiTextEntry& entry = *c.entry;
        entry.setText(u"");
        gUiFocusedEntry = &entry;
        for (const char* p = c.typed; *p != '\0'; ++p) {
            gInput->clearKeys();
            gInput->pushKey(static_cast<unsigned char>(*p));
            entry.update(16);
        }
        EXPECT_EQ(str(entry.text()), str(c.shown));
        gUiFocusedEntry = nullptr;
    }
    EXPECT_EQ(std::string(kLevelNameCharacters), std::string(kNameCharacters) + "'");
    EXPECT_EQ(std::string(kNameCharacters).size(), 115u);
}

} // namespace

namespace {

// The options page as the build leaves it: the sliders show the stored volumes and bat speed
// (also when the sound starts switched off), and what the machine cannot do is disabled: the
// music without MIDI, the effects without a wave output, all sound without either, the
// full-screen switch without a second display mode.
// A front end of its own for each case.
struct FreshFrontEnd : FrontEndTest {
    void TestBody() override {}
};

TEST(OptionsBuildTest, TheOptionsShowTheSettingsAndWhatTheMachineCanDo) {
    const struct {
        const char* name;
        bool midi;
        bool wave;
        bool canToggle;
        bool musicOn;
        bool effectsOn;
        bool soundOn;
        bool fullScreenOn;
    } cases[] = {
        {"everything", true, true, true, true, true, true, true},
        {"no MIDI", false, true, true, false, true, true, true},
        {"no wave output", true, false, true, true, false, true, true},
        {"no sound at all", false, false, true, false, false, false, true},
        {"one display mode", true, true, false, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshFrontEnd fresh;
        fresh.sounds.midi = c.midi;
        fresh.sounds.wave = c.wave;
        GameHost host;
        host.isAppActive = [] { return true; };
        static bool canToggle = false;
        canToggle = c.canToggle;
        host.canToggleFullScreen = [] { return canToggle; };
        setGameHost(host);
        gSfxVolume = 40;
        gMusVolume = 200;
        gBatSensitivity = 99;
        gMuteAll = 1;
        ASSERT_TRUE(fresh.build());
        ASSERT_NE(gEffectsVolumeSlider, nullptr);
        EXPECT_EQ(gEffectsVolumeSlider->value, 40);
        EXPECT_EQ(gMusicVolumeSlider->value, 200);
        EXPECT_EQ(gBatSpeedSlider->value, 99);
        // The editor's player, made before the settings were read, steers at the stored speed.
        EXPECT_EQ(gEditorProfile.batSpeed, 99);
        const auto enabled = [](int id) {
            return (gUiResources->trees.findElement(id)->flags & kUiEnabled) != 0;
        };
        EXPECT_EQ(enabled(uiid::element::kMusicVolumeRow), c.musicOn);
        EXPECT_EQ(enabled(uiid::element::kEffectsVolumeRow), c.effectsOn);
        EXPECT_EQ(enabled(uiid::element::kSoundSwitch), c.soundOn);
        EXPECT_EQ(enabled(uiid::element::kFullScreenSwitch), c.fullScreenOn);
        EXPECT_EQ(enabled(uiid::element::kBatSpeedRow), true);
    }
    gSfxVolume = 128;
    gMusVolume = 192;
    gBatSensitivity = 128;
    gMuteAll = 0;
}

} // namespace

namespace {

// What the editor holds, as the test's editor hooks keep it.
Level* sEdited = nullptr;

// Becoming current again, the front end goes where the player came from: the main menu, the
// profile page after a world game, or the level-set menu after the editor or a user level, where
// the level the editor held replaces the slot's level unless the editor dropped it.
TEST_F(MenusTest, ActivationGoesBackWhereThePlayerCameFrom) {
    ASSERT_TRUE(build());
    EditorHooks hooks;
    hooks.editedLevel = [] { return sEdited; };
    hooks.setEditedLevel = [](Level* level) { sEdited = level; };
    setEditorHooks(hooks);
    const auto playing = [](int n) {
        return gUiAnimations->isPlaying(gUiResources->animations.get(n));
    };
    const struct {
        const char* name;
        bool levelSetMenu;
        int returnMode;
        int animation;         // playing after the activation
        const char16_t* slot0; // the user set's slot 0 afterwards
    } cases[] = {
        {"the main menu", false, kFrontEndReturnMenu, uiid::anim::kMenuIn, u"A"},
        {"the profile page", false, kFrontEndReturnProfiles, uiid::anim::kProfileIn, u"A"},
        {"the editor keeps its level", true, kFrontEndReturnKeepLevel, uiid::anim::kLevelSetIn,
         u"Edited"},
        {"the editor drops its level", true, kFrontEndReturnDropLevel, uiid::anim::kLevelSetIn,
         u"A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gUiAnimations->clear();
        gFrontEnd.userLevelSet->clear();
        gFrontEnd.userLevelSet->setLevelAt(0, makeLevel(u"A"));
        gLevelGridPanel->setLevelSet(gFrontEnd.userLevelSet.get(), true);
        gLevelGridPanel->selectSlot(0);
        gFrontEnd.levelSetMenuOpen = c.levelSetMenu;
        sEdited = c.levelSetMenu ? makeLevel(u"Edited").release() : nullptr;
        gFrontEnd.editedLevelHolder = sEdited;
        setFrontEndReturnMode(c.returnMode);
        screen().activate(0);
        EXPECT_TRUE(playing(c.animation));
        EXPECT_EQ(str(gFrontEnd.userLevelSet->levelAt(0)->name.c_str()), str(c.slot0));
        EXPECT_EQ(sEdited, nullptr);
        EXPECT_EQ(gFrontEnd.editedLevelHolder, nullptr);
        EXPECT_EQ(gCurrentLevel, nullptr);
        if (c.returnMode == kFrontEndReturnProfiles) {
            EXPECT_EQ(frontEndReturnMode(), kFrontEndReturnMenu);
        }
    }
    gFrontEnd.levelSetMenuOpen = false;
}

} // namespace

namespace {

// The tooltip keys of the profile page and the world select: each name id gives the text of
// the label its host holds (the second child of the arrows' and the rows' hosts, the first of
// the delete button's and the world arrows'), every one of them a text of its own; other ids
// give none.
TEST_F(MenusTest, TooltipKeysGiveTheirHostsLabels) {
    ASSERT_TRUE(build());
    const struct {
        int key;
        int host;
        int child;
    } keys[] = {{152, 1010, 1}, {153, 1007, 1}, {158, 920, 1}, {159, 923, 1},
                {160, 938, 1},  {161, 941, 1},  {166, 929, 1}, {167, 932, 1},
                {155, 872, 0},  {209, 1042, 0}, {210, 1045, 0}};
    std::set<std::u16string> texts;
    for (const auto& k : keys) {
        const UiElement* label = gUiResources->trees.findElement(k.host);
        ASSERT_NE(label, nullptr) << k.host;
        label = label->firstChild();
        for (int i = 0; i < k.child && label != nullptr; ++i) {
            label = label->nextSibling();
        }
        ASSERT_NE(label, nullptr) << k.host;
        const std::u16string expected = str(static_cast<const UiLabel*>(label)->text());
        EXPECT_FALSE(expected.empty()) << "key " << k.key;
        EXPECT_EQ(str(tooltipForName(k.key)), expected) << "key " << k.key;
        texts.insert(expected);
    }
    EXPECT_EQ(texts.size(), std::size(keys));
    for (const int other : {0, 154, 156, 168, 211, 1010, -1}) {
        EXPECT_EQ(tooltipForName(other), nullptr) << other;
    }
}

} // namespace

namespace {

// New player from the main menu selects the stored player while the name is asked; cancelling
// goes back to the main menu with no current player (the demo there would drive that player's
// car and set its bat speed on the options' slider). Cancelling a name asked on the profile
// page keeps the player.
TEST_F(MenusTest, CancellingANewPlayerLeavesTheMenuWithoutAPlayer) {
    ASSERT_TRUE(build());
    std::filesystem::create_directories(startFolder() + "/profiles");
    {
        Profile stored("Robin");
        stored.setDirty();
        ASSERT_TRUE(stored.save());
    }
    gSelectedProfileName.assign("Robin");

    screen().onCommand(cmd::kNewPlayer);
    ASSERT_NE(gProfileList.current(), nullptr);
    EXPECT_TRUE(gFrontEnd.newProfileFlow);
    screen().onCommand(cmd::kProfileNameCancel);
    EXPECT_EQ(gProfileList.current(), nullptr);

    gFrontEnd.newProfileFlow = false;
    gProfileList.rescan();
    gProfileList.selectByName("Robin");
    screen().onCommand(cmd::kProfileNameCancel);
    ASSERT_NE(gProfileList.current(), nullptr);
    EXPECT_STREQ(gProfileList.current()->name.c_str(), "Robin");
}

} // namespace

namespace {

// Where an element is on the screen: its place plus its parents'.
void clickOn(int id) {
    const UiElement* const e = gUiResources->trees.findElement(id);
    ASSERT_NE(e, nullptr) << id;
    float x = e->x + e->w * 0.5f;
    float y = e->y + e->h * 0.5f;
    for (const UiElement* p = e->parent(); p != nullptr; p = p->parent()) {
        x += p->x;
        y += p->y;
    }
    gInput->mouseX = int(x);
    gInput->mouseY = int(y);
    gUiRoot->dispatchClick(int(x), int(y), *gUiContext);
}

void settle() {
    for (int ms = 0; ms < 800; ms += 16) {
        gUiAnimations->advance(16);
    }
}

bool attached(int tree) {
    const UiElement* const t = gUiResources->trees.get(tree);
    return t != nullptr && t->parent() != nullptr;
}

// The menus' build gives the widgets what they ask of the game: a press on the effects-volume
// slider sets that volume at once and plays the click sound; while steering holds the mouse the
// option groups leave it alone; numbers take the game's separator.
TEST_F(MenusTest, TheWidgetsReachTheGamesSoundMouseAndNumbers) {
    const SoundSample click(std::vector<std::int16_t>(64, 0));
    SoundSample* const savedClick = gSfxClick;
    gSfxClick = const_cast<SoundSample*>(&click);
    ASSERT_TRUE(build());
    ASSERT_NE(gEffectsVolumeSlider, nullptr);

    gEffectsVolumeSlider->value = 90;
    gEffectsVolumeSlider->update(0);
    gInput->mouseX = int(gEffectsVolumeSlider->absX + 2.0f);
    gInput->mouseY = int(gEffectsVolumeSlider->absY + gEffectsVolumeSlider->h * 0.5f);
    gInput->pressed |= kButtonLeft;
    sounds.played.clear();
    gEffectsVolumeSlider->update(16);
    EXPECT_EQ(sounds.sfxVolumes, std::vector<int>{90});
    EXPECT_EQ(sounds.played, std::vector<const SoundSample*>{&click});
    releaseUiMouse();

    ASSERT_NE(uiWidgetHooks().gameHoldsMouse, nullptr);
    gMouseLook = true;
    EXPECT_TRUE(uiWidgetHooks().gameHoldsMouse());
    gMouseLook = false;
    EXPECT_FALSE(uiWidgetHooks().gameHoldsMouse());

    ASSERT_NE(uiWidgetHooks().formatThousands, nullptr);
    char16_t text[kUiNumberTextSize] = {};
    uiWidgetHooks().formatThousands(text, 1234567);
    std::array<char16_t, kThousandsTextSize> expected{};
    formatThousands(expected, 1234567);
    EXPECT_EQ(std::u16string(text), std::u16string(expected.data()));

    releaseMenus();
    EXPECT_EQ(uiWidgetHooks().playClick, nullptr) << "the hooks go with the menus";
    gSfxClick = savedClick;
}

// The profile page's How to play: the page makes room for the help pages, which open on their
// first page; their Back brings the page back.
TEST_F(MenusTest, TheProfilePageOpensTheHelpPagesAndTheirBackReturnsToIt) {
    ASSERT_TRUE(build());
    ASSERT_NE(gHelpPanel, nullptr);
    std::filesystem::create_directories(startFolder() + "/profiles");
    {
        Profile stored("Robin");
        stored.setDirty();
        ASSERT_TRUE(stored.save());
    }
    gSelectedProfileName.assign("Robin");
    screen().onCommand(cmd::kOpenProfiles);
    settle();
    ASSERT_TRUE(attached(uiid::tree::kProfilePage));
    gHelpPanel->showPage(2);

    clickOn(uiid::element::kProfileHelpButton);
    settle();
    EXPECT_FALSE(attached(uiid::tree::kProfilePage));
    EXPECT_TRUE(attached(uiid::tree::kHelpFrame));
    EXPECT_EQ(gHelpPanel->page(0)->parent(), gHelpPanel) << "help opens on its first page";

    clickOn(uiid::element::kHelpBackButton);
    settle();
    EXPECT_TRUE(attached(uiid::tree::kProfilePage));
    EXPECT_FALSE(attached(uiid::tree::kHelpFrame));
}

} // namespace
