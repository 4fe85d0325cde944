#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelSet.h"
#include "scene/RefCounted.h"
#include "shell/WorldBanks.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiResources.h"

class ModelTexture;
class Profile;
class ProfilePanel;
class RenderMaterial;
class SceneNode;
class UiLabel;
class UiOptionGroup;
class UiTextEntry;
class UnlockPanel;

// The screen the UI's commands go to: records them; 168 refills the profile page as the front
// end does.
struct FrontEndRecorder {
    void onCommand(int id);
    std::vector<int> ids;
};

// The game's own UI definition (as the data step built it) over an 800 x 600 recording renderer,
// with a UI root, input state, context and animation scheduler, and the profile page made the
// way the game's build makes it: the click option group of the three list rows on tree 35, the
// 16-character name entry on element 852 and the ProfilePanel over tree 33. A start directory
// of its own holds an empty "profiles" folder; world banks 0..8 hold ten levels each
// ("W<bank>L<slot>"). Every global touched is put back afterwards.
class ProfilePageTest : public ::testing::Test {
protected:
    ProfilePageTest();
    ~ProfilePageTest() override;

    // A saved profile file of that name (and score), then the list read again.
    void saveProfiles(const std::vector<std::string>& names);
    // Element or tree id of the definition.
    UiElement* find(int id) const;
    UiLabel* label(int id) const;
    // The text of label id (empty for a missing one).
    std::u16string textOf(int id) const;
    // The label of list row k (its second child).
    std::u16string rowText(int k) const;
    bool enabled(int id) const;
    // UI text n of the definition.
    std::u16string uiText(int n) const;
    // Runs the UI for ms: the scheduler, then the root's update.
    void run(int ms);
    bool playing(int anim) const;
    // The message box's title and text labels.
    std::u16string messageTitle() const;
    std::u16string messageText() const;
    std::string profilesPath(const std::string& file) const;

    RecordingRenderer renderer;
    std::vector<std::uint8_t> bytes;
    UiResources resources;
    UiContext context;
    UiAnimationScheduler scheduler{&context};
    FrontEndRecorder frontEnd;
    UiOptionGroup* rows = nullptr;
    UiTextEntry* entry = nullptr;
    ProfilePanel* panel = nullptr;
    std::string startDir;

private:
    std::unique_ptr<LevelSet> m_banks[kWorldBankCount];
    std::string m_oldStart;
};

// Stand-ins for the loader's car, paddle and driver, with the structure the looks are put on:
// the car (a local transform node) holds a probe, the paddle (whose first child's item 1 is the
// skin material) and the driver (its head's first child carries the helmet material, its second
// child the uniform material). Installed as gCarModel, gBatModel and gBlokeModel, with the
// skin and uniform tables filled by textures of their own; all taken away afterwards.
class FakeCar {
public:
    // What the probe saw each time the car was drawn.
    struct Draw {
        float x, y, z;      // the car's world position
        ModelTexture* skin; // the textures of the three materials then
        ModelTexture* helmet;
        ModelTexture* uniform;
        bool helmetMapped; // the helmet material carried an animator
    };

    FakeCar();
    ~FakeCar();
    FakeCar(const FakeCar&) = delete;
    FakeCar& operator=(const FakeCar&) = delete;

    ModelTexture* skin(int n) const { return m_skins[std::size_t(n)].get(); }
    ModelTexture* uniform(int n) const { return m_uniforms[std::size_t(n)].get(); }

    std::vector<Draw> draws;
    RenderMaterial* skinMaterial = nullptr;
    RenderMaterial* helmetMaterial = nullptr;
    RenderMaterial* uniformMaterial = nullptr;

private:
    Ref<SceneNode> m_car;
    Ref<SceneNode> m_bat;
    Ref<SceneNode> m_bloke;
    std::vector<Ref<ModelTexture>> m_skins;
    std::vector<Ref<ModelTexture>> m_uniforms;
};
