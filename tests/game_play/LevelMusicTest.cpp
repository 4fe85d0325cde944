// The song a level starts with: the world of the player, the theme song once every world is
// done, else the world of the level's theme.
#include "game/PlayProfile.h"
#include "tools/play_harness/HeadlessPlay.h"

#include "level/Level.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A player who answers from plain fields; progress calls do nothing.
class FixedPlayer final : public PlayProfile {
public:
    bool isEditorProfile() const override { return editor; }
    const char* name() const override { return "Tester"; }
    int continueMode() const override { return mode; }
    bool allBanksComplete() const override { return complete; }
    int currentBank() const override { return bank; }
    int currentLevelIndex() const override { return 0; }
    bool playsUserLevelSet() const override { return false; }
    bool isLevelLocked(int, int) const override { return false; }
    std::uint32_t infoFlags() const override { return 3; }
    void setInfoFlags(std::uint32_t) override {}
    int batSpeed() const override { return 128; }
    void setBatSpeed(int) override {}
    int camera() const override { return 0; }
    void setLastPlayed(int) override {}
    void setScore(std::int32_t) override {}
    void setLives(std::int32_t) override {}
    void setExtraLives(std::int32_t) override {}
    void setCurrentSkin(int) override {}
    void setCurrentHelmetAndUniform(int) override {}
    void enterCurrentLevel() override {}
    std::uint32_t completeLevel() override { return 0; }
    bool advanceLevel() override { return true; }
    bool setCurrentLevel(int, int) override { return true; }
    void setReturnLevel(int, int) override {}
    bool jumpToLevel(int, int) override { return true; }
    void setDirty() override {}
    bool save() override { return true; }

    bool editor = false;
    int mode = 1;
    bool complete = false;
    int bank = 0;
};

// The music requested by a level start of a level of theme, with player (or none).
int songOfLevelStart(int theme, PlayProfile* player) {
    HeadlessPlay p;
    p.host.player = player;
    p.harness.level->theme = std::uint16_t(theme);
    p.start(PlayMode::WorldGame, 4);
    return p.host.musicRequests.empty() ? -3 : p.host.musicRequests.back();
}

TEST(LevelMusic, WithoutAPlayerTheLevelsThemeChoosesItsWorldsSong) {
    // Worlds: 0 Sideshow, 1 Western, 2 Oriental, 3 Space, 4 Dino, 5 Egypt, 6 Ghost,
    // 7 Medieval, 8 Sea.
    const int worldOfTheme[] = {4, 3, 3, 6, 0, 1, 5, 7, 2, 8};
    for (int theme = 0; theme < 10; ++theme) {
        EXPECT_EQ(themeWorldBank(theme), worldOfTheme[theme]) << theme;
        EXPECT_EQ(songOfLevelStart(theme, nullptr), worldOfTheme[theme]) << theme;
    }
    EXPECT_EQ(songOfLevelStart(12, nullptr), 0); // an unknown theme plays Sideshow's
    EXPECT_EQ(themeWorldBank(-1), 0);
}

TEST(LevelMusic, APlayersWorldChoosesTheSongAndTheFinishedGamePlaysTheThemeSong) {
    FixedPlayer player;
    player.bank = 5;
    EXPECT_EQ(songOfLevelStart(0, &player), 5);
    // Every world done in continue mode: the theme song.
    player.complete = true;
    EXPECT_EQ(songOfLevelStart(0, &player), -1);
    // In order (mode 0) the world's song goes on.
    player.mode = 0;
    EXPECT_EQ(songOfLevelStart(0, &player), 5);
    // The editor's player plays the level's theme.
    player.editor = true;
    EXPECT_EQ(songOfLevelStart(9, &player), 8);
    // The attract demo starts no music.
    HeadlessPlay demo;
    demo.start(PlayMode::WorldGame, 4, true, kFrontEndScreenId);
    EXPECT_TRUE(demo.host.musicRequests.empty());
}

} // namespace
