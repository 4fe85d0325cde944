#pragma once

#include "shell/Profile.h"

// The player under which a user level set is played from the front end and the editor's levels
// are test-played: one bank, the played set (gPlayedLevelSet, bank 0 in progress word 0, levels
// by slot), help pages all seen, and nothing ever saved. Shows item 2 of every look.
class EditorProfile final : public Profile {
public:
    // currBank 0, infoFlags all set, batSpeed = gBatSensitivity at this moment.
    explicit EditorProfile(const char* profileName);

    void setDirty() override;
    // True; nothing is written.
    bool save() override;
    int currentSkin() const override;
    TexCoordAnimator* specialHelmetAnimator() const override;
    TexCoordAnimator* specialUniformAnimator() const override;
    int currentHelmet() const override;
    int currentUniform() const override;
    // As many levels completed as the played set holds.
    bool allBanksComplete() const override;
    bool allBanksButFirstComplete() const override;
    void enterCurrentLevel() override;
    // False when the played set has no level in that slot; else currLevel = level with
    // progress cleared.
    bool setCurrentLevel(int level, int bank) override;
    // Progress gets the current slot's bit; 0.
    std::uint32_t completeLevel() override;
    // False once every level of the played set is done (or without a set); else the next
    // occupied slot after the current one (wrapping after slot 14).
    bool advanceLevel() override;
    Level* levelInCurrentBank(int index) const override;
    Level* currentLevel() const override;
    LevelSet* currentBankSet() const override;
    bool isEditorProfile() const override;
};

// The editor's player, named "Editor"; made before the program starts.
extern EditorProfile gEditorProfile;
