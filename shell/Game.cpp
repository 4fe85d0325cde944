/*
 * Drives the game from its start-up images to shut-down. While the loader works, update shows two
 * images in turn; when it is done, the screens are built and each step then handles sound, input,
 * UI and the current screen in a fixed order. Changes of screen and of music are requests:
 * switchScreen and requestMusic note the wish, and later steps carry it out once the wipe or the
 * fade has run down. The state is global and shared with the screens. Shut-down waits for the
 * loader before it frees anything.
 */
#include "shell/Game.h"

#include <cstdio>
#include <utility>

#include "assets/ui/UiIds.h"
#include "core/Random.h"
#include "core/Stream.h"
#include "os/files/Files.h"
#include "os/system/Clock.h"
#include "platform/AppSettings.h"
#include "platform/InputState.h"
#include "platform/Renderer.h"
#include "platform/WorkerThread.h"
#include "render/D3D8Texture.h"
#include "render/GLTexture.h"
#include "render/Texture.h"
#include "scene/Lights.h"
#include "scene/Screen.h"
#include "shell/BuildAfterLoading.h"
#include "shell/EditorProfile.h"
#include "shell/GameHost.h"
#include "shell/GameParts.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/GameSound.h"
#include "shell/LevelRecords.h"
#include "shell/ScreenFade.h"
#include "shell/Tooltip.h"
#include "sound/SoundSample.h"
#include "ui/BitmapFont.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiElements.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

GameLoop* gGameLoop = nullptr;
// Moves from the splash to the loader image, then to waiting and to running. Until it is running,
// the screens are neither updated nor drawn.
int gStartupState = kStartupSplash;
// Milliseconds left for the current start-up image, counted down by startupStep and turned into
// brightness by drawSplash.
int gStartupTimer = kStartupImageMs;
// The image being shown. The loader image is swapped into this pointer when its turn comes, so
// drawSplash needs to know just one.
Texture* gSplashTexture = nullptr;
Texture* gLoaderTexture = nullptr;
// Once set, drawing stops, and a running update returns before it reaches the input, the UI and
// the screens.
bool gQuitIssued = false;
// Milliseconds for which updates do little more than count down and the overlay is not drawn.
int gSettleDelay = 0;
bool gGamePaused = false;
// Negative until the first full update has recorded the window mode, so that start-up does not
// count as a change of mode.
int gLastFullScreen = -1;
bool gMusicFadingOut = false;
// A factor from 0 to 1 applied to the music volume, separate from the volume the user chose.
float gMusicLevel = 0.0f;
// Becomes gCurrentSong when the fade-out reaches zero. Null is a valid request and leaves silence.
const MidiSong* gRequestedSong = nullptr;
const MidiSong* gCurrentSong = nullptr;
Screen* gFrontEndScreen = nullptr;
Screen* gPlayScreen = nullptr;
Screen* gEditorScreen = nullptr;
Screen* gCurrentScreen = nullptr;
// The screen waiting for the closing wipe to end. Null at that moment means that the game is to
// end.
Screen* gPendingScreen = nullptr;
int gRequestedScreenId = 0;
bool gMouseLook = false;
bool gSfxEnabled = true;
bool gShowFps = false;

namespace {

// The start-up images, beside the program.
constexpr const char* kSplashImageFile = "splash.png";
constexpr const char* kLoaderImageFile = "loader.png";

// While a start-up image shows, a click between these timer values skips to the fade-out.
constexpr int kSkipWindowHighMs = 4000;
// Both bounds are exclusive, so a click at exactly 1000 or 4000 does not skip.
constexpr int kSkipWindowLowMs = 1000;

// The loader was started and has not reported yet (its outcome is then waited for at shut-down).
bool sLoaderStarted = false;

// UI definition ids used by the game object.
constexpr int kOptionsTree = uiid::tree::kOptionsPage;
constexpr int kSoundSwitchName = uiid::element::kSoundSwitch;
constexpr int kFullScreenSwitchName = uiid::element::kFullScreenSwitch;
constexpr int kSwitchRectOff = uiid::rect::kSwitchOff;
constexpr int kSwitchRectOn = uiid::rect::kSwitchOn;
constexpr int kSwitchRectOffUnavailable = uiid::rect::kSwitchOffUnavailable;
constexpr int kSwitchRectOnUnavailable = uiid::rect::kSwitchOnUnavailable;
constexpr int kCursorImage = uiid::image::kCursorSheet;
constexpr int kCursorRectPointer = uiid::rect::kCursorPointer; // the cursor over the game
constexpr int kCursorRectUi = uiid::rect::kCursorOverUi;       // while the UI has the mouse
constexpr int kFpsFont = uiid::font::kSmall;

// A callback the host did not set counts as "no". Without isAppActive, for instance, the game
// treats itself as inactive and stays paused.
bool hostCall(bool (*call)()) {
    return call != nullptr && call();
}

bool appActive() {
    return hostCall(gameHost().isAppActive);
}

// The flag goes up before the host is told, so it already holds if the host calls back, and it
// stops the updates even without a requestQuit callback.
void raiseQuit() {
    gQuitIssued = true;
    if (gameHost().requestQuit != nullptr) {
        gameHost().requestQuit();
    }
}

int windowWidth() {
    return gGameLoop != nullptr ? gGameLoop->width : 800;
}
int windowHeight() {
    return gGameLoop != nullptr ? gGameLoop->height : 600;
}

// A texture from a PNG file of the start directory, or null when it is missing or does not
// decode.
Texture* loadStartImage(const char* name) {
    std::string path = os::startDirectory();
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += name;
    std::unique_ptr<FileStream> stream = openFileStream(path.c_str(), false);
    if (!stream) {
        return nullptr;
    }
    Texture* texture = createTexture();
    if (texture != nullptr && !texture->loadPngStream(*stream)) {
        delete texture;
        texture = nullptr;
    }
    return texture;
}

// The pointers are nulled as well, which allows repeated calls from start, the end of loading,
// shutdown and resetGameState.
void deleteStartImages() {
    delete gSplashTexture;
    gSplashTexture = nullptr;
    delete gLoaderTexture;
    gLoaderTexture = nullptr;
}

// A loader that was not started does not count as running; otherwise shutdown would wait for a
// report that never comes.
bool loaderRunning() {
    return sLoaderStarted && !gLoaderDone.load(std::memory_order_acquire) &&
           !gLoaderFailed.load(std::memory_order_acquire);
}

// The effects' gains, put back every step: the play screen and the effects change them while
// they play.
void setEffectGains() {
    struct Gain {
        SoundSample* sample;
        float gain;
    };
    const Gain gains[] = {
        {gSfxShoot, 0.5f},          {gSfxExplode, 0.5f},         {gSfxBoing, 0.15f},
        {gSfxFireCrackle, 0.1f},    {gSfxWoodSnap, 0.2f},        {gSfxRollerCoaster, 0.1f},
        {gSfxSonar, 0.1f},          {gSfxBowling, 0.25f},        {gPowerUpSounds[11], 0.15f},
        {gPowerUpSounds[3], 0.15f}, {gPowerUpSounds[10], 0.15f}, {gPowerUpSounds[2], 0.15f},
        {gSfxPowerUpAppear, 0.5f},  {gSfxPowerUpPickup, 1.0f},   {gSfxForceField, 0.25f},
        {gSfxSiren, 0.5f},          {gSfxCrackWood, 0.5f},       {gSfxPuckHit, 0.5f},
        {gSfxDoor, 0.5f},
    };
    for (const Gain& g : gains) {
        // Samples that were not loaded are null and are skipped.
        if (g.sample != nullptr) {
            g.sample->gain = g.gain;
        }
    }
}

void setSwitchRect(UiElement* tree, int nameId, int rectIndex) {
    UiElement* element = tree->findChild(static_cast<std::int16_t>(nameId));
    const RectF* rect = gUiResources->rects.get(rectIndex);
    // The type is checked before the cast, since the name id alone does not show that the element
    // is an image. A missing element or rectangle leaves the switch as it is.
    if (element != nullptr && rect != nullptr && element->typeId() == kUiTypeImage) {
        static_cast<UiImage*>(element)->sourceRect = *rect;
    }
}

// The sound and full-screen switches of the options page show what is available and on.
void updateOptionSwitches() {
    if (gUiResources == nullptr) {
        return;
    }
    UiElement* tree = gUiResources->trees.get(kOptionsTree);
    // A tree without a parent is not on screen, so there is nothing to refresh.
    if (tree == nullptr || tree->parent() == nullptr) {
        return;
    }
    SoundPort& sound = soundPort();
    // The switch stands for muting: the off picture shows while sound can be heard, the on picture
    // when muted. With neither MIDI nor wave output it shows on and unavailable.
    int soundRect = kSwitchRectOff;
    if (!sound.midiAvailable() && !sound.waveAvailable()) {
        soundRect = kSwitchRectOnUnavailable;
    } else if (sound.muted()) {
        soundRect = kSwitchRectOn;
    }
    setSwitchRect(tree, kSoundSwitchName, soundRect);
    const bool canToggle = hostCall(gameHost().canToggleFullScreen);
    int screenRect = 0;
    if (hostCall(gameHost().isFullScreen)) {
        screenRect = canToggle ? kSwitchRectOn : kSwitchRectOnUnavailable;
    } else {
        screenRect = canToggle ? kSwitchRectOff : kSwitchRectOffUnavailable;
    }
    setSwitchRect(tree, kFullScreenSwitchName, screenRect);
}

void pauseCurrentScreen() {
    if (gCurrentScreen != nullptr) {
        gCurrentScreen->onPause();
    }
}

// The music cross-fade of one step of secs seconds.
void stepMusicFade(float secs) {
    SoundPort& sound = soundPort();
    if (gMusicFadingOut) {
        if (!(gMusicLevel < 0.0f)) {
            gMusicLevel -= kMusicFadePerSecond * secs;
            // A level of 0.3 less a fall of 0.4 ends here and is set to 0. The old song stops
            // before the requested one becomes current; update starts that one on a later step,
            // and the branch below fades it in.
            if (gMusicLevel <= 0.0f) {
                sound.stopSong();
                gMusicLevel = 0.0f;
                gMusicFadingOut = false;
                gCurrentSong = gRequestedSong;
                gRequestedSong = nullptr;
            }
        }
    } else if (gMusicLevel < 1.0f) {
        gMusicLevel += kMusicFadePerSecond * secs;
        if (gMusicLevel > 1.0f) {
            gMusicLevel = 1.0f;
        }
    }
    sound.scaleMusicVolume(gMusicLevel);
}

// The window came back (or was active all along): volumes, capture and the song as they were.
void resumeOrKeepSound() {
    SoundPort& sound = soundPort();
    // gGamePaused still describes the previous step here; update clears it after this call.
    // Clearing it earlier would skip the resume.
    if (gGamePaused) {
        setMouseCapture(gMouseLook);
        sound.resumeSong();
        sound.setMusicVolume(gMusVolume);
    } else if (sound.musicBase() != gMusVolume) {
        sound.setMusicVolume(gMusVolume);
    }
    if (gGamePaused || sound.sfxBase() != gSfxVolume) {
        sound.setSfxVolume(gSfxVolume);
        sound.applyVolumes();
    }
    sound.fadeSfxVolume(1.0f);
}

// Takes the input of this batch of steps; under mouse-look the position becomes relative to
// the window centre and the cursor goes back there.
void pollInput() {
    if (!gInput) {
        return;
    }
    gInput->poll();
    if (!gMouseLook) {
        return;
    }
    const int halfW = windowWidth() / 2;
    const int halfH = windowHeight() / 2;
    // The cursor goes back after the poll has read it; without that it would stop at the window's
    // edge and turning would end there.
    if (gameHost().warpCursor != nullptr) {
        gameHost().warpCursor(halfW, halfH);
    }
    // In an 800 by 600 window a cursor at (410, 290) becomes (10, -10), the movement since it was
    // last centred.
    gInput->mouseX -= halfW;
    gInput->mouseY -= halfH;
}

// A click the UI takes plays the click sound and is hidden from the screen.
void dispatchUiClick() {
    if (!gInput || gUiRoot == nullptr || gUiContext == nullptr) {
        return;
    }
    // While an element has captured the mouse, a press is not dispatched as a new click.
    if ((gInput->pressed & kButtonLeft) == 0 || gUiMouseCapture != nullptr) {
        return;
    }
    if (gUiRoot->dispatchClick(gInput->mouseX, gInput->mouseY, *gUiContext) >= 0) {
        playSound(gSfxClick, false, 1.0f, 1.0f);
        // The screen is updated later in the same step and reads the same input, so a press left
        // set would also act in the game behind the button.
        gInput->pressed &= ~kButtonLeft;
    }
}

// When the wipe has run out: the pending screen takes over behind an opening wipe, or, after a
// closing wipe with nothing pending, the game ends. False when the game ended.
bool switchWhenWipeEnds() {
    if (!screenFadeFinished()) {
        return true;
    }
    if (gPendingScreen != nullptr) {
        // The old screen's animations and elements go first, so they cannot mix with what the new
        // screen adds when it is activated.
        stopAllUiAnimations();
        if (gCurrentScreen != nullptr) {
            gCurrentScreen->deactivate(0);
        }
        // The exchange empties the pending pointer. The opening wipe also ends here later, and a
        // pointer left set would switch again.
        gCurrentScreen = std::exchange(gPendingScreen, nullptr);
        if (gUiContext != nullptr) {
            gUiContext->setHandler(gCurrentScreen);
        }
        // The new screen's textures are uploaded afresh as it draws them.
        if (Renderer::currentKind() == kRendererKindOpenGL) {
            releaseGLTextures();
        } else if (Renderer::currentKind() == kRendererKindD3D8) {
            releaseD3D8Textures(false);
        }
        gCurrentScreen->activate(0);
        startScreenFade(gCurrentScreen->transitionShape(), true);
        return true;
    }
    // An opening wipe that has finished needs nothing more. A closing one without a pending screen
    // is how the game is left.
    if (!screenFadeOpening()) {
        raiseQuit();
        return false;
    }
    return true;
}

void drawSplash(Renderer* renderer) {
    (void)renderer;
    if (gSplashTexture == nullptr) {
        return;
    }
    // The time to the nearer end of the image's showing, so that it rises to the middle and falls
    // again, giving a fade-in and a fade-out of one second each.
    const int t =
        gStartupTimer <= kStartupImageMs / 2 ? gStartupTimer : kStartupImageMs - gStartupTimer;
    float level = static_cast<float>(t) * 0.001f;
    if (level > 1.0f) {
        level = 1.0f;
    }
    if (level < 0.0f) {
        level = 0.0f;
    }
    // With 250 ms left the level is 0.25 and the grey 63, or 0x3F; the multiplication copies it
    // into the three colour channels, giving 0xFF3F3F3F.
    const std::uint32_t grey = static_cast<std::uint32_t>(level * 255.0f);
    Renderer::drawTextureAt(gSplashTexture, 0xFF000000u | grey * 0x010101u, 0.0f, 0.0f);
}

// Draws more than the frame rate: first the screen's own overlay, then the counter if it is
// switched on, and last the wipe.
void drawFps(Renderer* renderer) {
    if (gQuitIssued || gStartupState != kStartupRunning || gCurrentScreen == nullptr) {
        return;
    }
    renderer->setDepth(0.001f);
    gCurrentScreen->drawOverlay(*renderer);
    if (gShowFps && gUiResources != nullptr) {
        if (const BitmapFont* font = gUiResources->fonts.get(kFpsFont)) {
            char text[32];
            std::snprintf(text, sizeof text, "fps: %d",
                          gGameLoop != nullptr ? gGameLoop->lastFps : 0);
            char16_t wide[32] = {};
            // Stopping at 31 leaves the last element zero, so the text stays terminated. The
            // characters are ASCII, so widening them is enough.
            for (int i = 0; text[i] != '\0' && i < 31; ++i) {
                wide[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
            }
            font->drawText(renderer, wide, 10.0f, 10.0f);
        }
    }
    renderer->setDepth(0.2f);
    renderer->reset(static_cast<std::uint32_t>(windowWidth()),
                    static_cast<std::uint32_t>(windowHeight()));
    drawScreenFade(renderer);
}

void drawCursor(Renderer* renderer) {
    // Under mouse-look the cursor is held at the window's centre, and drawing it would just cover
    // the view.
    if (gMouseLook || gUiResources == nullptr || gameHost().cursorPosition == nullptr) {
        return;
    }
    int x = 0;
    int y = 0;
    if (!gameHost().cursorPosition(x, y)) {
        return;
    }
    // The right and bottom edges count as inside, so at x = 800 in a window 800 wide the cursor is
    // still drawn.
    if (x < 0 || x > windowWidth() || y < 0 || y > windowHeight()) {
        return;
    }
    const RectF* rect = gUiResources->rects.get(gUiHasMouse ? kCursorRectUi : kCursorRectPointer);
    Texture* image = gUiResources->images.get(kCursorImage);
    if (rect == nullptr || image == nullptr) {
        return;
    }
    renderer->setDepth(0.0f);
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // The picture's top left corner sits at the pointer, and the rectangle's size is used
    // unscaled.
    renderer->drawSprite(image, fx, fy, fx + rect->w, fy + rect->h, rect->x, rect->y,
                         rect->x + rect->w, rect->y + rect->h);
}

} // namespace

Game::Game(GameLoop* owner) {
    // The loop is not owned; it is published so that the window size and frame rate can be read
    // from it. The destructor withdraws both registrations.
    gGameLoop = owner;
    setScreenSwitchHandler(switchScreen);
}

Game::~Game() {
    setScreenSwitchHandler(nullptr);
    gGameLoop = nullptr;
}

void Game::onCommand(int command) {
    (void)command;
}

bool Game::start() {
    gStartupState = kStartupSplash;
    gStartupTimer = kStartupImageMs;
    gQuitIssued = false;
    // Frees images left from an earlier start before the pointers are overwritten.
    deleteStartImages();
    gSplashTexture = loadStartImage(kSplashImageFile);
    gLoaderTexture = loadStartImage(kLoaderImageFile);
    if (gameParts().startLoader == nullptr) {
        return false;
    }
    // The result is kept because shutdown has to wait for a loader that was really started.
    sLoaderStarted = gameParts().startLoader();
    return sLoaderStarted;
}

void Game::startupStep(int stepMs, bool firstStep) {
    if (gLoaderFailed.load(std::memory_order_acquire)) {
        // The failure flag stays set while steps may go on arriving, so the host is asked to quit
        // just once.
        if (!gQuitIssued) {
            raiseQuit();
        }
        return;
    }
    if (firstStep && gInput) {
        gInput->poll();
    }
    if (gStartupState == kStartupSplash || gStartupState == kStartupLoaderImage) {
        // A missing image yields -1, which falls through to the next state at once instead of
        // showing a blank picture for the full time.
        const int t = gSplashTexture == nullptr ? -1 : gStartupTimer - stepMs;
        gStartupTimer = t;
        const bool clicked = gInput && (gInput->pressed & kButtonLeft) != 0;
        if (kSkipWindowLowMs < t && t < kSkipWindowHighMs && clicked) {
            // The timer jumps to the fade-out instead of zero, so a skipped image still darkens
            // smoothly.
            gStartupTimer = kStartupFadeMs;
            return;
        }
        if (t > 0) {
            return;
        }
        if (gStartupState == kStartupSplash) {
            std::swap(gSplashTexture, gLoaderTexture);
            gStartupState = kStartupLoaderImage;
            gStartupTimer = kStartupImageMs;
        } else {
            gStartupTimer = 0;
            gStartupState = kStartupWaiting;
        }
    }
    // Tested separately from the branch above, so a loader that is already done is noticed in the
    // same step in which the second image ends. If loading takes longer, this state simply
    // repeats.
    if (gStartupState == kStartupWaiting && gLoaderDone.load(std::memory_order_acquire)) {
        deleteStartImages();
        if (gameParts().buildAfterLoading != nullptr) {
            gameParts().buildAfterLoading();
        }
        gStartupState = kStartupRunning;
    }
}

void Game::update(int stepMs, bool firstStep) {
    // Gameplay draws two values per step; this is the first.
    rand15();
    const float secs = static_cast<float>(stepMs) * 0.001f;
    // The tooltip has to be set anew during each update; one that is not set again disappears.
    setTooltipText(nullptr);
    if (gStartupState != kStartupRunning) {
        startupStep(stepMs, firstStep);
        return;
    }
    setEffectGains();
    if (gSettleDelay > 0) {
        gSettleDelay -= stepMs;
        return;
    }
    SoundPort& sound = soundPort();
    if (hostCall(gameHost().isMinimised)) {
        // The screen and the sound are paused on the first minimised step alone, and gGamePaused
        // makes the first active step resume them.
        if (!gGamePaused) {
            pauseCurrentScreen();
            sound.pause();
        }
        gGamePaused = true;
        return;
    }
    const bool active = appActive();
    // Starts a song that stepMusicFade has just made current and repeats one that has ended. While
    // the window is inactive nothing is started.
    if (active && !sound.isSongPlaying() && gCurrentSong != nullptr) {
        sound.playSong(gCurrentSong, true);
    }
    if (gQuitIssued) {
        return;
    }
    updateOptionSwitches();
    // The volumes follow the options' sliders.
    if (gEffectsVolumeSlider != nullptr) {
        gSfxVolume = gEffectsVolumeSlider->value;
    }
    if (gMusicVolumeSlider != nullptr) {
        gMusVolume = gMusicVolumeSlider->value;
    }
    gMuteAll = sound.muted() ? 1 : 0;

    const int fullScreen = hostCall(gameHost().isFullScreen) ? 1 : 0;
    // The first pass records the mode without pausing. Later a change in either direction pauses
    // the current screen.
    if (gLastFullScreen < 0) {
        gLastFullScreen = fullScreen;
    } else if (fullScreen != gLastFullScreen) {
        gLastFullScreen = fullScreen;
        pauseCurrentScreen();
    }

    if (!active) {
        // Paused once, on the step that loses the focus. Unlike the minimised case this does not
        // return, so the UI and the screen are still updated.
        if (!gGamePaused) {
            sound.pause();
            pauseCurrentScreen();
        }
        gGamePaused = true;
    } else {
        // The order matters: the resume needs the old pause flag, and the fade scales the volume
        // the resume has just set.
        resumeOrKeepSound();
        stepMusicFade(secs);
        gGamePaused = false;
    }

    // Bat steering without a player follows the editor's player (the options set its speed).
    gBatSensitivity = gEditorProfile.batSpeed;
    sound.update(stepMs);
    // The second of the two draws. Steps that returned earlier have taken one value, so moving or
    // dropping a draw changes the random sequence gameplay sees.
    rand15();

    // Input is taken once for a batch of steps. Under mouse-look a second poll would read the
    // cursor after it was centred and lose the movement.
    if (firstStep && active) {
        pollInput();
    }
    dispatchUiClick();
    if (gUiAnimations != nullptr) {
        gUiAnimations->advance(stepMs);
    }
    advanceScreenFade(stepMs);
    // The switch comes before the updates below, so a new screen gets its first update in this
    // same step. When the game has ended, neither the UI nor the screen is updated.
    if (!switchWhenWipeEnds()) {
        return;
    }
    if (gUiRoot != nullptr) {
        gUiRoot->update(stepMs);
    }
    if (gCurrentScreen != nullptr) {
        gCurrentScreen->update(stepMs);
    }
}

void Game::pausedUpdate() {
    // A step of no length: timers stand still and no input is polled, but sound, waiting clicks
    // and a finished wipe are still handled.
    update(0, false);
}

void Game::drawOverlay(Renderer* renderer) {
    if (gQuitIssued || gSettleDelay > 0) {
        return;
    }
    renderer->reset(static_cast<std::uint32_t>(windowWidth()),
                    static_cast<std::uint32_t>(windowHeight()));
    renderer->setDepth(100.0f);
    renderer->resetAndClear(0, 0);
    if (gStartupState != kStartupRunning) {
        drawSplash(renderer);
        return;
    }
    drawFps(renderer);
    // Drawn after the overlay and the wipe, at depth 0.
    drawCursor(renderer);
    renderer->endView();
}

void Game::drawBackground(Renderer* renderer) {
    if (gQuitIssued || gStartupState != kStartupRunning || gCurrentScreen == nullptr) {
        return;
    }
    renderer->reset(static_cast<std::uint32_t>(windowWidth()),
                    static_cast<std::uint32_t>(windowHeight()));
    gCurrentScreen->drawBackground(*renderer);
}

void Game::drawScene() {
    if (gQuitIssued || gStartupState != kStartupRunning || gCurrentScreen == nullptr) {
        return;
    }
    gCurrentScreen->draw();
}

void Game::postDraw(Renderer* renderer) {
    (void)renderer;
}

void Game::stop() {
    soundPort().close();
}

void Game::shutdown() {
    // Nothing may be freed while the loader still fills the resources.
    while (loaderRunning()) {
        os::sleepMs(500);
    }
    sLoaderStarted = false;
    gMusicFadingOut = false;
    gMusicLevel = 0.0f;
    gRequestedSong = nullptr;
    gCurrentSong = nullptr;

    const GameParts& parts = gameParts();
    if (parts.releaseLights != nullptr) {
        parts.releaseLights();
    }
    if (parts.releaseProfiles != nullptr) {
        parts.releaseProfiles();
    }
    saveAndFreeLevelRecords();
    if (parts.releaseTables != nullptr) {
        parts.releaseTables();
    }
    deleteStartImages();
    // Settings are written if loading was completed; a start that broke off earlier must not
    // overwrite the stored ones with values it may never have read.
    if (gLoaderDone.load(std::memory_order_acquire) && parts.saveSettings != nullptr) {
        parts.saveSettings();
    }

    // These two point at screens owned through the three pointers below, so they are cleared and
    // not deleted.
    gCurrentScreen = nullptr;
    gPendingScreen = nullptr;
    // The exchange nulls the global before the destructor runs, so code called from there does not
    // find a half-destroyed screen.
    delete std::exchange(gFrontEndScreen, nullptr);
    delete std::exchange(gEditorScreen, nullptr);
    delete std::exchange(gPlayScreen, nullptr);

    if (parts.releaseWorld != nullptr) {
        parts.releaseWorld();
    }
    if (gUiAnimations != nullptr) {
        gUiAnimations->clear();
    }
    if (gUiContext != nullptr) {
        // The context is deleted after the animations, so its scheduler pointer is dropped first
        // and cannot dangle in between.
        gUiContext->scheduler = nullptr;
    }
    delete std::exchange(gUiAnimations, nullptr);
    delete std::exchange(gUiContext, nullptr);
    if (parts.releaseEffects != nullptr) {
        parts.releaseEffects();
    }
    resetLights();
}

GameApp::GameApp(Renderer* loopRenderer) : GameLoop(loopRenderer) {
    game = std::make_unique<Game>(this);
    // The loop gets a plain pointer, while the unique_ptr keeps ownership.
    setState(game.get(), 60);
}

GameApp::~GameApp() {
    if (game) {
        // Game's destructor frees no resources, so shutdown has to come first, while the loop that
        // gGameLoop points to still exists.
        game->shutdown();
        game.reset();
    }
}

std::unique_ptr<GameApp> createGameApp(Renderer* renderer) {
    return std::make_unique<GameApp>(renderer);
}

// Just asks for the change: the current screen runs on behind a closing wipe until
// switchWhenWipeEnds makes the exchange. An unknown id, or a screen that was not created, leaves
// nothing pending, and the game then ends with the wipe.
void switchScreen(int id) {
    gRequestedScreenId = id;
    switch (id) {
    case kFrontEndScreenId:
        gPendingScreen = gFrontEndScreen;
        break;
    case kPlayScreenId:
        gPendingScreen = gPlayScreen;
        break;
    case kEditorScreenId:
        gPendingScreen = gEditorScreen;
        break;
    default:
        gPendingScreen = nullptr;
        break;
    }
    if (gPendingScreen != nullptr) {
        // The closing wipe takes the incoming screen's shape, which the opening one uses too. When
        // leaving the game, the current screen supplies it.
        startScreenFade(gPendingScreen->transitionShape(), false);
    } else if (gCurrentScreen != nullptr) {
        startScreenFade(gCurrentScreen->transitionShape(), false);
    }
}

int requestedScreenId() {
    return gRequestedScreenId;
}

Screen* playScreen() {
    return gPlayScreen;
}

// The present song fades out first, even if the same one is asked for again. A second request
// before the fade ends replaces the first.
void requestMusic(const MidiSong* song) {
    gMusicFadingOut = true;
    gRequestedSong = song;
}

bool setMouseCapture(bool on) {
    // pollInput and drawCursor act on this flag; the cursor itself is not moved here.
    gMouseLook = on;
    return !on;
}

void setSfxEnabled(bool enabled) {
    gSfxEnabled = enabled;
}

bool loaderFailed() {
    return gLoaderFailed.load(std::memory_order_acquire);
}

void stopAllUiAnimations() {
    if (gUiAnimations != nullptr) {
        gUiAnimations->clear();
    }
    if (gUiRoot == nullptr) {
        return;
    }
    // The elements are detached, not deleted. The first child is read again each time because the
    // removal changes the list.
    while (UiElement* child = gUiRoot->firstChild()) {
        gUiRoot->removeChild(child);
    }
}

// Puts the globals back to their starting values. The screen pointers are dropped without
// deleting, so screens still owned through them have to be released by shutdown first.
void resetGameState() {
    gStartupState = kStartupSplash;
    gStartupTimer = kStartupImageMs;
    deleteStartImages();
    gQuitIssued = false;
    gSettleDelay = 0;
    gGamePaused = false;
    gLastFullScreen = -1;
    gMusicFadingOut = false;
    gMusicLevel = 0.0f;
    gRequestedSong = nullptr;
    gCurrentSong = nullptr;
    gFrontEndScreen = nullptr;
    gPlayScreen = nullptr;
    gEditorScreen = nullptr;
    gCurrentScreen = nullptr;
    gPendingScreen = nullptr;
    gRequestedScreenId = 0;
    gMouseLook = false;
    gSfxEnabled = true;
    gShowFps = false;
    sLoaderStarted = false;
    resetScreenFade();
}
