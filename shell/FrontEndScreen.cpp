/*
 * Runs the menu screen, which alternates between the world map and a demo level and lays the
 * title, menus, fade wash and tooltip over whichever is showing. Its state sits in the global
 * gFrontEnd, which the helpers here read and change directly. The constructor loads the user's
 * level set, and activate chooses the menu to open from the flags left there by the last leave.
 * After that, update moves the timers, animations and demo, and drawWorld and drawOverlay show the
 * result.
 */
#include "shell/FrontEndScreen.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <tuple>

#include "assets/ui/UiIds.h"
#include "core/Math.h"
#include "core/Random.h"
#include "game/PlayScreen.h"
#include "game/Sky.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "os/files/Files.h"
#include "platform/AppSettings.h"
#include "platform/InputState.h"
#include "platform/Renderer.h"
#include "scene/SceneNode.h"
#include "shell/BuildAfterLoading.h"
#include "shell/EditorEntry.h"
#include "shell/FrontEndScreen_local.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/LevelFilePanel.h"
#include "shell/LevelGridPanel.h"
#include "shell/MenuHelpers.h"
#include "shell/NameCharacters.h"
#include "shell/PlayBuild.h"
#include "shell/PlayStats.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "shell/ShellPlayHost.h"
#include "shell/Tooltip.h"
#include "shell/WorldBanks.h"
#include "shell/WorldMapView.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

using namespace frontend;

FrontEndState gFrontEnd;

FrontEndState::FrontEndState() : userLevelSet(std::make_unique<LevelSet>()) {}
// Defined here, where LevelSet is a complete type, because unique_ptr needs that to delete the set
// it owns.
FrontEndState::~FrontEndState() = default;
FrontEndState::FrontEndState(FrontEndState&&) noexcept = default;
FrontEndState& FrontEndState::operator=(FrontEndState&&) noexcept = default;

namespace {

constexpr float kFrontEndFov = 0.52358335f;
constexpr float kFrontEndNear = 1.0f;
// The ring around the globe turns once in 16 s, tilted back 0.3 rad.
constexpr float kRingPeriod = 16.0f;
// One full turn, 2 pi, divided by kRingPeriod. The two must change together, or the ring would
// jump when the spin wraps.
constexpr float kRingTurnPerSecond = 0.3926991f;
constexpr float kRingTilt = -0.3f;
// The wash of the period switch: 0xC0C0FF with the fade's alpha.
constexpr ColorRGBA kSwitchWashColour = 0x00C0C0FFu;
// The title's place for its scale s: x = (s - 0.5) 560 - 136, y = (s - 0.5) 118 - 56.
constexpr float kTitleSlideX = 560.0f;
constexpr float kTitleOffsetX = -136.0f;
constexpr float kTitleSlideY = 118.0f;
constexpr float kTitleOffsetY = -56.0f;
// The element the tooltip's whole text goes to when it has a ':' (the editor's long tooltip).
constexpr int kLongTooltipLabel = 525;

// The backdrop's sky layers behind the globe.
constexpr ColorRGBA kSkyLayerColours[3] = {0x80FF8080u, 0x80FF8080u, 0x808080FFu};

// A null gPlayScreen stays null through the cast, so callers test the result before using it.
PlayScreen* demoScreen() {
    return static_cast<PlayScreen*>(gPlayScreen);
}

// A tree counts as showing while it has a parent; one the UI definition lacks counts as not
// showing.
bool attached(int id) {
    const UiElement* const e = findUiElement(id);
    return e != nullptr && e->parent() != nullptr;
}

// The child of tree `tree` with name id `id` (the Part's "element id inside element tree").
UiElement* childOf(int tree, int id) {
    UiElement* const root = findUiElement(tree);
    return root != nullptr ? root->findChild(std::int16_t(id)) : nullptr;
}

void setVisible(int id, bool visible) {
    if (UiElement* const e = findUiElement(id)) {
        if (visible) {
            e->flags |= kUiVisible;
        } else {
            e->flags &= ~std::uint32_t(kUiVisible);
        }
    }
}

// The ring around the globe: tilted back, turned by the title spin.
void turnRing(float spin) {
    if (gFrontEndRing == nullptr) {
        return;
    }
    Mat3& rotation = gFrontEndRing->transform.rotation;
    // The spin is a total angle, not a step, so the matrix is started again from the tilt on each
    // call instead of being turned further.
    mat3RotationX(rotation, kRingTilt);
    mat3RotateY(rotation, spin * kRingTurnPerSecond);
}

// The light behind the menu's main action and under the profile page's car breathes between 127
// and 254 once a second; the sparkles show for the second half of it.
void pulse(float phase) {
    // Folds the phase into a triangle: 0 gives a glow of 127, 0.25 gives 190, 0.5 gives 254, and
    // 0.75 gives 190 again. The phase must stay between 0 and 1.
    const float t = phase > 0.5f ? 1.0f - phase : phase;
    const std::int32_t glow = std::int32_t(127.0f + t * 255.0f);
    const std::int32_t sparkle = phase > 0.5f ? 255 : 0;
    for (const auto& [tree, glowId, sparkleId] :
         {std::tuple{uiid::tree::kMenuFrame, uiid::element::kMenuGlow, uiid::element::kMenuSparkle},
          std::tuple{uiid::tree::kProfilePage, uiid::element::kCarGlow,
                     uiid::element::kNameShimmer}}) {
        if (UiElement* const e = childOf(tree, glowId)) {
            e->alpha = glow;
        }
        if (UiElement* const e = childOf(tree, sparkleId)) {
            e->alpha = sparkle;
        }
    }
}

// The idle timer: a mouse that rests while the timer runs brings it down; below 0 the menu
// leaves (and the catcher goes up). A mouse that moved restarts it.
void stepIdleTimer(int ms) {
    FrontEndState& s = gFrontEnd;
    // A negative timer means stopped. Since firing leaves it negative, the leave animations play
    // once, until the timer is set again elsewhere.
    if (s.idleTimer < 0 || !gInput) {
        return;
    }
    if (gInput->mouseX == s.lastMouseX && gInput->mouseY == s.lastMouseY) {
        s.idleTimer -= ms;
        if (s.idleTimer < 0) {
            playUiAnimations({uiid::anim::kIdleCatcherUp, uiid::anim::kMenuOut});
        }
    } else {
        s.lastMouseX = gInput->mouseX;
        s.lastMouseY = gInput->mouseY;
        s.idleTimer = kIdleTimeoutMs;
    }
}

// The period switch has faded out: the other period begins (the demo with its level, or the
// globe), fading in. A demo world whose level is not loaded keeps the globe.
void switchPeriod() {
    FrontEndState& s = gFrontEnd;
    Level* demoLevel = nullptr;
    // The level is looked up before any state changes, so that a failed lookup can still stay with
    // the globe.
    if (s.showingMap) {
        const int world = s.demoWorld;
        const LevelSet* const set =
            world >= 0 && world < kWorldBankCount ? gWorldSets[world] : nullptr;
        demoLevel = set != nullptr ? set->levelAt(kDemoLevels[world]) : nullptr;
        if (demoLevel == nullptr) {
            // Nothing to show: the globe's period starts again.
            s.fadingIn = true;
            s.switchFade = kPeriodFadeMs;
            s.stateTimer = kPeriodLengths[1];
            // Another world is drawn for the next try, so one world without its level does not
            // block the demo for good.
            s.demoWorld = nextDemoWorld(world, s.recentDemoWorlds, kDemoLevels);
            return;
        }
    }
    s.fadingIn = true;
    s.switchFade = kPeriodFadeMs;
    s.showingMap = !s.showingMap;
    s.stateTimer = kPeriodLengths[s.showingMap ? 1 : 0];
    // The play screen is stopped whichever period follows, so a demo that begins starts from a
    // deactivated screen.
    if (PlayScreen* const play = demoScreen()) {
        play->deactivate(0);
    }
    if (!s.showingMap) {
        // The level and the lives are in place before the play screen is activated. The world
        // drawn in between is for the demo after this one; demoLevel was already fetched for the
        // present one.
        setCurrentLevel(demoLevel);
        s.demoWorld = nextDemoWorld(s.demoWorld, s.recentDemoWorlds, kDemoLevels);
        setLives(4);
        if (PlayScreen* const play = demoScreen()) {
            play->activate(1);
        }
    }
}

void stepAttractCycle(float dt, int ms) {
    FrontEndState& s = gFrontEnd;
    // The slide moves by 1 per second between 0.5 and 1, so a full change takes half a second. It
    // goes to 0.5 only while the demo runs behind the main menu, and drawOverlay turns it into the
    // title's size and place.
    if (!s.showingMap && attached(uiid::tree::kMenuFrame)) {
        s.menuSlide = std::max(0.5f, s.menuSlide - dt);
    } else {
        s.menuSlide = std::min(1.0f, s.menuSlide + dt);
    }
    if (s.switchFade > 0) {
        s.switchFade -= ms;
        if (s.switchFade <= 0) {
            s.switchFade = 0;
            // A finished fade-out leads to switchPeriod, which starts the fade-in by setting
            // switchFade again. A finished fade-in has nothing more to do.
            if (!s.fadingIn) {
                // The profile page may have opened during the fade-out; the present period then
                // starts again in full instead of switching behind the page.
                if (attached(uiid::tree::kProfilePage)) {
                    s.stateTimer = kPeriodLengths[s.showingMap ? 1 : 0];
                } else {
                    switchPeriod();
                }
            }
        }
    }
    // The period counts down only between fades, and it is held while the level-set bar or the
    // profile page is up.
    if (s.switchFade == 0 && !attached(uiid::tree::kLevelSetBar) &&
        !attached(uiid::tree::kProfilePage)) {
        s.stateTimer -= ms;
        if (s.stateTimer < 0) {
            s.fadingIn = false;
            s.switchFade = kPeriodFadeMs;
        }
    }
    if (!s.showingMap) {
        if (PlayScreen* const play = demoScreen()) {
            // Effects are off just for the demo's own step, so it plays without their sounds.
            setSfxEnabled(false);
            play->update(ms);
            setSfxEnabled(true);
        }
    }
}

// The link logo, when the settings ask for one: centred below the logo, which rises by the
// link's height once (from the place it had when the link first came), and on top of the UI.
void placeLinkLogo() {
    if (gShowLink == 0) {
        return;
    }
    UiElement* const link = findUiElement(uiid::tree::kLinkLogo);
    UiElement* const logo = findUiElement(uiid::tree::kLogoMark);
    if (link == nullptr || logo == nullptr || gUiRoot == nullptr) {
        return;
    }
    // Without an address to visit, the link keeps its picture but has no command to run.
    if (gVisitURL.length() == 0) {
        link->commandId = -1;
    }
    // The stored height doubles as the mark that the logo was already raised. This function runs
    // on every update, so without it the logo would climb by the link's height each time.
    if (!gFrontEnd.logoBaseY) {
        gFrontEnd.logoBaseY = logo->y;
        logo->y -= link->h;
    }
    // Half the difference in width centres it: a link 120 wide under a logo 200 wide at x = 100
    // goes to x = 140.
    link->x = logo->x + (logo->w - link->w) * 0.5f;
    link->y = logo->y + logo->h;
    gUiRoot->addChild(link);
}

// The name tag shows the player's name, or the list of players while the tag is folded away.
void showNameTagOrRows() {
    setVisible(uiid::element::kPausedNote, false);
    // While nameHidden is set, both elements keep the visibility they have; otherwise exactly one
    // of the two is shown.
    if (gFrontEnd.nameHidden) {
        return;
    }
    setVisible(uiid::tree::kProfileRows, !gFrontEnd.nameShown);
    setVisible(uiid::tree::kNameTag, gFrontEnd.nameShown);
}

// The label text of a tooltip key: the second child of the host for the profile page's arrows
// and item buttons, the first for the delete button and the world arrows.
const char16_t* childLabelText(int hostId, int child) {
    const UiElement* c = nullptr;
    if (const UiElement* const host = findUiElement(hostId)) {
        c = host->firstChild();
        // Steps to the wanted sibling, 0 being the first child; a host with too few children ends
        // at null.
        for (int i = 0; i < child && c != nullptr; ++i) {
            c = c->nextSibling();
        }
    }
    const UiLabel* const label = asLabel(c);
    return label ? label->text() : nullptr;
}

} // namespace

namespace frontend {

// Does nothing while the animation player or the UI definition is absent, so callers need no test
// of their own.
void playUiAnimation(int n) {
    if (gUiAnimations != nullptr && gUiResources != nullptr) {
        gUiAnimations->playNow(gUiResources->animations.get(n));
    }
}

void playUiAnimations(std::initializer_list<int> ns) {
    for (const int n : ns) {
        playUiAnimation(n);
    }
}

void runUiActionList(int n) {
    if (gUiContext != nullptr) {
        gUiContext->runActionList(n);
    }
}

void setLabelText(int id, const char16_t* text) {
    if (UiLabel* const label = asLabel(findUiElement(id))) {
        label->setText(text, true);
    }
}

} // namespace frontend

// Records world as the latest shown in the caller's array, then draws at random until the result
// is neither of the last two and has a demo level. With recent {4, 2} and world 6 the array
// becomes {6, 4}, so 2 may come up again. At least three worlds need a demo level that is not
// negative, or the loop may find nothing to end on.
int nextDemoWorld(int world, std::int32_t recent[2], std::span<const int, 9> demoLevels) {
    recent[1] = recent[0];
    recent[0] = world;
    int next = 0;
    do {
        next = rand15() % kWorldBankCount;
    } while (next == recent[0] || next == recent[1] || demoLevels[std::size_t(next)] < 0);
    return next;
}

// Maps an area under the mouse to the label of the button it belongs to. Null for other names lets
// drawFrontEndTooltip go on from the parent's name to the element's own.
const char16_t* tooltipForName(int nameId) {
    namespace e = uiid::element;
    switch (nameId) {
    case e::kScrollDownArea:
        return childLabelText(e::kScrollDownButton, 1);
    case e::kScrollUpArea:
        return childLabelText(e::kScrollUpButton, 1);
    case e::kPreviousHelmetArea:
        return childLabelText(e::kPreviousHelmetButton, 1);
    case e::kNextHelmetArea:
        return childLabelText(e::kNextHelmetButton, 1);
    case e::kPreviousSkinArea:
        return childLabelText(e::kPreviousSkinButton, 1);
    case e::kNextSkinArea:
        return childLabelText(e::kNextSkinButton, 1);
    case e::kPreviousUniformArea:
        return childLabelText(e::kPreviousUniformButton, 1);
    case e::kNextUniformArea:
        return childLabelText(e::kNextUniformButton, 1);
    case e::kDeleteProfileArea:
        return childLabelText(e::kDeleteProfileButton, 0);
    case e::kWorldPreviousButton:
        return childLabelText(e::kWorldPreviousHost, 0);
    case e::kWorldNextButton:
        return childLabelText(e::kWorldNextHost, 0);
    default:
        return nullptr;
    }
}

// Sets the label and the flags only; showNameTagOrRows turns the flags into visible elements on
// the next update. Without a current player the name is empty.
void showPlayerName() {
    const Profile* const player = gProfileList.current();
    const std::u16string name = player != nullptr ? widenLatin1(player->name.view()) : u"";
    setLabelText(uiid::element::kNameTagName, name.c_str());
    gFrontEnd.nameShown = true;
    gFrontEnd.nameHidden = false;
}

void setFrontEndReturnMode(int mode) {
    gFrontEnd.returnMode = mode;
}

int frontEndReturnMode() {
    return gFrontEnd.returnMode;
}

bool hasUnsavedChanges(const LevelSet& set) {
    if (set.modified) {
        return true;
    }
    // A level carries its own modified flag, which can be set while the set's is not, so both
    // kinds are checked. Empty slots are passed over.
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        const Level* const level = set.levelAt(slot);
        if (level != nullptr && level->modified) {
            return true;
        }
    }
    return false;
}

std::string userLevelsFolder() {
    std::string folder = os::startDirectory();
    // Adds the separator only where it is missing: "/games" and "/games/" both give
    // "/games/levels", and an empty start directory gives the relative "levels".
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    return folder + "levels";
}

// Turns a typed name into a path without requiring that the file exists: "  My Set" gives "My
// Set.plb" in the levels folder. The result is empty when the name cannot be used.
std::optional<std::string> userLevelSetFile(std::u16string_view stem) {
    while (!stem.empty() && stem.front() == u' ') {
        stem.remove_prefix(1);
    }
    std::string narrow;
    for (const char16_t c : stem) {
        // The file name is built from 8-bit characters, so one beyond Latin-1 refuses the whole
        // name; cutting it down would give a different name.
        if (c > 0xFF) {
            return std::nullopt;
        }
        narrow.push_back(char(c));
    }
    // Checked before the folder is joined on, so a refused name never takes part in a file lookup.
    if (!isPlainName(narrow, kMaxEditorFileName)) {
        return std::nullopt;
    }
    const std::string folder = userLevelsFolder();
    const std::string file = narrow + ".plb";
    // A file whose name differs only in case is taken as the same set, so typing "my set" finds
    // "My Set.plb" instead of naming a second file beside it.
    if (std::optional<std::string> existing = os::resolveNoCase(folder, file)) {
        return existing;
    }
    return folder + "/" + file;
}

void startPlay(Screen& from) {
    resetScore();
    if (ShellPlayHost* const host = shellPlayHost()) {
        if (UiCounter* const lives = host->livesCounter()) {
            lives->setValue(0);
        }
    }
    setLives(4);
    requestMusic(nullptr);
    requestLevelStart(-1, -1);
    // Score, lives, music and level start are set up first; the change of screen is then requested
    // through the screen being left.
    from.requestSwitch(kScreenPlay);
}

FrontEndScreen::FrontEndScreen() {
    camera().fov = kFrontEndFov;
    camera().nearClip = kFrontEndNear;
    camera().updateProjection();
    FrontEndState& s = gFrontEnd;
    // A fresh set replaces the one gFrontEnd held, so nothing carries over from an earlier screen.
    s.userLevelSet = std::make_unique<LevelSet>();
    s.userLevelSet->image = defaultLevelPreview();
    if (gEditorFileName.length() != 0) {
        const std::u16string stem = widenLatin1(gEditorFileName.view());
        const std::optional<std::string> path = userLevelSetFile(stem);
        if (path && s.userLevelSet->loadFile(path->c_str())) {
            s.userLevelSet->setName(stem.c_str());
        } else {
            // A failed load may have filled part of the set, so it is emptied, and the remembered
            // file name goes with it so that it does not stand for a set that was not loaded.
            s.userLevelSet->clear();
            gEditorFileName.assign("");
        }
    }
    if (gLevelGridPanel != nullptr) {
        // The grid gets a plain pointer while gFrontEnd keeps ownership, which is why the
        // destructor has to detach the grid.
        gLevelGridPanel->setLevelSet(s.userLevelSet.get(), true);
        gLevelGridPanel->setSelectable(true);
    }
    s.selectedSlot = 0;
}

FrontEndScreen::~FrontEndScreen() {
    FrontEndState& s = gFrontEnd;
    s.returnMode = kFrontEndReturnMenu;
    // Detached before the set is freed, and only if the grid still shows this set; a different one
    // is left in place.
    if (gLevelGridPanel != nullptr && gLevelGridPanel->levelSet == s.userLevelSet.get()) {
        gLevelGridPanel->setLevelSet(nullptr, false);
    }
    s.userLevelSet.reset();
    s.clipboardLevel.reset();
    releaseClipboardPreview();
    // A set holder means a level is still out with the editor and has to be freed here. The
    // pointer is fetched first, then the editor and the current level let go of it, and only then
    // is it deleted, so neither is left pointing at freed memory.
    if (s.editedLevelHolder != nullptr) {
        Level* const edited = editorEditedLevel();
        setEditorEditedLevel(nullptr);
        if (gCurrentLevel == edited) {
            setCurrentLevel(nullptr);
        }
        delete edited;
        s.editedLevelHolder = nullptr;
    }
}

void FrontEndScreen::activate(int) {
    FrontEndState& s = gFrontEnd;
    if (gProfileNameEntry != nullptr) {
        gProfileNameEntry->onSubmit = [](UiTextEntry&) {
            runUiActionList(uiid::list::kProfileNameOk);
        };
    }
    if (gLevelFilePanel != nullptr && gLevelFilePanel->nameEntry != nullptr) {
        gLevelFilePanel->nameEntry->onSubmit = [](UiTextEntry&) {
            runUiActionList(uiid::list::kFileOkEntered);
        };
    }
    // Coming to the front end leaves no player selected; one has to be chosen again.
    gProfileList.setCurrent(nullptr);
    requestMusic(gTitleSong);
    worldMapInitTargets();
    // Each activation begins with a whole globe period and no fade under way, whatever the state
    // was at the last leave.
    s.showingMap = true;
    s.stateTimer = kPeriodLengths[1];
    s.switchFade = 0;
    setBackdropMode(0);
    clearSwitching();
    s.fileMode = kFileModeClosed;
    s.clipboardLevel.reset();
    setMouseCapture(false);
    for (int i = 0; i < 3; ++i) {
        gBackdrop.layerColours[i] = kSkyLayerColours[i];
    }

    // An open level-set menu comes before the return mode. The flag stays in gFrontEnd while
    // another screen runs, so coming back leads to the same menu, and the level lent to the editor
    // is taken back there.
    if (s.levelSetMenuOpen) {
        takeBackEditedLevel();
        refreshClipboardPreview();
        playUiAnimation(uiid::anim::kLevelSetIn);
    } else if (s.returnMode == kFrontEndReturnProfiles) {
        // The mode is used up here, so a later activation does not open the profile page again
        // unless a new leave asks for it.
        s.returnMode = kFrontEndReturnMenu;
        resetGameStats();
        gPlayedLevelSet = nullptr;
        s.newProfileFlow = false;
        showMapPeriod();
        worldMapCenterView();
        showProfilePage();
        playUiAnimation(uiid::anim::kProfileIn);
        showPlayerName();
    } else {
        playUiAnimations({uiid::anim::kIdleCatcherUp, uiid::anim::kMenuIn, uiid::anim::kTitleIn});
    }
}

void FrontEndScreen::deactivate(int) {
    if (Renderer* const renderer = Renderer::current()) {
        // The renderer outlives this screen's turn, so its origin and scale return to neutral
        // values for whichever screen draws next.
        renderer->originX = 0.0f;
        renderer->originY = 0.0f;
        renderer->scale = 1.0f;
    }
    if (PlayScreen* const play = demoScreen()) {
        play->deactivate(0);
    }
}

void FrontEndScreen::update(int elapsedMs) {
    FrontEndState& s = gFrontEnd;
    const float dt = float(elapsedMs) * 0.001f;
    s.titleSpin += dt;
    if (s.titleSpin > kRingPeriod) {
        s.titleSpin -= kRingPeriod;
    }
    turnRing(s.titleSpin);
    s.pulsePhase += dt;
    // A loop, because one slow frame can span several periods: 0.2 plus a frame of 2.3 s is 2.5,
    // and two passes bring it to 0.5. A phase above 1 would take the glow in pulse out of its
    // range.
    while (s.pulsePhase >= 1.0f) {
        s.pulsePhase -= 1.0f;
    }
    pulse(s.pulsePhase);
    if (UiElement* const play = childOf(uiid::tree::kMenuButtons, uiid::element::kMenuPlay)) {
        // Set on every update, so Play follows as soon as the first profile is made or the last
        // one deleted.
        play->setEnabled(gProfileList.count() > 0);
    }
    animateBackdrop(dt);
    // Once a switch of screen is under way, neither the buttons nor the idle timer move. The timer
    // also rests while the level-set menu is open, so that menu is not sent away for lack of mouse
    // movement.
    if (!switching()) {
        if (s.levelSetMenuOpen) {
            updateEditorButtons();
        } else {
            stepIdleTimer(elapsedMs);
        }
    }
    worldMapUpdate(dt);
    stepAttractCycle(dt, elapsedMs);
    placeLinkLogo();
    setMouseCapture(false);
    showNameTagOrRows();
}

void FrontEndScreen::drawWorld() {
    if (gFrontEnd.showingMap) {
        renderWorldMap(camera());
        return;
    }
    if (PlayScreen* const play = demoScreen()) {
        // This screen's camera takes over the demo camera's place and direction but keeps its own
        // field of view.
        camera().transform.rotation = play->camera().transform.rotation;
        camera().transform.translation = play->camera().transform.translation;
        play->drawWorld();
    }
}

void FrontEndScreen::drawOverlay(Renderer& renderer) {
    const FrontEndState& s = gFrontEnd;
    if (s.switchFade > 0) {
        // The factor is 1/2000, so a fade longer than 2000 ms would take f outside 0 to 1. With
        // 500 ms left, a fade-in gives 0.25 and alpha 63, a fade-out 0.75 and alpha 191.
        const float f =
            s.fadingIn ? float(s.switchFade) * 0.0005f : 1.0f - float(s.switchFade) * 0.0005f;
        const std::uint32_t alpha = std::uint32_t(f * 255.0f);
        // The colour's top byte is zero, so the alpha can simply be put there. Drawn before the
        // UI, the wash covers the world but not the menus.
        renderer.fillRectColor(kSwitchWashColour | alpha << 24, 0.0f, 0.0f, float(renderer.width),
                               float(renderer.height));
    }
    if (UiElement* const title = findUiElement(uiid::tree::kTitleGroup)) {
        // The type is tested before the cast, since only a scale group has a scale; an element of
        // another type is still moved.
        if (title->typeId() == kUiTypeScaleGroup) {
            static_cast<UiScaleGroup*>(title)->scale = s.menuSlide;
        }
        // At scale 1 the title stands at (144, 3), at 0.5 at (-136, -56).
        title->x = (s.menuSlide - 0.5f) * kTitleSlideX + kTitleOffsetX;
        title->y = (s.menuSlide - 0.5f) * kTitleSlideY + kTitleOffsetY;
    }
    if (gUiRoot != nullptr) {
        // Rendered after the title is placed, so the new position shows in this same frame; the
        // tooltip and the world title come later and lie on top.
        gUiRoot->render(&renderer);
    }
    drawFrontEndTooltip(renderer);
    drawWorldTitle(renderer);
}

namespace frontend {

void drawFrontEndTooltip(Renderer& renderer) {
    const char16_t* text = tooltipText();
    // A tooltip already set wins; only without one is the element under the mouse looked up.
    if ((text == nullptr || text[0] == u'\0') && gUiRoot != nullptr && gInput) {
        const UiElement* const hovered = gUiRoot->hitTest(gInput->mouseX, gInput->mouseY);
        if (hovered != nullptr) {
            if (hovered->parent() != nullptr) {
                text = tooltipForName(hovered->parent()->nameId);
            }
            if (text == nullptr) {
                text = tooltipForName(hovered->nameId);
            }
        }
    }
    if (text == nullptr || text[0] == u'\0') {
        return;
    }
    const std::u16string_view whole(text);
    const std::size_t colon = whole.find(u':');
    // The position passed on is that of the first colon, 4 for "Grow: wider bat"; -1 tells
    // drawTooltip that there is none.
    if (colon != std::u16string_view::npos) {
        setLabelText(kLongTooltipLabel, text);
        drawTooltip(renderer, text, int(colon));
    } else {
        drawTooltip(renderer, text, -1);
    }
}

} // namespace frontend
