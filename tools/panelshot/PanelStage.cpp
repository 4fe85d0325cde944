/*
 * Gathers the scenes and panel builders that static objects register from several source files,
 * and turns a scene's requests into calls on the game's global UI state. Builders run through
 * buildPanels, and their panels stay in place across scenes. Mouse keys, hooks and the step count
 * only collect on the stage until clear resets them.
 */
#include "tools/panelshot/PanelStage.h"

#include <algorithm>

#include "level/LevelSet.h"
#include "shell/ProfileList.h"
#include "shell/Profile.h"
#include "shell/WorldMapView.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

std::vector<PanelScene>& sceneTable() {
    // A function-local static exists from its first use, so registrations work whichever source
    // file's static objects are initialised first.
    static std::vector<PanelScene> scenes;
    return scenes;
}

std::vector<std::pair<const char*, void (*)()>>& builderTable() {
    static std::vector<std::pair<const char*, void (*)()>> builders;
    return builders;
}

} // namespace

PanelSceneRegistration::PanelSceneRegistration(const PanelScene& scene) {
    sceneTable().push_back(scene);
}

std::vector<PanelScene> panelScenes() {
    std::vector<PanelScene> scenes = sceneTable();
    // Sorts a copy by text; comparing the raw const char* names would order them by address.
    std::sort(scenes.begin(), scenes.end(), [](const PanelScene& a, const PanelScene& b) {
        return std::string(a.name) < std::string(b.name);
    });
    return scenes;
}

PanelBuilderRegistration::PanelBuilderRegistration(const char* name, void (*build)()) {
    builderTable().emplace_back(name, build);
}

void buildPanels() {
    for (const auto& builder : builderTable()) {
        builder.second();
    }
}

PanelStage::PanelStage() = default;
PanelStage::~PanelStage() = default;

void PanelStage::play(int n) {
    if (gUiContext && gUiResources) {
        gUiContext->playAnimation(gUiResources->animations.get(n), false);
    }
}

void PanelStage::run(int n) {
    if (gUiContext) {
        gUiContext->runActionList(n);
    }
}

void PanelStage::mouse(int step, int x, int y, bool press) {
    mouseKeys.push_back({step, x, y, press});
    // Keys may be added out of step order; the stable sort keeps those sharing a step in the order
    // added.
    std::stable_sort(mouseKeys.begin(), mouseKeys.end(),
                     [](const MouseKey& a, const MouseKey& b) { return a.step < b.step; });
}

void PanelStage::globeAside(bool aside) {
    aside ? worldMapOffsetView() : worldMapCenterView();
}

Profile& PanelStage::profile(const char* name) {
    // Each profile has its own allocation, so earlier references survive the vector growing.
    m_profiles.push_back(std::make_unique<Profile>(name));
    gProfileList.setCurrent(m_profiles.back().get());
    return *m_profiles.back();
}

LevelSet& PanelStage::levelSet() {
    m_sets.push_back(std::make_unique<LevelSet>());
    return *m_sets.back();
}

void PanelStage::runHooks(int step) const {
    for (const auto& hook : m_hooks) {
        hook(step);
    }
}

void PanelStage::clear() {
    // Only the current pointer is dropped; m_profiles and m_sets keep their objects.
    gProfileList.setCurrent(nullptr);
    m_hooks.clear();
    mouseKeys.clear();
    steps = 60;
}

UiElement* findElement(int id) {
    return gUiResources->trees.findElement(id);
}

UiLabel* findLabel(int id) {
    return asLabel(findElement(id));
}
