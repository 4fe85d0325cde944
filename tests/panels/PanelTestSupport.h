#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/Level.h"
#include "level/LevelSet.h"
#include "shell/GameSound.h"
#include "shell/WorldBanks.h"
#include "sound/SoundSample.h"
#include "tests/shell_support/RecordingSoundPort.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/BitmapFont.h"
#include "ui/UiResources.h"

class EditorProfile;
class Profile;
class UiImage;
class UiLabel;
class UiWaveLabel;

// A UI for the panels: an 800 x 600 recording renderer, an input state and root, and a UI
// definition made in code (100 empty trees, the texts the panels cite, fonts 1 and 3 whose every
// character is 10 pixels wide on a line of 20), installed as gUiResources. The records' globals
// are put back to their start values before and after; the click sample plays through a
// recording sound port into an active window.
class PanelTest : public ::testing::Test {
protected:
    static constexpr int kGlyphWidth = 10;
    static constexpr int kLineHeight = 20;

    PanelTest();
    ~PanelTest() override;

    // Replaces text n of the definition.
    void setText(int n, const char16_t* text);
    // Replaces tree n by root (owned by the definition) and returns it.
    UiElement* putTree(int n, UiElement* root);
    // A plain element of w x h at (x, y) as tree n, attached under the UI root.
    UiElement* attachHost(int n, float x, float y, float w, float h);
    // Adds a label (or a wave label, an image) with name id to parent.
    UiLabel* addLabel(UiElement& parent, int nameId);
    UiWaveLabel* addWaveLabel(UiElement& parent, int nameId);
    UiImage* addImage(UiElement& parent, int nameId);

    // One UI step of ms: the mouse at (x, y), the left button pressed this step when press;
    // gUiHasMouse and the tooltip cleared first, as the game does.
    void step(int ms, int x, int y, bool press = false);
    // Renders the UI root with a clean call record.
    void renderUi();

    // A loaded level (or a placeholder) named name with a w x h preview of one colour.
    static std::unique_ptr<Level> makeLevel(const char16_t* name, bool loaded = true, int w = 16,
                                            int h = 12, std::uint32_t colour = 0xFF336699);
    // World bank b as a set of n loaded levels named "W<b>L<slot>" (0 leaves it unloaded).
    void setBank(int bank, int n);
    // A current profile of that name (with no progress: only bank 0 level 0 is open).
    Profile& useProfile(const char* name);
    EditorProfile& useEditorProfile();

    RecordingRenderer renderer;
    UiResources resources;
    RecordingSoundPort sounds;
    SoundSample click{std::vector<std::int16_t>{1, 2, 3}};

private:
    std::unique_ptr<LevelSet> m_banks[kWorldBankCount];
    std::unique_ptr<Profile> m_profile;
};

// The text as a std::u16string (empty for null), for comparisons.
std::u16string str(const char16_t* text);
