#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LevelSet;
class Profile;
class Renderer;
class UiElement;
class UiLabel;

// The panel probe's stage: the game's UI as the build after loading leaves it (the real UI
// definition, the world pictures, the globe behind the menus), on which named scenes put the
// menu panels into a state and the stage takes a picture of it.
//
// A scene is a function that sets the stage up: it fills the panels through their own
// operations (profiles, level sets, selections, records), plays the UI's own
// animations and action lists, and scripts the mouse. The stage then runs the UI for the
// scene's steps of 16 ms, drawing every frame as the game does (the globe's 3D pass, the UI, the
// tooltip, the cursor), and writes the last frame. Every scene starts from a bare stage: nothing
// attached, no animation running, no profile, empty records and statistics, the default
// high-score table.
class PanelStage {
public:
    static constexpr int kStepMs = 16;

    PanelStage();
    ~PanelStage();
    PanelStage(const PanelStage&) = delete;
    PanelStage& operator=(const PanelStage&) = delete;

    // Plays UI animation n at once; runs action list n.
    void play(int n);
    void run(int n);
    // From step `step` on the mouse moves in a straight line to the next key; a key with press
    // set presses the left button at its step.
    void mouse(int step, int x, int y, bool press = false);
    // Steps to run before the picture (at least 1).
    void setSteps(int n) { steps = n; }
    // Called after every step with its number, for scenes that act in the middle of a run.
    void everyStep(std::function<void(int)> hook) { m_hooks.push_back(std::move(hook)); }
    // The profile layout of the menus: the globe off to the side (else centred).
    void globeAside(bool aside);

    // A profile of that name made current, and an empty level set; both owned by the stage until
    // the probe ends (a panel may still point at them after its scene).
    Profile& profile(const char* name);
    LevelSet& levelSet();

    struct MouseKey {
        int step = 0;
        int x = -1;
        int y = -1;
        bool press = false;
    };
    int steps = 60;
    std::vector<MouseKey> mouseKeys;

    // For the driver: the hooks of the step.
    void runHooks(int step) const;
    // Back to a bare stage for the next scene (no current profile, no hooks, no mouse keys).
    void clear();

private:
    std::vector<std::function<void(int)>> m_hooks;
    std::vector<std::unique_ptr<Profile>> m_profiles;
    std::vector<std::unique_ptr<LevelSet>> m_sets;
};

// One named picture.
struct PanelScene {
    const char* name;
    const char* about;
    void (*setUp)(PanelStage& stage);
};

// Registers a scene (one static object per scene, in any source file of the probe); scenes are
// listed in the order of their names.
struct PanelSceneRegistration {
    explicit PanelSceneRegistration(const PanelScene& scene);
};
std::vector<PanelScene> panelScenes();

// Makes a file's panels once after loading, the way the game's build step makes them over their
// hosts (one static object per file that brings panels).
struct PanelBuilderRegistration {
    PanelBuilderRegistration(const char* name, void (*build)());
};
// Runs every builder, in the order they registered.
void buildPanels();

// The element of the loaded UI with that id, or null.
UiElement* findElement(int id);
// The label (plain or waving) of the loaded UI with that id, or null when there is none or the
// element is no label.
UiLabel* findLabel(int id);
