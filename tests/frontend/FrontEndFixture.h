#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/Level.h"
#include "level/LevelSet.h"
#include "shell/GameSound.h"
#include "shell/WorldBanks.h"
#include "tests/shell_support/RecordingSoundPort.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "tests/support/TempConfigHome.h"
#include "ui/UiResources.h"

class FrontEndScreen;
class Profile;

// The game's own built UI definition over a recording renderer, in a temporary start folder
// (made with its levels folder) and a temporary settings folder, with the UI root, the
// input state, the UI context and animation scheduler of the game. build() runs the menus' build
// as the game does after loading, which makes the front end (screen()). Everything is put back
// afterwards.
class FrontEndTest : public ::testing::Test {
public:
    FrontEndTest();
    ~FrontEndTest() override;

    // The menus' build; false (with a failure) when the data target has not been built.
    bool build();
    FrontEndScreen& screen();

    // The start folder, its levels folder and a file there.
    const std::string& startFolder() const { return m_start; }
    std::string levelsFolder() const { return m_start + "/levels"; }
    std::string levelFile(const std::string& stem) const {
        return levelsFolder() + "/" + stem + ".plb";
    }

    // The text of UI text n, and the texts the message box shows.
    std::u16string uiText(int n) const;
    std::u16string messageTitle() const;
    std::u16string messageText() const;

    // A level named name with a small preview, and a set of levels in the given slots.
    static std::unique_ptr<Level> makeLevel(const char16_t* name);
    // Writes a level set of levels named by names (slots 0..) to the levels folder.
    void writeSet(const std::string& stem, std::initializer_list<const char16_t*> names);
    // World bank b as a set of n levels.
    void setBank(int bank, int n);
    // A current profile of that name in the profile list's current slot.
    Profile& useProfile(const char* name);

    RecordingRenderer renderer;
    RecordingSoundPort sounds; // with General MIDI
    std::unique_ptr<UiResources> resources;

private:
    TempConfigHome m_config;
    std::string m_start;
    std::unique_ptr<LevelSet> m_banks[kWorldBankCount];
    std::unique_ptr<Profile> m_profile;
};

std::u16string str(const char16_t* text);
