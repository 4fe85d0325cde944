#include "shell/BuildAfterLoading.h"

#include <filesystem>
#include <memory>
#include <span>
#include <utility>

#include "assets/ui/UiIds.h"
#include "core/Stream.h"
#include "game/Effect.h"
#include "os/files/Files.h"
#include "platform/AppSettings.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "scene/SceneNode.h"
#include "shell/EditorEntry.h"
#include "shell/EditorProfile.h"
#include "shell/FrontEndScreen.h"
#include "shell/FrontEndScreen_local.h"
#include "shell/Game.h"
#include "shell/GameHost.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/GameSound.h"
#include "shell/HelpModelView.h"
#include "shell/HelpPanel.h"
#include "shell/HighScorePanel.h"
#include "shell/LevelFilePanel.h"
#include "shell/LevelGridPanel.h"
#include "shell/MenuHelpers.h"
#include "shell/NameCharacters.h"
#include "shell/PopupList.h"
#include "shell/Profile.h"
#include "shell/ProfilePanel.h"
#include "shell/ResultsPanel.h"
#include "shell/SwingingImage.h"
#include "shell/TextScrollPanel.h"
#include "shell/UnlockPanel.h"
#include "shell/WorldSelectPanel.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

LevelGridPanel* gLevelGridPanel = nullptr;
UiLabel* gLevelGridTitle = nullptr;
UiLabel* gLevelGridFooter = nullptr;
UiImage* gFrontEndImage = nullptr;
LevelFilePanel* gLevelFilePanel = nullptr;
WorldSelectPanel* gWorldSelectPanel = nullptr;
ResultsPanel* gResultsPanel = nullptr;
TextScrollPanel* gTextScrollPanel = nullptr;
HelpPanel* gHelpPanel = nullptr;
UiSlider* gEffectsVolumeSlider = nullptr;
UiSlider* gMusicVolumeSlider = nullptr;
UiSlider* gBatSpeedSlider = nullptr;
TransformNode* gFrontEndRing = nullptr;

using namespace frontend;

namespace {

namespace el = uiid::element;

// The swinging title's swing (degrees, seconds) and pivot (pixels from its top-left corner).
constexpr float kTitleFirstAngle = -3.0f;
constexpr float kTitleSecondAngle = -2.0f;
constexpr float kTitlePeriod = 3.1f;
constexpr float kTitlePivotX = 128.0f;
constexpr float kTitlePivotY = 64.0f;
// The logo beside the program, and the command of the link logo.
constexpr const char* kLogoFile = "logo.png";
constexpr int kLinkCommand = uiid::command::kOpenWebLink;
// The style bit that makes a label shrink its text to fit.
constexpr std::int32_t kShrinkStyle = 0x10;
// The version the options and the main page show.
constexpr const char16_t* kVersionText = u"v1.0";
// Ids the play screen's and the editor's sources carry (the build binds them when present).
constexpr int kLevelFileHost = el::kFileListHost;
constexpr int kResultsHost = uiid::tree::kResultsPanel;
constexpr int kHighScoreHostId = el::kHighScoreHost;
constexpr int kUnlockHostId = el::kUnlockHost;
// The waving titles of the level-complete box and of the finished game's card.
constexpr int kAlwaysWaving[] = {el::kLevelDoneTitle, el::kFinishedTitle};
// Commands whose elements let the mouse through to the play field or the editor's view: the
// editor's level, view and grid menus, and 238, which no element of ours carries.
constexpr int kPassThroughCommands[] = {238, uiid::command::kLevelMenu, uiid::command::kViewMenu,
                                        uiid::command::kGridMenu};
constexpr int kUnshrunkLabels[] = {el::kMessageText, el::kTipLine, el::kUnlockTitle,
                                   el::kUnlockText, el::kStatusLine};
// (element, label, right-aligned) pairs whose widths follow the label's text: the HUD's lives
// and score plates and the rule beside the player list's heading.
constexpr std::tuple<int, int, bool> kFittedWidths[] = {
    {el::kLivesPlate, el::kLivesCaption, false},
    {el::kScorePlate, el::kScoreCaption, true},
    {el::kProfileRowsRule, el::kProfileRowsHeading, true}};
// The help card's car, a 3D view beside its host.
constexpr int kHelpCardCarHost = el::kHelpCardCarHost;
constexpr std::int32_t kHelpCardCarKind = std::int32_t(0x80000000u);
// The game-over row's third and fourth items, which our row does not have (only two buttons).
constexpr int kGameOverThirdButton = 1395;
constexpr int kGameOverFourthButton = 1398;

// One option group of the table: the element or tree it is made over, its items with their
// values, whether a press selects (else hover does), and the look callback.
struct ItemSpec {
    int host;
    int value;
};
struct GroupSpec {
    int group;
    std::initializer_list<ItemSpec> items;
    bool clickToSelect = false;
    bool colourLook = false;
};

// What the widgets ask of the game: its click sound, the effects volume while its slider moves,
// whether steering holds the mouse, and its number format.
void playWidgetClick() {
    playSound(gSfxClick, false, 1.0f, 1.0f);
}
void setWidgetSfxVolume(int volume) {
    soundPort().setSfxVolume(volume);
}
bool gameHoldsMouse() {
    return gMouseLook;
}
void formatWidgetNumber(char16_t* out, int value) {
    formatThousands(std::span<char16_t>(out, kUiNumberTextSize), value);
}

void installWidgetHooks() {
    UiWidgetHooks hooks;
    hooks.playClick = playWidgetClick;
    hooks.setSfxVolume = setWidgetSfxVolume;
    hooks.gameHoldsMouse = gameHoldsMouse;
    hooks.formatThousands = formatWidgetNumber;
    setUiWidgetHooks(hooks);
}

UiOptionGroup* makeGroup(const GroupSpec& spec) {
    UiElement* const parent = findUiElement(spec.group);
    if (parent == nullptr) {
        return nullptr;
    }
    auto* const group =
        new UiOptionGroup(parent, spec.colourLook ? setToggleColor : setToggleLook, 1);
    group->clickToSelect = spec.clickToSelect;
    for (const ItemSpec& item : spec.items) {
        if (UiElement* const host = findUiElement(item.host)) {
            new UiOptionItem(host, group, item.value);
        }
    }
    return group;
}

void makeGroups(std::initializer_list<GroupSpec> specs) {
    for (const GroupSpec& spec : specs) {
        makeGroup(spec);
    }
}

UiSlider* makeSlider(int hostId, int value) {
    UiElement* const host = findUiElement(hostId);
    if (host == nullptr) {
        return nullptr;
    }
    auto* const slider = new UiSlider(0.0f, 0.0f, host->w, host->h);
    slider->value = std::clamp(value, 0, UiSlider::kMaxValue);
    host->addChild(slider);
    return slider;
}

// Stands texture in for UI image n: every element of the definition that showed the old image
// shows the new one, and the old image lives on with the definition (actions and looks may still
// hold it).
void replaceUiImage(int n, Texture* texture) {
    Texture* const old = gUiResources->images.get(n);
    gUiResources->replaceImage(n, texture);
    if (old == nullptr) {
        return;
    }
    struct Walk {
        static void retarget(UiElement* e, const Texture* from, Texture* to) {
            for (; e != nullptr; e = e->nextSibling()) {
                if (e->typeId() == kUiTypeImage || e->typeId() == kUiTypeSwingingImage) {
                    auto* const image = static_cast<UiImage*>(e);
                    if (image->texture == from) {
                        image->texture = to;
                    }
                }
                retarget(e->firstChild(), from, to);
            }
        }
    };
    for (int t = 0; t < gUiResources->trees.count(); ++t) {
        if (UiElement* const root = gUiResources->trees.get(t)) {
            if (root->typeId() == kUiTypeImage || root->typeId() == kUiTypeSwingingImage) {
                auto* const image = static_cast<UiImage*>(root);
                if (image->texture == old) {
                    image->texture = texture;
                }
            }
            Walk::retarget(root->firstChild(), old, texture);
        }
    }
}

// A picture file of the start directory into image element id (which takes its size) and UI
// image n. A name that could reach outside the folder, a missing file or one that does not
// decode leaves everything as it was.
void loadPictureInto(const std::string& name, int id, int n) {
    UiElement* const element = findUiElement(id);
    if (element == nullptr || element->typeId() != kUiTypeImage || gUiResources == nullptr ||
        !os::isConfinedName(name)) {
        return;
    }
    std::string path = os::startDirectory();
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    path += name;
    std::unique_ptr<FileStream> stream = openFileStream(path.c_str(), false);
    if (!stream) {
        return;
    }
    std::unique_ptr<Texture> texture(createTexture());
    if (!texture || !texture->loadPngStream(*stream)) {
        return;
    }
    auto* const image = static_cast<UiImage*>(element);
    image->texture = texture.get();
    image->sourceRect = RectF{0.0f, 0.0f, float(texture->width), float(texture->height)};
    image->w = float(texture->width);
    image->h = float(texture->height);
    replaceUiImage(n, texture.release());
}

bool hasSoundOutput(bool midi) {
    const SoundPort& sound = soundPort();
    return midi ? sound.midiAvailable() : sound.waveAvailable();
}

void disable(int id) {
    if (UiElement* const e = findUiElement(id)) {
        e->setEnabled(false);
    }
}

// What the machine cannot do is disabled: the music without MIDI, the effects without a wave
// output, the whole sound page without either, the full-screen switch without a second mode.
void disableWhatIsMissing() {
    const bool midi = hasSoundOutput(true);
    const bool wave = hasSoundOutput(false);
    if (!midi) {
        disable(el::kMusicRow);
    }
    if (!wave) {
        disable(el::kEffectsRow);
    }
    if (!midi && !wave) {
        disable(el::kSoundControls);
    }
    const GameHost& host = gameHost();
    if (host.canToggleFullScreen == nullptr || !host.canToggleFullScreen()) {
        disable(el::kFullScreenRow);
    }
}

template <class Panel> Panel* panelOn(int hostId) {
    UiElement* const host = findUiElement(hostId);
    return host != nullptr ? new Panel(*host) : nullptr;
}

void makeRing() {
    if (gWorldMapModel == nullptr || gFrontEndRing != nullptr) {
        return;
    }
    GeometryNode* const ring = EffectResources::rainbowRingMesh();
    if (ring == nullptr) {
        return;
    }
    auto* const node = new TransformNode;
    mat3RotationX(node->transform.rotation, -0.3f);
    mat3RotateY(node->transform.rotation, 0.3f);
    node->transform.translation = Vec3{0.0f, 0.0f, 0.0f};
    node->transform.scale = Vec3{1.0f, 1.0f, 1.0f};
    node->appendChild(ring);
    gWorldMapModel->appendChild(node);
    gFrontEndRing = node;
}

void finishLabels() {
    for (const int id : kUnshrunkLabels) {
        if (UiLabel* const label = asLabel(findUiElement(id))) {
            label->style &= ~kShrinkStyle;
        }
    }
    for (const auto& [a, b, right] : kFittedWidths) {
        fitTextWidth(a, b, right);
    }
    for (const int id : {int(el::kOptionsVersion), int(el::kMenuVersion)}) {
        setLabelText(id, kVersionText);
    }
}

} // namespace

void setToggleColor(UiElement* host, int state) {
    if (host == nullptr) {
        return;
    }
    UiElement* const first = host->firstChild();
    if (first == nullptr) {
        return;
    }
    first->flags = state != 0 ? (kUiVisible | kUiEnabled) : 0u;
    if (UiLabel* const label = asLabel(first->nextSibling())) {
        label->colour = state != 0 ? 0xFF000000u : 0xFFFFFFFFu;
    }
}

void makeUserFolders(const std::string& startDirectory) {
    std::string base = startDirectory;
    if (!base.empty() && base.back() != '/') {
        base.push_back('/');
    }
    const auto ensure = [](const std::string& path) {
        std::error_code error;
        if (!std::filesystem::is_directory(path, error)) {
            os::makeDirectories(path);
        }
    };
    ensure(base + "levels");
    ensure(base + "profiles");
    std::error_code error;
    if (std::filesystem::is_directory(base + "levels", error)) {
        ensure(base + "levels/library");
        ensure(base + "levels/textures");
    }
}

void buildTitleAndLogos() {
    if (gUiResources == nullptr) {
        return;
    }
    UiElement* const title = findUiElement(el::kSwingingTitle);
    if (title != nullptr && title->typeId() == kUiTypeImage) {
        auto* const swinging = new SwingingImage(gUiResources, static_cast<UiImage*>(title),
                                                 kTitleFirstAngle, kTitleSecondAngle, kTitlePeriod);
        swinging->pivotX = kTitlePivotX;
        swinging->pivotY = kTitlePivotY;
    }
    loadPictureInto(kLogoFile, uiid::tree::kLogoMark, uiid::image::kFrontLogo);
    if (gShowLink != 0 && gILink.length() != 0) {
        loadPictureInto(std::string(gILink.view()), uiid::tree::kLinkLogo, uiid::image::kFrontLink);
        if (UiElement* const link = findUiElement(uiid::tree::kLinkLogo)) {
            link->flags |= kUiVisible | kUiEnabled;
            link->commandId = std::int16_t(kLinkCommand);
        }
    }
}

void buildMenus() {
    if (gUiResources == nullptr) {
        return;
    }
    installWidgetHooks();
    // The level grid of the level-set menu, with its two labels.
    gLevelGridPanel = panelOn<LevelGridPanel>(el::kLevelGridHost);
    gLevelGridTitle = asLabel(findUiElement(el::kLevelSetTitle));
    gLevelGridFooter = asLabel(findUiElement(el::kLevelSlotName));
    if (gLevelGridPanel != nullptr) {
        gLevelGridPanel->setLabels(gLevelGridTitle, gLevelGridFooter);
    }

    // The screens: the front end (pending: it becomes current after the settle delay) and the
    // editor when the program has one.
    gFrontEndScreen = new FrontEndScreen;
    gEditorScreen = createEditorScreen();
    gPendingScreen = gFrontEndScreen;

    if (UiElement* const host = findUiElement(el::kClipboardHost)) {
        gFrontEndImage = new UiImage(0.0f, 0.0f, host->w, host->h, nullptr, RectF{});
        host->addChild(gFrontEndImage);
    }
    gLevelFilePanel = panelOn<LevelFilePanel>(kLevelFileHost);

    makeGroups({
        {el::kFileButtons,
         {{el::kFileDeleteButton, 6}, {el::kFileOkButton, 9}, {el::kFileCancelButton, 16}}},
        {uiid::tree::kMenuButtons,
         {{el::kMenuPlay, 0},
          {el::kMenuNewPlayer, 0},
          {el::kMenuBuild, 0},
          {el::kMenuOptions, 0},
          {el::kMenuCredits, 0},
          {el::kMenuQuit, 16}}},
        {uiid::tree::kMessagePanel,
         {{el::kMessageButton1, 0}, {el::kMessageButton2, 0}, {el::kMessageButton3, 16}}},
        {uiid::tree::kLevelSetButtons,
         {{el::kSetNewButton, 0}, {el::kSetLoadButton, 0}, {el::kSetSaveButton, 0}}},
        {uiid::tree::kLevelButtons,
         {{el::kLevelEditButton, 0}, {el::kLevelPlayButton, 0}, {el::kSetBackButton, 16}}},
        {uiid::tree::kSlotButtons,
         {{el::kSlotCutButton, 0}, {el::kSlotCopyButton, 0}, {el::kSlotPasteButton, 0}}},
        {el::kOptionsButtons, {{el::kHighScoresButton, 0}, {el::kOptionsBackButton, 0}}},
        {uiid::tree::kHelpTabs,
         {{el::kHelpTabPlaying, 0}, {el::kHelpTabField, 0}, {el::kHelpTabPowerUps, 0}}},
        {uiid::tree::kHelpCard, {{el::kHelpCardButton, 0}}},
    });
    HelpModelView::placeOver(findUiElement(kHelpCardCarHost), kHelpCardCarKind);
    makeGroups({{uiid::tree::kIntroPlay, {{el::kPlayButton, 9}}}});

    // The editor's player was made before the settings were read: it takes the stored bat
    // speed now, or the game's step would put the default over the setting.
    gEditorProfile.batSpeed = gBatSensitivity;
    gEffectsVolumeSlider = makeSlider(el::kEffectsVolumeRow, gSfxVolume);
    gMusicVolumeSlider = makeSlider(el::kMusicVolumeRow, gMusVolume);
    gBatSpeedSlider = makeSlider(el::kBatSpeedRow, gBatSensitivity);
    disableWhatIsMissing();

    panelOn<ProfilePanel>(uiid::tree::kProfilePage);
    ProfilePanelHooks hooks;
    hooks.newProfileFlow = [] { return gFrontEnd.newProfileFlow; };
    hooks.showPlayerName = showPlayerName;
    setProfilePanelHooks(hooks);
    makeGroups({{uiid::tree::kProfileButtons, {{el::kContinueButton, 0}, {el::kBackButton, 0}}}});
    gProfileRowsGroup =
        makeGroup({uiid::tree::kProfileRows,
                   {{el::kProfileRow0, 0}, {el::kProfileRow1, 0}, {el::kProfileRow2, 0}},
                   true});
    makeGroups({{uiid::tree::kNameDialog, {{el::kNameOkButton, 9}, {el::kNameCancelButton, 16}}}});
    if (UiElement* const nameBox = findUiElement(el::kNameEntryBox)) {
        gProfileNameEntry = makeNameEntry(*nameBox, Profile::kMaxNameLength, kNameCharacters);
    }
    makeGroups({
        {uiid::tree::kProfilePage, {{el::kWorldSelectButton, 0}}},
        {uiid::tree::kLevelDoneBox, {{el::kLevelDoneOnButton, 0}, {el::kLevelDoneLeaveButton, 0}}},
        {uiid::tree::kIntroCard, {{el::kIntroHelpButton, 0}, {el::kIntroLeaveButton, 0}}},
        {uiid::tree::kPauseRestart, {{el::kPauseRestartButton, 0}}},
        {uiid::tree::kPauseLeave, {{el::kPauseLeaveButton, 0}}},
        {uiid::tree::kPauseFinished, {{el::kPauseStartOverButton, 0}}},
        {uiid::tree::kPauseHelp, {{el::kPauseHelpButton, 0}}},
        {uiid::tree::kFinishedCard, {{el::kNewGameButton, 0}}},
        {uiid::tree::kLeaveBox, {{el::kLeaveYesButton, 0}, {el::kLeaveNoButton, 0}}},
        {uiid::tree::kGameOverRow,
         {{el::kGameOverRetryButton, 0},
          {el::kGameOverLeaveButton, 0},
          {kGameOverThirdButton, 0},
          {kGameOverFourthButton, 0}}},
        {uiid::tree::kHelpFrame, {{el::kHelpBackButton, 0}}},
        {uiid::tree::kHelpArrows, {{el::kHelpPreviousButton, 0}, {el::kHelpNextButton, 0}}},
        {uiid::tree::kResultsRow, {{el::kNextLevelButton, 0}}},
        {uiid::tree::kWorldSelectBar, {{el::kWorldStartButton, 0}, {el::kWorldBackButton, 16}}},
        {uiid::tree::kUnlockChoice, {{el::kUnlockTakeButton, 0}, {el::kUnlockLaterButton, 0}}},
        {uiid::tree::kUnlockOnward, {{el::kUnlockGoButton, 0}}},
        {uiid::tree::kNameTag, {{el::kChangePlayerButton, 0}}, false, true},
    });

    for (const int id : kAlwaysWaving) {
        UiElement* const e = findUiElement(id);
        if (e != nullptr && e->typeId() == kUiTypeWaveLabel) {
            static_cast<UiWaveLabel*>(e)->alwaysWave = true;
        }
    }

    gWorldSelectPanel = panelOn<WorldSelectPanel>(el::kWorldLevelsHost);
    panelOn<UnlockPanel>(kUnlockHostId);
    panelOn<HighScorePanel>(kHighScoreHostId);
    gResultsPanel = panelOn<ResultsPanel>(kResultsHost);
    gTextScrollPanel = panelOn<TextScrollPanel>(el::kCreditsHost);
    gHelpPanel = panelOn<HelpPanel>(el::kHelpPageHost);

    for (const int id : kPassThroughCommands) {
        addMousePassThroughId(id);
    }
}

void finishMenus() {
    makeRing();
    finishLabels();
}

void releaseMenus() {
    gFrontEndRing = nullptr;
    gLevelGridPanel = nullptr;
    gLevelGridTitle = nullptr;
    gLevelGridFooter = nullptr;
    gFrontEndImage = nullptr;
    gLevelFilePanel = nullptr;
    gWorldSelectPanel = nullptr;
    gResultsPanel = nullptr;
    gTextScrollPanel = nullptr;
    gHelpPanel = nullptr;
    gEffectsVolumeSlider = nullptr;
    gMusicVolumeSlider = nullptr;
    gBatSpeedSlider = nullptr;
    gProfileRowsGroup = nullptr;
    gProfileNameEntry = nullptr;
    setProfilePanelHooks(ProfilePanelHooks{});
    setUiWidgetHooks(UiWidgetHooks{});
}
