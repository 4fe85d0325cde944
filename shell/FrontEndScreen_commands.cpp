/*
 * Turns the command ids sent by menu elements into front-end actions. onCommand is one switch:
 * small cases are handled in place, larger ones by the file-local helpers, and level-set,
 * file-dialog and message-box commands by functions declared elsewhere. The helpers share
 * gFrontEnd, the current profile of gProfileList and the global panel pointers, which are tested
 * for null before use. The three ways into a game set gPlayMode, call startPlay, then write their
 * own values over what it reset. Pages are opened by clearing the main menu with resetMenu, and
 * left by playing the animations that bring it back.
 */
#include "shell/FrontEndScreen.h"

#include "assets/ui/UiIds.h"
#include "game/PlayState.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "platform/AppMain.h"
#include "platform/AppSettings.h"
#include "platform/InputState.h"
#include "shell/BuildAfterLoading.h"
#include "shell/EditorEntry.h"
#include "shell/EditorProfile.h"
#include "shell/FrontEndScreen_local.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/GameSound.h"
#include "shell/HelpPanel.h"
#include "shell/LevelGridPanel.h"
#include "shell/MenuHelpers.h"
#include "shell/MessageBox.h"
#include "shell/PlayStats.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "shell/TextScrollPanel.h"
#include "shell/WorldBanks.h"
#include "shell/WorldMapView.h"
#include "shell/WorldSelectPanel.h"
#include "sound/SoundSystem.h"
#include "ui/UiAnimation.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

using namespace frontend;

namespace {

namespace cmd = uiid::command;

// Where a profile goes on: its current level, or the next one it has not completed when it has
// no current level.
void continuePosition(const Profile& player, int& level, int& bank) {
    level = player.currLevel;
    bank = player.currBank;
    // One negative value is enough to discard the stored position. With currLevel -1 and currBank
    // 2, for example, the bank 2 is not kept on its own: both variables are handed to the search.
    if (level < 0 || bank < 0) {
        player.findNextIncompleteLevel(level, bank);
    }
}

// The game of the current profile begins at its current level: play mode 0, its score and its
// lives.
void startProfileGame(Screen& from, Profile& player) {
    gPlayMode = PlayMode::WorldGame;
    startPlay(from);
    // Score and lives have to follow startPlay, which resets the score and gives 4 lives. Written
    // earlier, a profile's saved values would be lost and each game would begin as a fresh one.
    gPlayStats.game.score = player.score;
    setLives(player.lives);
}

void whoosh() {
    playSound(gSfxWhoosh, false, 1.0f, 1.0f);
}

// The profile page's item buttons: the car slides and the look changes.
void changeItem(int direction, std::uint32_t (Profile::*change)()) {
    // Shared by the six helmet, skin and uniform commands, which pass the Profile method to call
    // and a direction: 0 for previous, 1 for next. The slide and the sound happen even without a
    // current profile; just the change itself is skipped, and its return value is not used.
    Profile* const player = gProfileList.current();
    if (gProfilePanel != nullptr) {
        gProfilePanel->beginItemSlide(direction);
    }
    whoosh();
    if (player != nullptr) {
        (player->*change)();
    }
}

void openProfileMenu() {
    FrontEndState& s = gFrontEnd;
    resetGameStats();
    gPlayedLevelSet = nullptr;
    s.newProfileFlow = false;
    showMapPeriod();
    worldMapOffsetView();
    showProfilePage();
    resetMenu();
    playUiAnimation(uiid::anim::kProfileIn);
    // Comes after showProfilePage, which rescans the list and selects the profile by name, so the
    // tag takes its text from the profile selected there.
    showPlayerName();
}

void newProfile() {
    FrontEndState& s = gFrontEnd;
    if (gInput) {
        gInput->clearKeys();
    }
    if (gProfileNameEntry != nullptr) {
        gProfileNameEntry->setText(u"");
    }
    // Remembered until the name dialog ends: profileNameCancel reads it to choose between the main
    // menu and the profile page. A successful createProfile or the next openProfileMenu clears it.
    s.newProfileFlow = true;
    showMapPeriod();
    worldMapOffsetView();
    showProfilePage();
    resetMenu();
    if (gProfilePanel != nullptr) {
        gProfilePanel->askName(nullptr, true);
    }
}

void openLevelSetMenu() {
    FrontEndState& s = gFrontEnd;
    s.levelSetMenuOpen = true;
    // A cut or copied level does not outlive a visit to this menu. The preview is refreshed after
    // the reset so that it follows the emptied clipboard.
    s.clipboardLevel.reset();
    refreshClipboardPreview();
    if (gLevelGridPanel != nullptr) {
        gLevelGridPanel->setLevelSet(s.userLevelSet.get(), true);
        gLevelGridPanel->selectSlot(s.selectedSlot);
    }
    resetMenu();
    playUiAnimation(uiid::anim::kLevelSetIn);
}

// Plays the selected slot's level under the editor's player.
void playUserLevel(Screen& from) {
    FrontEndState& s = gFrontEnd;
    const int slot = gLevelGridPanel != nullptr ? gLevelGridPanel->selectedSlot() : -1;
    // A missing grid panel gives slot -1, so it ends here just like an empty slot: nothing has
    // been changed yet and the menu stays.
    if (slot < 0 || s.userLevelSet->levelAt(slot) == nullptr) {
        return;
    }
    gPlayMode = PlayMode::UserLevel;
    startPlay(from);
    // A borrowed pointer: the set stays owned by gFrontEnd, so it must not be replaced while the
    // level is being played.
    gPlayedLevelSet = s.userLevelSet.get();
    gProfileList.setCurrent(&gEditorProfile);
    gEditorProfile.extraLives = 0;
    // The slot number serves as the level number within bank 0, so slot 7 is played as level 7 of
    // bank 0.
    gEditorProfile.setCurrentLevel(slot, 0);
}

// Hands the selected slot's level (a copy), or a new one for an empty slot, to the editor.
void editUserLevel() {
    FrontEndState& s = gFrontEnd;
    if (gEditorScreen == nullptr || editorHooks().setEditedLevel == nullptr) {
        return;
    }
    const int slot = gLevelGridPanel != nullptr ? gLevelGridPanel->selectedSlot() : -1;
    if (slot < 0) {
        return;
    }
    const Level* const selected = s.userLevelSet->levelAt(slot);
    // Editing works on a clone, so the level in the set stays as it was until the edited one is
    // put back, and dropping the edit costs nothing.
    std::unique_ptr<Level> level = selected != nullptr ? selected->clone() : nullptr;
    if (!level) {
        level = std::make_unique<Level>();
        level->setName(u"Un-named");
    }
    // Stored because the edited level goes back to this slot when the front end becomes current
    // again.
    s.selectedSlot = slot;
    // From here no unique_ptr owns the level; the raw pointer is what keeps it reachable. That is
    // why every early return stands above this line: one added between here and openEditor would
    // strand the level.
    s.editedLevelHolder = level.release();
    playUiAnimation(uiid::anim::kLevelSetOut);
    requestMusic(nullptr);
    // The level goes to the editor with the undo history started from it, becomes the current
    // level, and the editor screen is asked for.
    openEditor(s.editedLevelHolder);
    gPlayedLevelSet = nullptr;
    gProfileList.setCurrent(nullptr);
}

void continueGame(Screen& from) {
    Profile* const player = gProfileList.current();
    if (player == nullptr) {
        return;
    }
    int level = 0;
    int bank = 0;
    continuePosition(*player, level, bank);
    // True when continuePosition had to search, for example from a stored level of -1. The
    // position found is then written to the profile, so that the game starts there.
    if (level != player->currLevel || bank != player->currBank) {
        player->setCurrentLevel(level, bank);
    }
    // The continue mode is 0 for a level already completed and 1 for one still to be done.
    player->updateContinueMode(player->isLevelCompleted(level, bank) ? 0 : 1);
    startProfileGame(from, *player);
}

void openWorldSelect() {
    const Profile* const player = gProfileList.current();
    if (player == nullptr) {
        return;
    }
    setLabelText(uiid::tree::kWorldPlayerName, widenLatin1(player->name.view()).c_str());
    int level = 0;
    int bank = 0;
    continuePosition(*player, level, bank);
    if (gWorldSelectPanel != nullptr) {
        // Takes the bank first and the level second, the reverse of setCurrentLevel and
        // continuePosition. Both are ints, so the compiler won't notice a swap.
        gWorldSelectPanel->setWorld(bank, level);
    }
}

void backToProfilePage() {
    playUiAnimation(uiid::anim::kProfileIn);
    showPlayerName();
}

void startWorldLevel(Screen& from) {
    Profile* const player = gProfileList.current();
    const int bank = gWorldSelectPanel != nullptr ? gWorldSelectPanel->selectedWorld : -1;
    const int level = gWorldSelectPanel != nullptr ? gWorldSelectPanel->selectedLevel : -1;
    // A missing panel reads as -1 for both numbers, so no panel, no selection and no player all
    // lead back to the profile page.
    if (player == nullptr || bank < 0 || level < 0) {
        backToProfilePage();
        return;
    }
    // When the profile refuses the level, nothing starts and the world select stays as it is.
    if (!player->setCurrentLevel(level, bank)) {
        return;
    }
    player->setReturnLevel(-1, -1);
    // A level picked by hand gets mode 0 whether or not it was completed, unlike in continueGame.
    player->updateContinueMode(0);
    startProfileGame(from, *player);
}

void profileNameOk() {
    std::u16string name;
    if (gProfileNameEntry != nullptr) {
        name = gProfileNameEntry->text();
    }
    const std::size_t first = name.find_first_not_of(u' ');
    // Only leading spaces go: "  Ann " becomes "Ann ", and a name made of spaces alone becomes
    // empty and counts as missing.
    name = first == std::u16string::npos ? std::u16string() : name.substr(first);
    if (!name.empty()) {
        // If no profile is created, newProfileFlow keeps its value, so a later cancel still knows
        // where the dialog was opened from.
        if (gProfilePanel != nullptr && gProfilePanel->createProfile(name.c_str())) {
            gFrontEnd.newProfileFlow = false;
        }
        return;
    }
    if (gUiAnimations != nullptr && gUiResources != nullptr) {
        gUiAnimations->stop(gUiResources->animations.get(uiid::anim::kNameMissing));
    }
    runUiActionList(uiid::list::kEmptyProfileName);
}

void profileNameCancel() {
    setMessagePanelOpen(false);
    if (gFrontEnd.newProfileFlow) {
        // Back to the main menu, which has no current player (as after leaving the profile
        // page): the demo would otherwise drive that player's car and put its bat speed on the
        // options' slider, which leaving the options stores as the speed without a player.
        gProfileList.setCurrent(nullptr);
        playUiAnimations({uiid::anim::kMenuIn, uiid::anim::kTitleBack, uiid::anim::kFrontFooterIn});
        return;
    }
    // The dialog was opened from an existing profile page here, so the list is read again and the
    // remembered profile selected before the panel is refreshed from it.
    gProfileList.rescan();
    gProfileList.selectByName(gSelectedProfileName.c_str());
    if (gProfilePanel != nullptr) {
        gProfilePanel->refresh();
    }
}

void toggleSound() {
    if (gSoundSystem != nullptr) {
        gSoundSystem->setMuted(!gSoundSystem->muted());
    }
}

} // namespace

namespace frontend {

// Clears the main menu for another page. The commands that lead back play kMenuIn, kTitleBack and
// kFrontFooterIn as its counterpart.
void resetMenu() {
    playUiAnimations({uiid::anim::kTitleOut, uiid::anim::kFrontDecorOut, uiid::anim::kMenuOut});
}

void showMapPeriod() {
    FrontEndState& s = gFrontEnd;
    // With the globe already showing, the period's remaining time and any fade run on untouched,
    // and the play screen is not deactivated.
    if (s.showingMap) {
        return;
    }
    s.showingMap = true;
    // Index 1 is the length for showingMap true, so the globe gets a full 15000 ms, the first 2000
    // of them under the clearing fade.
    s.stateTimer = kPeriodLengths[1];
    s.fadingIn = true;
    s.switchFade = kPeriodFadeMs;
    // The demo's play stops with its ambient loops.
    if (gPlayScreen != nullptr) {
        gPlayScreen->deactivate(0);
    }
}

void showProfilePage() {
    // The order matters: rescan, then select by name in the renewed list, then let the panel read
    // the selection, then show it.
    gProfileList.rescan();
    gProfileList.selectByName(gSelectedProfileName.c_str());
    if (gProfilePanel != nullptr) {
        gProfilePanel->refresh();
        gProfilePanel->show();
    }
}

} // namespace frontend

void FrontEndScreen::onCommand(int id) {
    FrontEndState& s = gFrontEnd;
    switch (id) {
    case cmd::kIdleTimerOn:
        if (gInput) {
            // Records where the mouse rests as the countdown of 8000 ms starts, so that later
            // movement can be told from this position.
            s.lastMouseX = gInput->mouseX;
            s.lastMouseY = gInput->mouseY;
        }
        s.idleTimer = kIdleTimeoutMs;
        break;
    case cmd::kIdleTimerOff:
        s.idleTimer = -1;
        break;
    case cmd::kOpenProfiles:
        openProfileMenu();
        break;
    case cmd::kShowPlayerName:
        showPlayerName();
        break;
    case cmd::kOpenLevelSets:
        openLevelSetMenu();
        break;
    case cmd::kOpenOptions:
        resetMenu();
        playUiAnimation(uiid::anim::kOptionsIn);
        break;
    case cmd::kOpenCredits:
        resetMenu();
        playUiAnimation(uiid::anim::kCreditsShow);
        break;
    case cmd::kQuitGame:
        requestMusic(nullptr);
        switchScreen(-1);
        break;
    case cmd::kNewPlayer:
        newProfile();
        break;
    case cmd::kNewLevelSet:
        newLevelSetClicked();
        break;
    case cmd::kLoadLevelSet:
        loadLevelSetClicked();
        break;
    case cmd::kSaveLevelSet:
        saveLevelSetClicked();
        break;
    case cmd::kLeaveLevelSets:
        leaveLevelSetsClicked();
        break;
    case cmd::kPlayUserLevel:
        playUserLevel(*this);
        break;
    case cmd::kEditUserLevel:
        editUserLevel();
        break;
    case cmd::kCutSlot:
        cutSlot();
        break;
    case cmd::kCopySlot:
        copySlot();
        break;
    case cmd::kPasteSlot:
        pasteSlot();
        break;
    case cmd::kFileOk:
        fileOkClicked();
        break;
    case cmd::kFileCancel:
        fileCancelClicked();
        break;
    case cmd::kFileDelete:
        fileDeleteClicked();
        break;
    case cmd::kMessageFirst:
        answerMessage(1);
        break;
    case cmd::kMessageSecond:
        answerMessage(2);
        break;
    case cmd::kMessageThird:
        // The answers are single bits, 1, 2 and 4, so the third button is 4 and not 3.
        answerMessage(4);
        break;
    case cmd::kLeaveOptions:
        // Without a player the bat steers at the editor's player's speed.
        if (gBatSpeedSlider != nullptr && gEditorProfile.batSpeed != gBatSpeedSlider->value) {
            // Reached when the slider differs from the stored speed, so leaving the options
            // without a change does not mark the profile dirty.
            gEditorProfile.batSpeed = gBatSpeedSlider->value;
            gEditorProfile.setDirty();
        }
        playUiAnimations({uiid::anim::kMenuIn, uiid::anim::kTitleBack, uiid::anim::kFrontFooterIn});
        break;
    case cmd::kLeaveCredits:
        playUiAnimations({uiid::anim::kMenuIn, uiid::anim::kTitleBack, uiid::anim::kFrontFooterIn});
        break;
    case cmd::kToggleFullScreen:
        requestFullScreenToggle();
        break;
    case cmd::kToggleSound:
        toggleSound();
        break;
    case cmd::kCreditsFromTop:
        if (gTextScrollPanel != nullptr) {
            gTextScrollPanel->reset();
        }
        break;
    case cmd::kResetRecords:
        askResetRecords();
        break;
    case cmd::kSaveProfiles:
        gProfileList.saveAll();
        break;
    case cmd::kProfileRow0:
    case cmd::kProfileRow1:
    case cmd::kProfileRow2:
        if (gProfilePanel != nullptr) {
            // The three row ids must stay consecutive and in this order: the subtraction turns
            // them into rows 0, 1 and 2.
            gProfilePanel->pickRow(id - cmd::kProfileRow0);
        }
        break;
    case cmd::kProfileScrollDown:
        if (gProfilePanel != nullptr) {
            gProfilePanel->scrollDown();
        }
        break;
    case cmd::kProfileScrollUp:
        if (gProfilePanel != nullptr) {
            gProfilePanel->scrollUp();
        }
        break;
    case cmd::kLeaveProfilePage:
        // Undoes the worldMapOffsetView made when the profile page opened.
        worldMapCenterView();
        playUiAnimations({uiid::anim::kProfileOut, uiid::anim::kMenuIn, uiid::anim::kTitleBack,
                          uiid::anim::kFrontFooterIn});
        gProfileList.setCurrent(nullptr);
        break;
    case cmd::kDeleteProfile:
        if (gProfilePanel != nullptr) {
            gProfilePanel->askDelete();
        }
        break;
    case cmd::kContinueGame:
        continueGame(*this);
        break;
    case cmd::kOpenWorldSelect:
        openWorldSelect();
        break;
    case cmd::kPreviousHelmet:
        changeItem(0, &Profile::previousHelmet);
        break;
    case cmd::kNextHelmet:
        changeItem(1, &Profile::nextHelmet);
        break;
    case cmd::kPreviousSkin:
        changeItem(0, &Profile::previousSkin);
        break;
    case cmd::kNextSkin:
        changeItem(1, &Profile::nextSkin);
        break;
    case cmd::kPreviousUniform:
        changeItem(0, &Profile::previousUniform);
        break;
    case cmd::kNextUniform:
        changeItem(1, &Profile::nextUniform);
        break;
    case cmd::kProfileNameOk:
        profileNameOk();
        break;
    case cmd::kProfileNameCancel:
        profileNameCancel();
        break;
    case cmd::kProfileRefill:
        if (gProfilePanel != nullptr) {
            gProfilePanel->show();
        }
        break;
    case cmd::kHideNameTag:
        s.nameShown = false;
        s.nameHidden = true;
        if (gUiAnimations != nullptr) {
            // Runs the animations with no time added, so the step happens now and not at the next
            // update.
            gUiAnimations->advance(0);
        }
        break;
    case cmd::kShowNameTag:
        // Lifts the hiding but leaves nameShown alone. After kHideNameTag that flag is false, and
        // showPlayerName is what makes the tag show again.
        s.nameHidden = false;
        break;
    case cmd::kPreviousWorld:
    case cmd::kNextWorld:
        if (gWorldSelectPanel != nullptr) {
            if (id == cmd::kPreviousWorld) {
                gWorldSelectPanel->previous();
            } else {
                gWorldSelectPanel->next();
            }
        }
        whoosh();
        break;
    case cmd::kStartWorldLevel:
        startWorldLevel(*this);
        break;
    case cmd::kFirstHelpPage:
        if (gHelpPanel != nullptr) {
            gHelpPanel->firstPage();
        }
        break;
    case cmd::kLeaveHelp:
        backToProfilePage();
        playUiAnimation(uiid::anim::kHelpOut);
        break;
    case cmd::kNextHelpPage:
    case cmd::kPreviousHelpPage:
        if (gHelpPanel != nullptr) {
            if (id == cmd::kNextHelpPage) {
                gHelpPanel->nextPage();
            } else {
                gHelpPanel->previousPage();
            }
        }
        whoosh();
        break;
    case cmd::kOpenWebLink:
        // An empty address leaves the link unset and the command without effect.
        if (gVisitURL.length() != 0) {
            setWebLink(gVisitURL.c_str());
        }
        break;
    default:
        break;
    }
}
