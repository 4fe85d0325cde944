#pragma once

#include <cstdint>

// The current player as play sees it: where the player is in the nine worlds, what finishing a
// level brings, the game in progress, the help pages already seen, the bat speed and the camera.
// The game shell implements it over its player profiles (the editor's player included); play
// asks its host for it and finds null while no player is current. Main thread only.
class PlayProfile {
public:
    virtual ~PlayProfile() = default;

    // The editor's player: a user level set played from the front end or a test play.
    virtual bool isEditorProfile() const = 0;
    // The player's name (never null).
    virtual const char* name() const = 0;
    // 1: play on with the next incomplete level; 0: the levels in order.
    virtual int continueMode() const = 0;
    virtual bool allBanksComplete() const = 0;
    // The current level: its bank (world) and its index there; -1 for none.
    virtual int currentBank() const = 0;
    virtual int currentLevelIndex() const = 0;
    // Whether the level set of the current bank is the user level set being played.
    virtual bool playsUserLevelSet() const = 0;
    virtual bool isLevelLocked(int level, int bank) const = 0;

    // Help pages shown (bit 0: the help panel, bit 1: the short intro).
    virtual std::uint32_t infoFlags() const = 0;
    virtual void setInfoFlags(std::uint32_t flags) = 0;
    // Bat sensitivity 0..255; setting a different value marks the player changed.
    virtual int batSpeed() const = 0;
    virtual void setBatSpeed(int speed) = 0;
    // Camera preset 0..8.
    virtual int camera() const = 0;
    virtual void setLastPlayed(int bank) = 0;

    // The game in progress.
    virtual void setScore(std::int32_t score) = 0;
    virtual void setLives(std::int32_t lives) = 0;
    virtual void setExtraLives(std::int32_t extraLives) = 0;
    // Worn looks (the rewards of finished levels).
    virtual void setCurrentSkin(int skin) = 0;
    virtual void setCurrentHelmetAndUniform(int item) = 0;

    // Makes the player's current level the level being played.
    virtual void enterCurrentLevel() = 0;
    // Marks the current level completed; what that unlocked or awarded (world bits, bit 28 a
    // world's last level, bits 26, 27, 29 and 31 rewards).
    virtual std::uint32_t completeLevel() = 0;
    // Moves on after a level; false once there is nothing left to play.
    virtual bool advanceLevel() = 0;
    virtual bool setCurrentLevel(int level, int bank) = 0;
    // The level to come back to after a detour (-1, -1: none).
    virtual void setReturnLevel(int level, int bank) = 0;
    // A detour to (level, bank), remembering the current level to come back to.
    virtual bool jumpToLevel(int level, int bank) = 0;

    // Marks the player changed since the last save, and saves a changed player.
    virtual void setDirty() = 0;
    virtual bool save() = 0;
};
