#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/PlayProfile.h"
#include "game/PlayScreenHost.h"

class PixelImage;
class Profile;
class Texture;
class UiCounter;
class UiElement;

// The current player of the profile list (shell/ProfileList.h) as play sees it: every call
// goes to gProfileList.current() at the moment of the call, which the host checks is set before
// it hands this view out.
class ProfilePlayer final : public PlayProfile {
public:
    bool isEditorProfile() const override;
    const char* name() const override;
    int continueMode() const override;
    bool allBanksComplete() const override;
    int currentBank() const override;
    int currentLevelIndex() const override;
    bool playsUserLevelSet() const override;
    bool isLevelLocked(int level, int bank) const override;
    std::uint32_t infoFlags() const override;
    void setInfoFlags(std::uint32_t flags) override;
    int batSpeed() const override;
    // Marks the player changed only when the speed differs.
    void setBatSpeed(int speed) override;
    int camera() const override;
    void setLastPlayed(int bank) override;
    void setScore(std::int32_t score) override;
    void setLives(std::int32_t lives) override;
    void setExtraLives(std::int32_t extraLives) override;
    void setCurrentSkin(int skin) override;
    void setCurrentHelmetAndUniform(int item) override;
    void enterCurrentLevel() override;
    std::uint32_t completeLevel() override;
    bool advanceLevel() override;
    bool setCurrentLevel(int level, int bank) override;
    void setReturnLevel(int level, int bank) override;
    bool jumpToLevel(int level, int bank) override;
    void setDirty() override;
    bool save() override;

private:
    static Profile& player();
};

// The play screen's host in the program: the UI definition's animations, action lists, texts and
// elements (each one missing from the definition is skipped), the score and lives counters, the
// records panel, the sound wrappers and the music, the mouse under mouse-look, the player
// profiles, the play statistics, the level records and the high-score table, the scene lights and
// the loaded models and textures (shell/GameResources.h). Made after the assets are loaded;
// main thread only.
class ShellPlayHost final : public PlayScreenHost {
public:
    // The score counter over UI element 1320 and the lives counter (icon row) over element
    // 1335, where the definition has them; both also become the play statistics' counters.
    ShellPlayHost();
    // Takes the counters off their elements and deletes them; puts back the elements the pause
    // menu took off their parents.
    ~ShellPlayHost() override;
    ShellPlayHost(const ShellPlayHost&) = delete;
    ShellPlayHost& operator=(const ShellPlayHost&) = delete;

    void requestFrameCapture(FrameCaptureRequest* request) override;
    void setCaptureHiddenElementVisible(bool visible) override;
    void hideFrameRate() override;

    void playUiAnimation(int n) override;
    void runActionList(int n) override;
    void setElementText(int element, int text) override;
    void setElementString(int element, const char* text) override;
    void drawUi(Renderer& renderer) override;
    void setCounterTargets(std::int32_t score, std::int32_t lives) override;
    void showRandomTip() override;
    void answerMessage(int button) override;
    void fillRecordsPanel(const Level& level, const PlayProfile& player) override;
    // The message box of the reset-records questions.
    void askResetRecords() override;
    // The panels the build made: the results (scope 1: the whole game), the unlock page, the
    // help pages (0 the first, 1 the next, -1 the previous) and the credits' scroll.
    void fillResults(int scope, bool placed) override;
    void showUnlockPanel(std::uint32_t flags) override;
    void helpPage(int step) override;
    void resetTextScroll() override;
    bool insertHighScore(const char* name, std::int32_t score) override;
    // Finished: the buttons 51, 53 and 56 leave the pause menu; otherwise 55 does. The options'
    // part 1423 shows.
    void arrangePauseMenu(bool finished) override;

    int playAmbientLoop(AmbientLoop loop) override;
    void setVoiceVolume(int voice, float volume) override;
    void stopVoice(int voice) override;
    bool soundMuted() const override;
    void toggleSoundMuted() override;
    void requestWorldSong(int bank) override;
    void requestTitleSong() override;
    void fadeOutMusic() override;

    bool appActive() const override;
    void requestFullScreenToggle() override;
    void setMouseCapture(bool on) override;
    // Under mouse-look, the mouse's offset from the window centre at the last poll.
    float mouseMotionX() const override;
    void clearMouseMotion() override;
    int tickMs() const override;
    int batSensitivity() const override;
    void setBatSensitivity(int sensitivity) override;
    void setEditorBatSpeed(int speed) override;
    // The slider placed on UI element 1425 by the build of the menus.
    int batSpeedSlider() const override;
    void setBatSpeedSlider(int value) override;
    bool detailLevelAbove0() const override;
    // gProfileList's current player, or null.
    PlayProfile* profile() override;

    // Also the front end's return mode (shell/FrontEndScreen.h).
    void setFrontEndReturnMode(int mode) override;
    void releaseTextures() override;
    void aimPlayLights() override;
    // The theme's default car skin and uniform, or the player's looks (not the editor's).
    void dressBat(int theme) override;
    void enterFinalLevel() override;
    bool isFinalLevel(const Level* level) const override;
    void drawScenery(int theme) override;
    void drawBat(Bat& bat, bool active) override;

    // The world map's flight to a world before its first level: centred, jumped to `from`,
    // flying to `world`; arrived once the flight has lasted its time.
    void startWorldFlight(int world, int from) override;
    bool stepWorldFlight(float dt) override;
    void drawWorldMap(Camera& camera) override;
    void drawWorldTitle(Renderer& renderer) override;

    void resetLevelStats() override;
    void addPlayTime(float seconds) override;
    void countShot() override;
    void countLevelCompleted() override;
    void recordCompletion(Level& level, float seconds, std::int32_t score) override;
    void resetGameStats() override;

    // What the front end does when it next becomes current (its return mode), as play last set
    // it; 0 until then.
    int frontEndReturnMode() const { return m_frontEndReturnMode; }
    UiCounter* scoreCounter() const { return m_scoreCounter; }
    UiCounter* livesCounter() const { return m_livesCounter; }

private:
    void detach(int element);

    ProfilePlayer m_player;
    UiCounter* m_scoreCounter = nullptr; // owned, shown through its element
    UiCounter* m_livesCounter = nullptr;
    // Elements the pause menu took off, with the parents to give them back to.
    std::vector<std::pair<UiElement*, UiElement*>> m_detached;
    // The records panel's picture of a world, made from the set's image.
    std::unique_ptr<Texture> m_setPicture;
    const PixelImage* m_setPictureSource = nullptr;
    int m_frontEndReturnMode = 0;
};

// The answers of the reset-records questions (the message box's callbacks): button 1 of the
// first asks the second (the box stays open); button 1 of the second resets the high-score
// table and frees every level record, and every answer of the second plays UI animation 60. A
// nonzero result closes the box.
int confirmResetRecords(int button);
int resetRecordsAnswer(int button);
