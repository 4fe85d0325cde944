// The profile page and the unlock announcement, made over their hosts as the game's build step
// makes them, and the scenes that picture them: the page with the car in three looks (one of
// them mid-slide), the player list and the name dialog, and each kind of unlock.

#include <memory>
#include <string>

#include "assets/ui/UiIds.h"
#include "level/LevelSet.h"
#include "shell/GameSettings.h"
#include "shell/NameCharacters.h"
#include "shell/PopupList.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "shell/SwingingImage.h"
#include "shell/UnlockPanel.h"
#include "shell/WorldBanks.h"
#include "tools/panelshot/PanelStage.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace {

UiLabel* secondChildLabel(UiElement* host) {
    UiElement* const first = host ? host->firstChild() : nullptr;
    return asLabel(first ? first->nextSibling() : nullptr);
}

// The name tag's look, as the game's build gives it: lit, the first child shows and the caption
// turns black (on the gold highlight); else the first child hides and the caption is white.
void toggleColour(UiElement* host, int on) {
    if (UiElement* const highlight = host->firstChild()) {
        highlight->flags = on ? (kUiVisible | kUiEnabled) : 0;
    }
    if (UiLabel* const caption = secondChildLabel(host)) {
        caption->colour = on ? 0xFF000000 : 0xFFFFFFFF;
    }
}

UiOptionGroup* group(int tree, std::initializer_list<int> items,
                     void (*look)(UiElement*, int) = setToggleLook) {
    UiElement* const parent = findElement(tree);
    if (!parent) {
        return nullptr;
    }
    auto* const g = new UiOptionGroup(parent, look, 1);
    for (const int id : items) {
        if (UiElement* const host = findElement(id)) {
            new UiOptionItem(host, g, 0);
        }
    }
    return g;
}

void buildProfilePanels() {
    // The page and the message box play their animations on the game's scheduler.
    gUiAnimations = gUiContext->scheduler;
    if (UiElement* const title = findElement(uiid::element::kSwingingTitle);
        title && title->typeId() == kUiTypeImage) {
        auto* const swing =
            new SwingingImage(gUiResources, static_cast<UiImage*>(title), -3.0f, -2.0f, 3.1f);
        swing->pivotX = 128.0f;
        swing->pivotY = 64.0f;
    }
    if (UiElement* const page = findElement(uiid::tree::kProfilePage)) {
        new ProfilePanel(*page);
    }
    group(uiid::tree::kProfileButtons,
          {uiid::element::kContinueButton, uiid::element::kBackButton});
    gProfileRowsGroup =
        group(uiid::tree::kProfileRows, {uiid::element::kProfileRow0, uiid::element::kProfileRow1,
                                         uiid::element::kProfileRow2});
    if (gProfileRowsGroup) {
        gProfileRowsGroup->clickToSelect = true;
    }
    group(uiid::tree::kNameDialog,
          {uiid::element::kNameOkButton, uiid::element::kNameCancelButton});
    if (UiElement* const host = findElement(uiid::element::kNameEntryBox)) {
        gProfileNameEntry = new UiTextEntry(0.0f, 0.0f, host->w, host->h,
                                            gUiResources->fonts.get(uiid::font::kHighlight),
                                            Profile::kMaxNameLength);
        gProfileNameEntry->allowedChars = kNameCharacters;
        host->addChild(gProfileNameEntry);
    }
    group(uiid::tree::kProfilePage, {uiid::element::kWorldSelectButton});
    group(uiid::tree::kNameTag, {uiid::element::kChangePlayerButton}, toggleColour);
    if (UiElement* const host = findElement(uiid::element::kUnlockHost)) {
        new UnlockPanel(*host);
    }
    group(uiid::tree::kUnlockChoice,
          {uiid::element::kUnlockTakeButton, uiid::element::kUnlockLaterButton});
    group(uiid::tree::kUnlockOnward, {uiid::element::kUnlockGoButton});
}

const PanelBuilderRegistration kBuilder{"profile panels", buildProfilePanels};

// --- the profile page ----------------------------------------------------------------------

// The players of the list (only in memory: the probe writes no files).
void players(std::initializer_list<const char*> names) {
    gProfileList.freeAll();
    for (const char* name : names) {
        gProfileList.insertSorted(std::make_unique<Profile>(name));
    }
}

Profile& player(const char* name) {
    Profile* const p = gProfileList.find(name);
    gProfileList.selectByName(name);
    return *p;
}

// The front end's way onto the page: the list scrolled to the player, the details filled, the
// page in; the name tag shows the player (or, with rows, the list shows instead).
void openPage(PanelStage& stage, bool rows) {
    stage.globeAside(true);
    gProfilePanel->refresh();
    gProfilePanel->show();
    if (UiLabel* const name = findLabel(uiid::element::kNameTagName)) {
        std::u16string wide;
        for (const char c : gProfileList.current()->name.view()) {
            wide.push_back(char16_t(static_cast<unsigned char>(c)));
        }
        name->setText(wide.c_str(), true);
    }
    stage.play(uiid::anim::kProfileIn);
    if (rows) {
        stage.run(uiid::list::kHideNameTag);
    } else {
        // The front end hides the list while the name tag shows.
        stage.everyStep(
            [](int) { findElement(uiid::tree::kProfileRows)->flags &= ~std::uint32_t(kUiVisible); });
    }
}

void wear(Profile& p, int skin, int helmet, int uniform) {
    p.skinFlags |= 1u << skin;
    p.helmetFlags |= 1u << helmet;
    p.uniformFlags |= 1u << uniform;
    p.currSkin = skin;
    p.currHelmet = helmet;
    p.currUniform = uniform;
}

// A new player at the start: the blue car, the Sideshow's first level.
void profileStart(PanelStage& stage) {
    players({"Ann", "Brindlewick", "Zo\xEB"});
    Profile& p = player("Ann");
    p.currBank = 0;
    p.currLevel = 0;
    p.score = 0;
    p.lives = 4;
    openPage(stage, false);
    stage.mouse(0, 700, 590);
    stage.setSteps(40);
}
const PanelSceneRegistration kProfileStart{
    {"profile-start",
     "a new player: the blue car turning, the first level up next, the name "
     "tag, no world select yet",
     profileStart}};

// Half-way through the game in the Ghost world's colours, the mouse on a paint arrow.
void profileGhost(PanelStage& stage) {
    players({"Ann", "Brindlewick", "Zo\xEB"});
    Profile& p = player("Brindlewick");
    for (int b = 0; b < 5; ++b) {
        p.progress[b] = b == 0 ? 0x7u : 0x3FFu;
    }
    p.progress[5] = 0x3Fu;
    p.currBank = 5;
    p.currLevel = 6;
    p.score = 186420;
    p.lives = 2;
    wear(p, 10, 9, 9);
    wear(p, 9, 8, 8);
    wear(p, 10, 9, 9);
    openPage(stage, false);
    stage.mouse(0, 700, 590);
    stage.mouse(30, 736, 466);
    stage.setSteps(60);
}
const PanelSceneRegistration kProfileGhost{
    {"profile-ghost",
     "half-way: the Ghost paint, helmet and suit, Egypt up next, world select "
     "open, the mouse on the next-paint arrow",
     profileGhost}};

// The polished helmet just put on: the new look slides in from the right as the old one leaves.
void profileSlide(PanelStage& stage) {
    players({"Ann", "Brindlewick", "Cosmo", "Delphine", "Zo\xEB"});
    Profile& p = player("Delphine");
    for (int b = 0; b < kWorldBankCount; ++b) {
        p.progress[b] = 0x3FFu;
    }
    p.currBank = 8;
    p.currLevel = 9;
    p.score = 2471930;
    p.lives = 6;
    wear(p, 4, 3, 3);
    wear(p, 13, 10, 10);
    wear(p, 4, 3, 3);
    openPage(stage, true);
    stage.everyStep([](int step) {
        if (step == 30) {
            Profile& d = *gProfileList.current();
            gProfilePanel->beginItemSlide(0);
            d.nextHelmet();
            d.nextUniform();
            d.nextSkin();
        }
    });
    stage.mouse(0, 140, 340);
    stage.setSteps(44);
}
const PanelSceneRegistration kProfileSlide{
    {"profile-slide",
     "everything done: the polished helmet and suit and the tiger paint "
     "sliding in over the flames, the list of five open",
     profileSlide}};

// "+ New player": the message box opens with the name dialog over it, a name half typed.
void profileNewName(PanelStage& stage) {
    players({"Ann"});
    player("Ann");
    openPage(stage, true);
    stage.everyStep([](int step) {
        if (step == 20) {
            gProfilePanel->pickRow(1);
            gProfileNameEntry->setText(u"Zo\u00EB");
        }
    });
    stage.setSteps(44);
}
const PanelSceneRegistration kProfileNewName{
    {"profile-new-name", "the new-player row picked: the name dialog over the message box",
     profileNewName}};

// --- unlocks ---------------------------------------------------------------------------------

void unlock(PanelStage& stage, std::uint32_t flags, int bank, bool allWorldsDone) {
    Profile& p = stage.profile("Ann");
    p.currBank = bank;
    if (allWorldsDone) {
        for (int b = 1; b < kWorldBankCount; ++b) {
            p.progress[b] = 0x3FFu;
        }
    }
    gUnlockPanel->show(flags);
    stage.run(uiid::list::kShowUnlock);
    stage.mouse(0, 780, 590);
    stage.setSteps(50);
}

void unlockSkin(PanelStage& stage) {
    unlock(stage, kAwardedSkin, 3, false);
}
const PanelSceneRegistration kUnlockSkin{
    {"unlock-skin", "a world's car paint won (Space's), turning", unlockSkin}};

void unlockSuit(PanelStage& stage) {
    unlock(stage, kAwardedHelmetAndUniform, 7, false);
}
const PanelSceneRegistration kUnlockSuit{
    {"unlock-suit", "a helmet and suit won (the polished ones), turning", unlockSuit}};

void unlockWorld(PanelStage& stage) {
    unlock(stage, 1u << 4, 3, false);
}
const PanelSceneRegistration kUnlockWorld{
    {"unlock-world", "a new world opened: its picture", unlockWorld}};

void unlockWorldDone(PanelStage& stage) {
    unlock(stage, kCompletedLevelNine, 2, false);
}
const PanelSceneRegistration kUnlockWorldDone{
    {"unlock-world-done", "a world finished: the Sideshow's bonus level", unlockWorldDone}};

void unlockFinale(PanelStage& stage) {
    unlock(stage, kCompletedFirstBankLevels, 0, true);
}
const PanelSceneRegistration kUnlockFinale{
    {"unlock-finale", "the Sideshow's finale opened with every world done: one way on",
     unlockFinale}};

} // namespace
