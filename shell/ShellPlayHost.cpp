/*
 * Connects play to the rest of the shell by forwarding its requests to the profile list, the UI,
 * sound, music, records, statistics and the world map. ProfilePlayer passes each call to the
 * current profile, and ShellPlayHost::profile hands it out only while there is one. The host
 * itself keeps the two HUD counters, the UI elements it has taken out of their trees and the
 * texture of the bank picture. Its constructor registers the counters, and its destructor
 * unregisters them and puts the elements back. Many calls test a global first and do nothing when
 * it is null.
 */
#include "shell/ShellPlayHost.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "assets/ui/UiIds.h"
#include "core/PixelImage.h"
#include "game/EffectDrawing.h"
#include "game/PlayState.h"
#include "game/Sky.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "platform/AppMain.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "platform/Renderer.h"
#include "render/D3D8Texture.h"
#include "render/GLTexture.h"
#include "render/Texture.h"
#include "scene/Lights.h"
#include "scene/RenderMaterial.h"
#include "scene/SceneNode.h"
#include "shell/BuildAfterLoading.h"
#include "shell/EditorProfile.h"
#include "shell/FrontEndScreen.h"
#include "shell/Game.h"
#include "shell/GameHost.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/GameSound.h"
#include "shell/HelpPanel.h"
#include "shell/HighScoreTable.h"
#include "shell/LevelRecords.h"
#include "shell/MenuHelpers.h"
#include "shell/MessageBox.h"
#include "shell/PlayStats.h"
#include "shell/ProfileList.h"
#include "shell/ResultsPanel.h"
#include "shell/TextScrollPanel.h"
#include "shell/UnlockPanel.h"
#include "shell/WorldMapView.h"
#include "sound/SoundSystem.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace {

// UI definition ids of play.
constexpr int kScoreCounterElement = uiid::element::kScoreCounterHost;
constexpr int kLivesCounterElement = uiid::element::kLivesCounterHost;
constexpr int kScoreCounterValue = 8;
constexpr int kLivesCounterValue = 1;
constexpr int kCaptureHiddenElement = uiid::tree::kTestPlayHint;
constexpr int kOptionsTree = uiid::tree::kOptionsPage;
constexpr int kOptionsPlayPart = uiid::element::kPausedNote;
constexpr int kBankPictureElement = uiid::element::kIntroWorldPicture;
constexpr int kLevelNumberElement = uiid::element::kIntroLevelNumber;
constexpr int kLevelNameElement = uiid::element::kIntroLevelName;
constexpr int kBestScoreElement = uiid::element::kIntroBestScore;
constexpr int kScoreHolderElement = uiid::element::kIntroScoreHolder;
constexpr int kBestTimeElement = uiid::element::kIntroBestTime;
constexpr int kTimeHolderElement = uiid::element::kIntroTimeHolder;
constexpr int kRecordsResetAnimation = uiid::anim::kOptionsIn;
// The environment mapping of the special helmet and uniform, and the bit drawing ignores that
// environment-mapped materials carry.
constexpr std::uint32_t kShinyFlags = 0x240u;

UiLabel* label(int id) {
    return asLabel(findUiElement(id));
}

void setLabel(int id, const std::u16string& text) {
    if (UiLabel* const l = label(id)) {
        l->setText(text.c_str(), true);
    }
}

// A material of a loaded model: item `item` of `node`, which must be a geometry node.
RenderMaterial* itemMaterial(SceneNode* node, int item) {
    // The type is checked before the cast. Only the upper bound of item is tested below, so
    // callers must pass 0 or more.
    if (node == nullptr || node->typeId() != kNodeGeometry) {
        return nullptr;
    }
    auto* const geometry = static_cast<GeometryNode*>(node);
    return item < geometry->itemCount() ? geometry->item(item).material : nullptr;
}

// Index 0 is the first child. A null node or too few children give null, so calls can be nested to
// walk down a model without a test at each step.
SceneNode* childAt(SceneNode* node, int index) {
    SceneNode* child = node != nullptr ? node->firstChild : nullptr;
    for (int i = 0; i < index && child != nullptr; ++i) {
        child = child->nextSibling;
    }
    return child;
}

// A helmet or uniform look: its texture and, for the special item, the environment mapping.
void dressItem(RenderMaterial* material, ModelTexture* texture, TexCoordAnimator* animator) {
    if (material == nullptr) {
        return;
    }
    // Without a texture the material keeps the one it has. The animator is set even when null, and
    // the flags follow it, so going from the special item back to a plain one removes the
    // environment mapping.
    if (texture != nullptr) {
        material->setTexture(texture);
    }
    material->setAnimator(animator);
    if (animator != nullptr) {
        material->flags |= kShinyFlags;
    } else {
        material->flags &= ~kShinyFlags;
    }
}

// An index outside the table gives null, which the callers take as leaving the present texture in
// place.
ModelTexture* entry(ModelTexture* const* table, int count, int index) {
    return index >= 0 && index < count ? table[index] : nullptr;
}

SoundSample* ambientSample(AmbientLoop loop) {
    switch (loop) {
    case AmbientLoop::RollerCoaster:
        return gSfxRollerCoaster;
    case AmbientLoop::FireCrackle:
        return gSfxFireCrackle;
    case AmbientLoop::Sonar:
        return gSfxSonar;
    case AmbientLoop::Bowling:
        return gSfxBowling;
    case AmbientLoop::ForceField:
        return gSfxForceField;
    }
    // Reached for a value that is none of the cases above.
    return nullptr;
}

const char16_t* uiText(int id) {
    return gUiResources != nullptr ? gUiResources->strings.get(id) : nullptr;
}

} // namespace

// --- the player ------------------------------------------------------------------------------

Profile& ProfilePlayer::player() {
    // Dereferences the current profile without a test, so these methods may be called only while
    // there is one. It is looked up on each call, so a change of profile takes effect at once.
    return *gProfileList.current();
}

bool ProfilePlayer::isEditorProfile() const {
    return player().isEditorProfile();
}
const char* ProfilePlayer::name() const {
    return player().name.c_str();
}
int ProfilePlayer::continueMode() const {
    return player().continueMode;
}
bool ProfilePlayer::allBanksComplete() const {
    return player().allBanksComplete();
}
int ProfilePlayer::currentBank() const {
    return player().currBank;
}
int ProfilePlayer::currentLevelIndex() const {
    return player().currLevel;
}
// The null test matters: without it, a bank without a set would match when no level set is being
// played.
bool ProfilePlayer::playsUserLevelSet() const {
    return gPlayedLevelSet != nullptr && player().currentBankSet() == gPlayedLevelSet;
}
bool ProfilePlayer::isLevelLocked(int level, int bank) const {
    return player().isLevelLocked(level, bank);
}
std::uint32_t ProfilePlayer::infoFlags() const {
    return player().infoFlags;
}
void ProfilePlayer::setInfoFlags(std::uint32_t flags) {
    player().infoFlags = flags;
}
int ProfilePlayer::batSpeed() const {
    return player().batSpeed;
}
void ProfilePlayer::setBatSpeed(int speed) {
    Profile& p = player();
    // Only a real change marks the profile dirty. The plain setters below, such as setScore and
    // setLives, write their field without marking it; their callers use setDirty for that.
    if (p.batSpeed != speed) {
        p.batSpeed = speed;
        p.setDirty();
    }
}
int ProfilePlayer::camera() const {
    return player().camera;
}
void ProfilePlayer::setLastPlayed(int bank) {
    player().lastPlayed = bank;
}
void ProfilePlayer::setScore(std::int32_t score) {
    player().score = score;
}
void ProfilePlayer::setLives(std::int32_t lives) {
    player().lives = lives;
}
void ProfilePlayer::setExtraLives(std::int32_t extraLives) {
    player().extraLives = extraLives;
}
void ProfilePlayer::setCurrentSkin(int skin) {
    player().currSkin = skin;
}
// Helmet and uniform share one item number here, though the profile keeps them apart.
void ProfilePlayer::setCurrentHelmetAndUniform(int item) {
    player().currHelmet = item;
    player().currUniform = item;
}
void ProfilePlayer::enterCurrentLevel() {
    player().enterCurrentLevel();
}
std::uint32_t ProfilePlayer::completeLevel() {
    return player().completeLevel();
}
bool ProfilePlayer::advanceLevel() {
    return player().advanceLevel();
}
bool ProfilePlayer::setCurrentLevel(int level, int bank) {
    return player().setCurrentLevel(level, bank);
}
void ProfilePlayer::setReturnLevel(int level, int bank) {
    player().setReturnLevel(level, bank);
}
bool ProfilePlayer::jumpToLevel(int level, int bank) {
    return player().jumpToLevel(level, bank);
}
void ProfilePlayer::setDirty() {
    player().setDirty();
}
bool ProfilePlayer::save() {
    return player().save();
}

// --- the host --------------------------------------------------------------------------------

ShellPlayHost::ShellPlayHost() {
    // A counter is made only when its host element exists. The registration at the end runs in
    // either case and may pass null.
    if (UiElement* const host = findUiElement(kScoreCounterElement)) {
        m_scoreCounter = new UiCounter(host, kScoreCounterValue);
    }
    if (UiElement* const host = findUiElement(kLivesCounterElement)) {
        m_livesCounter = new UiCounter(host, kLivesCounterValue);
        m_livesCounter->mode = kUiCounterIcons;
    }
    setHudCounters(m_scoreCounter, m_livesCounter);
}

ShellPlayHost::~ShellPlayHost() {
    // Unregistered first, so that the HUD does not keep pointers to the counters deleted below.
    setHudCounters(nullptr, nullptr);
    for (UiCounter* counter : {m_scoreCounter, m_livesCounter}) {
        // Each counter leaves its parent before it is deleted; otherwise the tree would keep a
        // pointer to freed memory.
        if (counter != nullptr && counter->parent() != nullptr) {
            counter->parent()->removeChild(counter);
        }
        delete counter;
    }
    // Back where the definition had them, so the trees free them.
    for (const auto& [taken, parent] : m_detached) {
        // An element that has been given a parent again since it was taken out is left where it
        // is.
        if (taken->parent() == nullptr) {
            parent->addChild(taken);
        }
    }
}

void ShellPlayHost::requestFrameCapture(FrameCaptureRequest* request) {
    if (gGameLoop != nullptr) {
        gGameLoop->requestCapture(request);
    }
}

void ShellPlayHost::setCaptureHiddenElementVisible(bool visible) {
    if (UiElement* const e = findUiElement(kCaptureHiddenElement)) {
        e->flags = visible ? (e->flags | kUiVisible) : (e->flags & ~std::uint32_t(kUiVisible));
    }
}

void ShellPlayHost::hideFrameRate() {
    gShowFps = false;
}

void ShellPlayHost::playUiAnimation(int n) {
    if (gUiAnimations != nullptr && gUiResources != nullptr) {
        gUiAnimations->playNow(gUiResources->animations.get(n));
    }
}

void ShellPlayHost::runActionList(int n) {
    if (gUiContext != nullptr) {
        gUiContext->runActionList(n);
    }
}

// When the text or the label is missing, the label keeps what it shows.
void ShellPlayHost::setElementText(int id, int text) {
    const char16_t* const t = gUiResources != nullptr ? gUiResources->strings.get(text) : nullptr;
    UiLabel* const l = label(id);
    if (t != nullptr && l != nullptr) {
        l->setText(t, false);
    }
}

// A null text empties the label; the bytes are widened as Latin-1.
void ShellPlayHost::setElementString(int id, const char* text) {
    setLabel(id, widenLatin1(text != nullptr ? text : ""));
}

void ShellPlayHost::drawUi(Renderer& renderer) {
    if (gUiRoot != nullptr) {
        gUiRoot->render(&renderer);
    }
}

void ShellPlayHost::setCounterTargets(std::int32_t score, std::int32_t lives) {
    if (m_scoreCounter != nullptr) {
        m_scoreCounter->setTarget(score);
    }
    if (m_livesCounter != nullptr) {
        m_livesCounter->setTarget(lives);
    }
}

// The leading :: selects the free function of the same name. Without it the method would call
// itself without end; the same holds for the other forwarders written this way.
void ShellPlayHost::showRandomTip() {
    ::showRandomTip();
}

void ShellPlayHost::answerMessage(int button) {
    ::answerMessage(button);
}

// Fills the level introduction: best score and time with their holders, the level's number and
// name, and the picture of the bank's level set. The record comes from the level's id, the number
// and the picture from the current profile's bank.
void ShellPlayHost::fillRecordsPanel(const Level& level, const PlayProfile& player) {
    const bool editor = player.isEditorProfile();
    const LevelRecord& record = findLevelRecord(level.id);
    char16_t number[kThousandsTextSize + 16] = {};
    if (record.bestScore == 0) {
        setLabel(kBestScoreElement, u"---");
    } else {
        formatThousands(number, std::int32_t(record.bestScore));
        setLabel(kBestScoreElement, number);
    }
    // The fraction is cut off before the test, so a best time of 0.9 s shows dashes just as an
    // empty record does.
    const int seconds = int(record.bestTime);
    if (seconds == 0) {
        setLabel(kBestTimeElement, u"---");
    } else {
        formatMinutesSeconds(number, seconds);
        setLabel(kBestTimeElement, number);
    }
    // Under the editor profile the holder is left blank, without the brackets.
    auto holder = [editor](const String& name) {
        return editor ? std::u16string() : u"( " + widenLatin1(name.c_str()) + u" )";
    };
    setLabel(kScoreHolderElement, holder(record.scoreHolder));
    setLabel(kTimeHolderElement, holder(record.timeHolder));

    const Profile* const profile = gProfileList.current();
    const LevelSet* const set = profile != nullptr ? profile->currentBankSet() : nullptr;
    if (!editor && player.isLevelLocked(0, 1)) {
        // Before the second world opens the levels are not counted out.
        setLabel(kLevelNumberElement, std::u16string());
    } else if (set != nullptr) {
        // With 4 levels counted before this one and 10 in the set, the label reads "5 / 10". Two
        // ints of at most 11 characters each, the separator and the zero need 26 characters, so 32
        // are enough.
        char text[32];
        std::snprintf(text, sizeof text, "%d / %d",
                      set->countBefore(player.currentLevelIndex()) + 1, set->count);
        setLabel(kLevelNumberElement, widenLatin1(text));
    }
    setLabel(kLevelNameElement, level.name.c_str());

    UiElement* const picture = findUiElement(kBankPictureElement);
    // The cast below is valid only for an image element; with another kind the picture is left
    // alone.
    if (picture == nullptr || picture->typeId() != kUiTypeImage) {
        return;
    }
    auto* const image = static_cast<UiImage*>(picture);
    const PixelImage* const source = set != nullptr ? set->image : nullptr;
    // The texture is kept until the set's image is a different object. Images are told apart by
    // address, so filling the panel again for the same bank makes no new texture.
    if (source != m_setPictureSource) {
        m_setPicture.reset();
        m_setPictureSource = source;
        if (source != nullptr && source->pixels && source->width > 0 && source->height > 0) {
            // The texture is given a copy, which leaves the level set's own image untouched.
            PixelImage copy;
            copyPixelImage(copy, *source);
            m_setPicture.reset(createTexture());
            if (m_setPicture) {
                m_setPicture->setImage(copy);
            }
        }
    }
    Texture* const texture = m_setPicture.get();
    // Assigned even when null: the element may still point to the texture just released above.
    image->texture = texture;
    if (texture == nullptr) {
        // Without a picture the element is hidden; the next fill that has one makes it visible
        // again.
        image->flags &= ~std::uint32_t(kUiVisible);
        return;
    }
    image->flags |= kUiVisible;
    // The element takes the texture's size and shows all of it, so pictures of different sizes are
    // not stretched.
    image->w = float(texture->width);
    image->h = float(texture->height);
    image->sourceRect = RectF{0.0f, 0.0f, float(texture->width), float(texture->height)};
}

void ShellPlayHost::setFrontEndReturnMode(int mode) {
    ::setFrontEndReturnMode(mode);
}

// Scope 1 means the totals of the whole game; other values mean the level just played.
void ShellPlayHost::fillResults(int scope, bool placed) {
    if (gResultsPanel != nullptr) {
        gResultsPanel->fill(scope == 1, placed);
    }
}

void ShellPlayHost::showUnlockPanel(std::uint32_t flags) {
    if (gUnlockPanel != nullptr) {
        gUnlockPanel->show(flags);
    }
}

void ShellPlayHost::helpPage(int step) {
    if (gHelpPanel == nullptr) {
        return;
    }
    // Only the sign of step counts: 0 opens the first page, and a positive or negative value turns
    // one page, however large it is.
    if (step == 0) {
        gHelpPanel->firstPage();
    } else if (step > 0) {
        gHelpPanel->nextPage();
    } else {
        gHelpPanel->previousPage();
    }
}

void ShellPlayHost::resetTextScroll() {
    if (gTextScrollPanel != nullptr) {
        gTextScrollPanel->reset();
    }
}

// Starts a chain of two questions: confirmResetRecords receives this answer and asks again, and
// resetRecordsAnswer does the resetting.
void ShellPlayHost::askResetRecords() {
    showMessage(uiText(190), uiText(193), kMessageButton1 | kMessageButton2, confirmResetRecords);
}

// insert answers with a position, and a negative one means that the score did not enter the table.
bool ShellPlayHost::insertHighScore(const char* name, std::int32_t score) {
    return gHighScores.insert(name, score) >= 0;
}

// Takes an element out of its tree without freeing it and notes its parent, so that the destructor
// can put it back. An element that is missing or has no parent is skipped.
void ShellPlayHost::detach(int id) {
    UiElement* const e = findUiElement(id);
    if (e == nullptr || e->parent() == nullptr) {
        return;
    }
    UiElement* const parent = e->parent();
    parent->removeChild(e);
    // An element is noted only once, with the parent it had first; a second entry would add
    // nothing, as the destructor puts back only elements without a parent.
    const bool known = std::any_of(m_detached.begin(), m_detached.end(),
                                   [e](const auto& taken) { return taken.first == e; });
    if (!known) {
        m_detached.emplace_back(e, parent);
    }
}

void ShellPlayHost::arrangePauseMenu(bool finished) {
    // A finished level loses the help, restart and leave entries, an unfinished one loses the
    // finished entry. This method does not put back what an earlier call took out; the destructor
    // does.
    if (finished) {
        for (const int id :
             {uiid::tree::kPauseHelp, uiid::tree::kPauseRestart, uiid::tree::kPauseLeave}) {
            detach(id);
        }
    } else {
        detach(uiid::tree::kPauseFinished);
    }
    // The part is searched for inside the options tree and made visible in both cases.
    if (UiElement* const options = findUiElement(kOptionsTree)) {
        if (UiElement* const part = options->findChild(std::int16_t(kOptionsPlayPart))) {
            part->flags |= kUiVisible;
        }
    }
}

int ShellPlayHost::playAmbientLoop(AmbientLoop loop) {
    const int voice = playLoopingSound(ambientSample(loop), 1.0f, 1.0f);
    // Voices are numbered from 1 here: 0 and negative results all become -1, so callers have one
    // value to test for failure.
    return voice > 0 ? voice : -1;
}

void ShellPlayHost::setVoiceVolume(int voice, float volume) {
    setSoundVoiceVolume(voice, volume);
}

void ShellPlayHost::stopVoice(int voice) {
    stopSoundVoice(voice);
}

bool ShellPlayHost::soundMuted() const {
    return soundPort().muted();
}

void ShellPlayHost::toggleSoundMuted() {
    if (gSoundSystem != nullptr) {
        gSoundSystem->setMuted(!gSoundSystem->muted());
    }
}

void ShellPlayHost::requestWorldSong(int bank) {
    // A bank out of range asks for no song, which is the same request that fadeOutMusic makes.
    requestMusic(bank >= 0 && bank < kWorldBankCount ? gThemeSongs[bank] : nullptr);
}

void ShellPlayHost::requestTitleSong() {
    requestMusic(gTitleSong);
}

void ShellPlayHost::fadeOutMusic() {
    requestMusic(nullptr);
}

bool ShellPlayHost::appActive() const {
    // Without the callback the application counts as inactive.
    return gameHost().isAppActive != nullptr && gameHost().isAppActive();
}

void ShellPlayHost::requestFullScreenToggle() {
    ::requestFullScreenToggle();
}

void ShellPlayHost::setMouseCapture(bool on) {
    ::setMouseCapture(on);
}

float ShellPlayHost::mouseMotionX() const {
    // Gives 0 while mouse look is off or there is no input. Reading does not use the motion up;
    // clearMouseMotion has to be called for that.
    return gMouseLook && gInput ? float(gInput->mouseX) : 0.0f;
}

void ShellPlayHost::clearMouseMotion() {
    if (gInput) {
        gInput->mouseX = 0;
    }
}

int ShellPlayHost::tickMs() const {
    return gFrameElapsed;
}

int ShellPlayHost::batSensitivity() const {
    return gBatSensitivity;
}

void ShellPlayHost::setBatSensitivity(int sensitivity) {
    gBatSensitivity = sensitivity;
}

void ShellPlayHost::setEditorBatSpeed(int speed) {
    // Writes to the editor profile whichever profile is current, and marks it dirty only on a
    // change.
    if (gEditorProfile.batSpeed != speed) {
        gEditorProfile.batSpeed = speed;
        gEditorProfile.setDirty();
    }
}

int ShellPlayHost::batSpeedSlider() const {
    // -1 tells the caller that there is no slider; setBatSpeedSlider keeps its values at 0 or
    // above.
    return gBatSpeedSlider != nullptr ? gBatSpeedSlider->value : -1;
}

void ShellPlayHost::setBatSpeedSlider(int value) {
    if (gBatSpeedSlider != nullptr) {
        gBatSpeedSlider->value = std::clamp(value, 0, UiSlider::kMaxValue);
    }
}

bool ShellPlayHost::detailLevelAbove0() const {
    return drawCapabilityLevel() > 0;
}

PlayProfile* ShellPlayHost::profile() {
    // The wrapper is the same object each time and follows the current profile. Callers must test
    // for null, since its methods do not.
    return gProfileList.current() != nullptr ? &m_player : nullptr;
}

void ShellPlayHost::releaseTextures() {
    // The device copies are made again as the textures are drawn.
    if (Renderer::currentKind() == kRendererKindOpenGL) {
        releaseGLTextures();
    } else if (Renderer::currentKind() == kRendererKindD3D8) {
        releaseD3D8Textures(false);
    }
}

void ShellPlayHost::aimPlayLights() {
    // The fill light's x and y are the opposite of the scene light's, so it reaches the sides the
    // first one leaves dark; z is the same for both.
    if (gSceneLight != nullptr) {
        gSceneLight->setDirection(2.0f, -3.0f, 1.0f);
    }
    if (gFillLight != nullptr) {
        gFillLight->setDirection(-2.0f, 3.0f, 1.0f);
    }
}

// Writes skin, helmet and uniform into the materials of the loaded models, where they stay until
// the next call. The theme's defaults apply without a profile and under the editor profile;
// otherwise the player's own choice replaces all three.
void ShellPlayHost::dressBat(int theme) {
    int skin = themeDefaultSkin(theme);
    int uniform = themeDefaultUniform(theme);
    // The theme has one default for both, as helmet and uniform textures come from the same table.
    int helmet = uniform;
    TexCoordAnimator* helmetAnimator = nullptr;
    TexCoordAnimator* uniformAnimator = nullptr;
    const Profile* const player = gProfileList.current();
    if (player != nullptr && !player->isEditorProfile()) {
        skin = player->currentSkin();
        helmet = player->currentHelmet();
        uniform = player->currentUniform();
        helmetAnimator = player->specialHelmetAnimator();
        uniformAnimator = player->specialUniformAnimator();
    }
    // The car's body and the paddle share the skin's material.
    if (RenderMaterial* const body = itemMaterial(childAt(gCarModel, 1), 0)) {
        // A skin outside the table leaves the body's present texture.
        if (ModelTexture* const texture = entry(gCarSkins, kCarSkinCount, skin)) {
            body->setTexture(texture);
        }
    }
    // The helmet is the first child of the model's first child, and the uniform is the second
    // child. The parts are found by position alone, so reordering the model's nodes would dress
    // the wrong one. A missing node gives a null material, which dressItem skips.
    dressItem(itemMaterial(childAt(childAt(gBlokeModel, 0), 0), 0),
              entry(gUniformTextures, kUniformTextureCount, helmet), helmetAnimator);
    dressItem(itemMaterial(childAt(gBlokeModel, 1), 0),
              entry(gUniformTextures, kUniformTextureCount, uniform), uniformAnimator);
}

void ShellPlayHost::enterFinalLevel() {
    // Sets the level directly from the cup set and leaves the profile's current level and bank as
    // they are.
    if (gCupSet != nullptr) {
        ::setCurrentLevel(gCupSet->levelAt(0));
    }
}

bool ShellPlayHost::isFinalLevel(const Level* level) const {
    // Compares the level object itself, not its id, so a copy of the final level would not match.
    return level != nullptr && gCupSet != nullptr && level == gCupSet->levelAt(0);
}

void ShellPlayHost::drawScenery(int theme) {
    // The range is tested first because theme is then used as an index.
    if (theme < 0 || theme >= kThemeCount || gThemeModels[theme] == nullptr) {
        return;
    }
    gThemeModels[theme]->draw(kDrawQueue);
}

void ShellPlayHost::drawBat(Bat& bat, bool active) {
    ::drawBat(bat, active);
}

void ShellPlayHost::resetLevelStats() {
    ::resetLevelStats();
}

void ShellPlayHost::addPlayTime(float seconds) {
    ::addPlayTime(seconds);
}

void ShellPlayHost::countShot() {
    countShotsFired(1);
}

void ShellPlayHost::countLevelCompleted() {
    countLevelFinished(1);
}

void ShellPlayHost::recordCompletion(Level& level, float seconds, std::int32_t score) {
    ::recordCompletion(level, seconds, std::uint32_t(std::max(0, score)));
}

void ShellPlayHost::resetGameStats() {
    ::resetGameStats();
}

void ShellPlayHost::startWorldFlight(int world, int from) {
    // The view is placed at the starting world before the flight is begun, so that the flight sets
    // out from there.
    worldMapCenterView();
    worldMapJumpTo(from);
    worldMapFlyTo(world);
}

bool ShellPlayHost::stepWorldFlight(float dt) {
    // The map is moved before arrival is tested, so the step that reaches the world already
    // returns true.
    worldMapUpdate(dt);
    return worldMapArrived();
}

void ShellPlayHost::drawWorldMap(Camera& camera) {
    renderWorldMap(camera);
}

void ShellPlayHost::drawWorldTitle(Renderer& renderer) {
    ::drawWorldTitle(renderer);
}

// --- the reset-records questions -------------------------------------------------------------

int confirmResetRecords(int button) {
    // Handles the answer to the first question. It returns 0 only after putting up the second
    // question; any other button ends the matter with 1 and nothing is reset.
    if (button != kMessageButton1) {
        return 1;
    }
    showMessage(uiText(190), uiText(194), kMessageButton1 | kMessageButton2 | kMessageNoOpening,
                resetRecordsAnswer);
    return 0;
}

int resetRecordsAnswer(int button) {
    // Only the first button clears the high scores and the level records. The animation below
    // plays after either answer.
    if (button == kMessageButton1) {
        gHighScores.reset();
        freeLevelRecords();
    }
    if (gUiAnimations != nullptr && gUiResources != nullptr) {
        gUiAnimations->playNow(gUiResources->animations.get(kRecordsResetAnimation));
    }
    return 1;
}
