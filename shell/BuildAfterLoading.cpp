/*
 * Turns what the loader read into a running game and later takes it apart again. programGameParts
 * hands these functions out as callbacks, and buildAfterLoading fills shared globals such as
 * gUiContext, gSoundSystem and the two lights. Its order matters: the settings are read before the
 * menus take their slider values from them, and the sound and UI objects exist before play and the
 * menus are built. The release functions undo the work in separate groups.
 */
#include "shell/BuildAfterLoading.h"

#include <utility>

#include "game/Effect.h"
#include "game/PowerUp.h"
#include "game/Sky.h"
#include "level/draw/HutDrawing.h"
#include "os/files/Files.h"
#include "platform/AppMain.h"
#include "platform/Renderer.h"
#include "render/D3D8Texture.h"
#include "platform/GameLoop.h"
#include "scene/Lights.h"
#include "scene/RenderQueue.h"
#include "shell/EditorEntry.h"
#include "shell/Game.h"
#include "shell/GameParts.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/LevelRecords.h"
#include "shell/LoaderTask.h"
#include "shell/PlayBuild.h"
#include "shell/ProfileList.h"
#include "shell/RecordParts.h"
#include "sound/SoundSystem.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiResources.h"

DirectionalLight* gSceneLight = nullptr;
DirectionalLight* gFillLight = nullptr;

namespace {

constexpr int kSettleDelayMs = 1000;

void makeSoundAndUi() {
    gSoundSystem = new SoundSystem;
    gUiContext = new UiContext;
    // Commands go to the game until the first screen switch hands them to the screen.
    if (auto* const app = dynamic_cast<GameApp*>(gGameLoop)) {
        // A null or different game loop fails the cast, and the context then gets no handler here.
        gUiContext->setHandler(app->game.get());
    }
    gUiContext->resources = gUiResources;
    gUiAnimations = new UiAnimationScheduler(gUiContext);
    gUiContext->scheduler = gUiAnimations;
    if (getStartMuteAll()) {
        gSoundSystem->setMuted(true);
    }
    // The music fades in from silence.
    gSoundSystem->setMusicVolume(255);
    gSoundSystem->setSfxVolume(255);
    gSoundSystem->scaleMusicVolume(0.0f);
    gSoundSystem->fadeMusicVolume(1.0f);
    gSoundSystem->update(0);
}

// Two lights from above and below where the device draws more than the lowest detail (OpenGL
// always does), else the key light alone.
void makeLights() {
    if (gSceneLight == nullptr) {
        gSceneLight = new DirectionalLight;
    }
    if (gFillLight == nullptr) {
        gFillLight = new DirectionalLight;
    }
    const int detail = drawCapabilityLevel();
    if (detail >= 1) {
        gSceneLight->red = gSceneLight->green = gSceneLight->blue = 0.9f;
        gSceneLight->setDirection(2.0f, -3.0f, 1.0f);
        // Highlights are for level 2 alone; level 1 gets both lights without them.
        gSceneLight->specularFactor = detail == 2 ? 0.5f : 0.0f;
        gFillLight->red = 0.1f;
        gFillLight->green = 0.3f;
        gFillLight->blue = 0.5f;
        gFillLight->setDirection(-2.0f, 3.0f, 1.0f);
        setAmbientLight(0x202020u);
        addLight(gSceneLight, 0);
        addLight(gFillLight, 0);
    } else {
        gSceneLight->red = gSceneLight->green = 1.0f;
        gSceneLight->blue = 0.9f;
        gSceneLight->setDirection(2.0f, -3.0f, 1.0f);
        gSceneLight->specularFactor = 0.0f;
        setAmbientLight(0x202040u);
        addLight(gSceneLight, 0);
    }
}

void releaseLights() {
    for (DirectionalLight** light : {&gSceneLight, &gFillLight}) {
        if (*light != nullptr) {
            // The light leaves the scene before it is freed, so the scene is not left with a dead
            // pointer; exchange clears the global, which makes a second call do nothing.
            removeLight(*light);
            delete std::exchange(*light, nullptr);
        }
    }
}

void releaseTables() {
    clearPowerUpHud();
    releaseBackdrop();
}

// Users go before what they use: the menu pointers refer to elements of the UI definition, a
// loaded resource, so unloadResources comes last.
void releaseWorld() {
    releaseMenus();
    releasePlay();
    unloadResources();
}

void releaseEffects() {
    releaseEffectResources();
    clearHutResources();
}

} // namespace

void buildAfterLoading() {
    makeUserFolders(os::startDirectory());
    buildTitleAndLogos();
    // Without a game loop the clip rectangle falls back to 800 by 600.
    const int width = gGameLoop != nullptr ? gGameLoop->width : 800;
    const int height = gGameLoop != nullptr ? gGameLoop->height : 600;
    resetDrawState(ClipRect{0, 0, width, height});
    // The loader made the textures on its thread without the device: under Direct3D 8 their
    // device copies are made now, at the display's colour depth.
    if (Renderer::currentKind() == kRendererKindD3D8) {
        recreateD3D8Textures(is16BitColor());
    }
    loadSettings();
    gProfileList.loadSelectedName();
    gProfileList.rescan();
    makeSoundAndUi();
    loadLevelRecordsAtStart();
    buildPlay();
    clearEditorUndo();
    buildMenus();
    // buildMenus has made the front end the pending screen by now; this pause holds back the
    // switch to it.
    gSettleDelay = kSettleDelayMs;
    finishMenus();
    makeLights();
}

// Sets just these five fields, so programGameParts can combine them with the loader's and the
// records' parts in one object.
void addBuildParts(GameParts& parts) {
    parts.buildAfterLoading = buildAfterLoading;
    parts.releaseLights = releaseLights;
    parts.releaseTables = releaseTables;
    parts.releaseWorld = releaseWorld;
    parts.releaseEffects = releaseEffects;
}

GameParts programGameParts() {
    GameParts parts;
    parts.startLoader = startLoader;
    addBuildParts(parts);
    addRecordParts(parts);
    return parts;
}
