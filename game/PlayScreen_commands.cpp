/*
 * Carries out the button commands of the pause menu, the help pages and the end-of-level panels.
 * onCommand switches on the id and acts through the host, the current profile and gPlayState.
 * After a completed level gPlayState.unlockFlags picks the path: a plain completion moves on
 * through moveOnAfterLevel, while a reward goes to the unlock panel and ends in acceptReward or
 * continueWithoutReward. These change the profile's current level or its looks, and a change of
 * world can ask for a flight.
 */
#include "game/PlayScreen.h"

#include "assets/ui/UiIds.h"
#include "game/PlayProfile.h"
#include "game/PlayScreenHost.h"

#include <algorithm>
#include <bit>

namespace {

// These flags share one word with the world bits, so several can be set at once; the order of the
// tests in acceptReward decides which one wins.
constexpr std::uint32_t kUnlockLastLevel = 0x10000000u;      // a world's level 9 done
constexpr std::uint32_t kUnlockFirstWorldNine = 0x08000000u; // bank 0 levels 0..8 done
constexpr std::uint32_t kUnlockFirstWorldDone = 0x04000000u; // bank 0 levels 0..9 done
constexpr std::uint32_t kUnlockHelmet = 0x20000000u;
constexpr std::uint32_t kUnlockSkin = 0x80000000u;
// With nine worlds this is 0x1FF. acceptReward reads bit n as world n, so 0x4 means world 2.
constexpr std::uint32_t kWorldBits = (1u << kPlayWorldCount) - 1u;
constexpr int kTigerSkin = 13;
constexpr int kMaxBatSpeed = 255;

void setLives(std::int32_t lives) {
    if (PlayRecords* records = playSeams().records)
        records->setLives(lives);
}

// The next level's start once the player moved on from a level of oldBank: a flight when the
// player is now in another world.
void startMovedOnLevel(const PlayProfile& player, int oldBank) {
    // The caller must have moved the player already and have read oldBank before that. Going from
    // bank 2 to 3 requests a flight to 3 from 2; staying in bank 2 passes -1 twice, for no flight.
    if (player.currentBank() != oldBank)
        requestLevelStart(player.currentBank(), oldBank);
    else
        requestLevelStart(-1, -1);
}

} // namespace

void PlayScreen::moveOnAfterLevel() {
    // Only a plain completion moves on here; a world unlocked or a reward waits for the unlock
    // panel's answer.
    PlayProfile* const player = profile();
    const std::uint32_t flags = gPlayState.unlockFlags;
    if (!player || (flags & ~1u) != 0)
        return;
    // Read before the move below, because afterwards currentBank is the new level's bank and a
    // change of world would go unnoticed.
    const int oldBank = player->currentBank();
    // Bit 0 alone leads to the first level of world 1; with no flag the profile steps to its next
    // level.
    if ((flags & 1u) != 0)
        player->setCurrentLevel(0, 1);
    else
        player->advanceLevel();
    startMovedOnLevel(*player, oldBank);
    player->setDirty();
    player->save();
}

void PlayScreen::acceptReward() {
    PlayProfile* const player = profile();
    if (!player)
        return;
    const std::uint32_t flags = gPlayState.unlockFlags;
    const int bank = player->currentBank();
    // The order of the tests is a priority: a new world comes before the jumps into the first
    // world, and these before the looks. The mask keeps the reward bits out of the count, and the
    // lowest set bit wins, so 0x8 gives world 3.
    if ((flags & kWorldBits) != 0) {
        // A new world: its first level, flown to from here.
        const int world = std::countr_zero(flags & kWorldBits);
        player->setCurrentLevel(0, world);
        requestLevelStart(world, bank);
        player->setLastPlayed(world);
        player->setDirty();
        player->save();
        return;
    }
    if ((flags & kUnlockLastLevel) != 0) {
        // The world's last level opened a level of the first world: a detour there.
        requestLevelStart(0, bank);
        // The bank serves as a level index here: a player in bank 3 jumps to level 3 of bank 0.
        player->jumpToLevel(bank, 0);
        return;
    }
    if ((flags & kUnlockFirstWorldNine) != 0) {
        player->jumpToLevel(9, 0);
        return;
    }
    // The looks leave the current level alone; continueWithoutReward is what advances it. Banks 0
    // to 8 give skins 4 to 12, just below kTigerSkin.
    if ((flags & kUnlockSkin) != 0)
        player->setCurrentSkin(bank + 4);
    else if ((flags & kUnlockFirstWorldDone) != 0)
        player->setCurrentSkin(kTigerSkin);
    else if ((flags & kUnlockHelmet) != 0)
        player->setCurrentHelmetAndUniform(bank + 3);
    else
        return;
    player->setDirty();
    m_host->runActionList(uiid::list::kUnlockMoveOn);
    setCarLooks();
}

void PlayScreen::continueWithoutReward() {
    PlayProfile* const player = profile();
    if (!player)
        return;
    const int oldBank = player->currentBank();
    player->advanceLevel();
    startMovedOnLevel(*player, oldBank);
    // By now currentBank is the bank advanceLevel led to, so that one is noted as last played.
    if ((gPlayState.unlockFlags & kWorldBits) != 0) {
        player->setLastPlayed(player->currentBank());
        player->setDirty();
        player->save();
    }
}

void PlayScreen::stepBatSpeed(int delta) {
    PlayProfile* const player = profile();
    const int now = player ? player->batSpeed() : m_host->batSensitivity();
    // The clamp means a step cannot always be undone: 200 + 64 stops at 255, and one step back
    // gives 191.
    const int speed = std::clamp(now + delta, 0, kMaxBatSpeed);
    m_host->setBatSpeedSlider(speed);
    if (player)
        player->setBatSpeed(speed);
    else
        m_host->setBatSensitivity(speed);
}

void PlayScreen::onCommand(int id) {
    PlayState& s = gPlayState;
    const bool editor = testPlay();
    const int frontEndReturn = gPlayMode == PlayMode::UserLevel ? 1 : 3;
    PlayProfile* const player = profile();
    switch (id) {
    case uiid::command::kMessageFirst:
        m_host->answerMessage(1);
        break;
    case uiid::command::kMessageSecond:
        m_host->answerMessage(2);
        break;
    case uiid::command::kMessageThird:
        m_host->answerMessage(4);
        break;
    case uiid::command::kSyncCarSpeed:
        m_host->setBatSpeedSlider(player ? player->batSpeed() : m_host->batSensitivity());
        break;
    case 123:
        m_host->runActionList(uiid::list::kBackFromOptions);
        if (player) {
            player->save();
        } else {
            // The host answers -1 when there is no slider, which must not be stored as a speed.
            const int slider = m_host->batSpeedSlider();
            if (slider >= 0)
                m_host->setEditorBatSpeed(slider);
        }
        break;
    case 124:
        m_host->requestFullScreenToggle();
        break;
    case 125:
        m_host->toggleSoundMuted();
        break;
    case 126:
        m_host->resetTextScroll();
        break;
    case 127:
        m_host->askResetRecords();
        break;
    case uiid::command::kRestartLevel:
        // The left button is forgotten first, so that a click on the menu is not also taken as a
        // press in play. deactivate then stops the ambient loops before activate starts the level
        // again.
        forgetLeftButton();
        m_host->setMouseCapture(true);
        deactivate(0);
        activate(0);
        break;
    case uiid::command::kLeaveFinishedGame:
        m_host->setFrontEndReturnMode(1);
        requestSwitch(kScreenFrontEnd);
        break;
    case uiid::command::kStartPlay:
        m_host->playUiAnimation(uiid::anim::kPlayRuns);
        forgetLeftButton();
        s.introState = 0;
        m_host->setMouseCapture(true);
        s.resumeDelay = 0.25f;
        break;
    case uiid::command::kNextLevel:
        if (editor) {
            requestSwitch(kScreenEditor);
            break;
        }
        m_host->playUiAnimation(uiid::anim::kLevelResultsOut);
        moveOnAfterLevel();
        startFadeOut();
        // Checked after moveOnAfterLevel, which may request a flight to another world; with a
        // flight pending the music is not faded here.
        if (s.pendingFlightWorld < 0)
            m_host->fadeOutMusic();
        break;
    case uiid::command::kLeaveAfterLevel:
        m_host->fadeOutMusic();
        m_host->setFrontEndReturnMode(frontEndReturn);
        requestSwitch(kScreenFrontEnd);
        // Moving on here too makes the saved profile point at the next level when the player
        // leaves after a plain completion.
        moveOnAfterLevel();
        break;
    case uiid::command::kCarryOn:
        startResumeCountdown(1.3f, true);
        break;
    case uiid::command::kAskLeave:
        m_host->setElementText(uiid::element::kLeaveQuestion,
                               editor || (player && player->isEditorProfile())
                                   ? uiid::text::kLeaveTestQuestion
                                   : uiid::text::kLeaveGameQuestion);
        break;
    case uiid::command::kLeavePlay:
    case uiid::command::kLeaveAfterGameOver:
        if (editor) {
            requestSwitch(kScreenEditor);
        } else {
            // During play the score and lives are held by the play records; they are copied into
            // the profile here so that saving keeps them. The editor's profile is left as it is.
            if (player && !player->isEditorProfile()) {
                player->setScore(playScore());
                player->setLives(playLives());
                player->setDirty();
                player->save();
            }
            m_host->setFrontEndReturnMode(frontEndReturn);
            requestSwitch(kScreenFrontEnd);
        }
        m_host->fadeOutMusic();
        break;
    case uiid::command::kPlayAgain:
        if (editor) {
            m_host->playUiAnimation(uiid::anim::kTestDoneOut);
            m_host->resetGameStats();
            // Comes after the reset, so the four lives stand whatever the reset did to them.
            setLives(4);
        } else {
            m_host->playUiAnimation(uiid::anim::kLevelResultsOut);
        }
        m_host->fadeOutMusic();
        startFadeOut();
        break;
    case uiid::command::kBackToEditor:
        if (editor) {
            m_host->fadeOutMusic();
            requestSwitch(kScreenEditor);
        } else {
            m_host->runActionList(uiid::list::kLeaveAfterLevelClicked);
        }
        break;
    case uiid::command::kTryAgain:
        m_host->fadeOutMusic();
        startFadeOut();
        m_host->resetGameStats();
        setLives(4);
        break;
    case uiid::command::kLevelDoneCarryOn:
        // The same test as in moveOnAfterLevel: flags 0 or 1 go straight to the results, while
        // flags such as 0x4 open the unlock panel, whose answer then decides how to go on.
        if (player && (s.unlockFlags & ~1u) != 0) {
            if ((s.unlockFlags & kUnlockLastLevel) != 0) {
                player->setLastPlayed(player->currentBank() + 1);
                player->setDirty();
                player->save();
            }
            m_host->showUnlockPanel(s.unlockFlags);
            m_host->playUiAnimation(uiid::anim::kUnlockShown);
            break;
        }
        m_host->playUiAnimation(uiid::anim::kLevelResultsIn);
        m_host->fillResults(0, false);
        break;
    case uiid::command::kTakeReward:
        acceptReward();
        break;
    case uiid::command::kMoveOnFromUnlock:
        continueWithoutReward();
        break;
    case uiid::command::kShowLevelResults:
        m_host->playUiAnimation(uiid::anim::kLevelResultsIn);
        m_host->fillResults(0, false);
        break;
    case uiid::command::kNewGame:
        if (player && !player->isEditorProfile()) {
            player->setScore(0);
            player->setLives(4);
            player->setExtraLives(0);
            player->setCurrentLevel(0, 0);
            // Cleared together with the position, so that no return level of the old game is
            // carried into the new one.
            player->setReturnLevel(-1, -1);
            player->setDirty();
            player->save();
        }
        s.gameCompleted = false;
        m_host->setFrontEndReturnMode(1);
        requestSwitch(kScreenFrontEnd);
        m_host->fadeOutMusic();
        break;
    case 224:
        m_host->helpPage(0);
        break;
    case 225:
        // introState tells where the help was opened: non-zero goes back to the intro and records
        // value 2 in the info flags, zero goes back to the pause menu.
        if (s.introState != 0) {
            s.introState = 1;
            m_host->playUiAnimation(uiid::anim::kHelpOut);
            m_host->playUiAnimation(uiid::anim::kIntroIn);
            if (player) {
                player->setInfoFlags(player->infoFlags() | 2u);
                player->setDirty();
                player->save();
            }
        } else {
            m_host->playUiAnimation(uiid::anim::kBackToPause);
        }
        break;
    case 226:
    case 227:
        m_host->helpPage(id == 226 ? 1 : -1);
        playGameSound(GameSound::Whoosh, 1.0f, 1.0f);
        break;
    case uiid::command::kCarSlower:
    case uiid::command::kCarFaster:
        m_host->setElementText(uiid::element::kCarSpeedHint, uiid::text::kCarSpeedChanged);
        stepBatSpeed(id == uiid::command::kCarSlower ? -64 : 64);
        break;
    case uiid::command::kCarSpeedHintShown:
        m_host->setElementText(uiid::element::kCarSpeedHint, uiid::text::kCarSpeedHintText);
        break;
    case uiid::command::kHelpCardClosed:
        startResumeCountdown(1.3f, true);
        s.paused = true;
        s.helpDelay = -1.0f;
        if (player) {
            // Value 1 is added with an or, so the value 2 that command 225 records is kept.
            player->setInfoFlags(player->infoFlags() | 1u);
            player->setDirty();
            player->save();
        }
        break;
    default:
        break;
    }
}
