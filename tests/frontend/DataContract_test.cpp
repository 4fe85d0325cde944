#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/ui/UiIds.h"
#include "core/Stream.h"
#include "render/Texture.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/BitmapFont.h"
#include "ui/UiAction.h"
#include "ui/UiAnimation.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

// The contract between the game's code and its UI definition: every text, image, rect, font,
// tree, named element, animation and action list that the code looks up exists in the built
// "ui\ui.uie", has the kind the code acts on and the children it reaches for. Ids carried by a
// source that is not written yet (the play screen's, the editor's) are reported and left out
// until their file exists under assets/ui.

namespace {

namespace el = uiid::element;
namespace tr = uiid::tree;

// The kind of element the code needs.
enum class Kind { Any, Image, Label, WaveLabel, ScaleGroup };

// Which source carries an id; a source whose file does not exist yet is skipped.
enum class Source { Written, Play, Editor };

bool sourceExists(Source source) {
    switch (source) {
    case Source::Written:
        return true;
    case Source::Play:
        return std::filesystem::exists(TW_SOURCE_DIR "/assets/ui/play.uis");
    case Source::Editor:
        return std::filesystem::exists(TW_SOURCE_DIR "/assets/ui/editor.uis");
    }
    return false;
}

bool isKind(const UiElement* e, Kind kind) {
    if (e == nullptr) {
        return false;
    }
    const int type = e->typeId();
    switch (kind) {
    case Kind::Any:
        return true;
    case Kind::Image:
        return type == kUiTypeImage;
    case Kind::Label:
        return type == kUiTypeLabel || type == kUiTypeWaveLabel;
    case Kind::WaveLabel:
        return type == kUiTypeWaveLabel;
    case Kind::ScaleGroup:
        return type == kUiTypeScaleGroup;
    }
    return false;
}

const UiElement* childAt(const UiElement* e, int n) {
    const UiElement* c = e != nullptr ? e->firstChild() : nullptr;
    for (int i = 0; i < n && c != nullptr; ++i) {
        c = c->nextSibling();
    }
    return c;
}

class DataContractTest : public ::testing::Test {
protected:
    DataContractTest() {
        std::ifstream in(TW_BINARY_DIR "/data/ui/ui.uie", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        loaded = !bytes.empty() && resources.read(stream);
    }

    UiElement* find(int id) const { return resources.trees.findElement(id); }

    // Whether running list n (directly, through lists it runs, or through the keys of the
    // animations it plays) sends command to the screen.
    bool listSends(int n, int command, int depth = 0) const {
        const UiActionList* const list = resources.actionLists.get(n);
        if (list == nullptr || depth > 8) {
            return false;
        }
        for (const auto& action : list->actions) {
            switch (action->typeId()) {
            case UiActionType::SendCommand:
                if (static_cast<const UiSendCommandAction&>(*action).commandId == command) {
                    return true;
                }
                break;
            case UiActionType::RunActionList:
                if (listSends(static_cast<const UiRunActionListAction&>(*action).listIndex, command,
                              depth + 1)) {
                    return true;
                }
                break;
            case UiActionType::PlayAnimation:
                if (animationSends(
                        static_cast<const UiPlayAnimationAction&>(*action).animationIndex, command,
                        depth + 1)) {
                    return true;
                }
                break;
            default:
                break;
            }
        }
        return false;
    }
    bool animationSends(int n, int command, int depth = 0) const {
        const UiAnimation* const animation = resources.animations.get(n);
        if (animation == nullptr) {
            return false;
        }
        for (const UiAnimationTrack& track : animation->tracks) {
            for (const UiKeyframe& key : track.keys) {
                if (key.actionList >= 0 && listSends(key.actionList, command, depth + 1)) {
                    return true;
                }
            }
        }
        return false;
    }
    // The elements a list gives commands to (one-shot or sticky), with the commands.
    std::vector<std::pair<const UiElement*, int>> commandsGiven(int n) const {
        std::vector<std::pair<const UiElement*, int>> given;
        if (const UiActionList* const list = resources.actionLists.get(n)) {
            for (const auto& action : list->actions) {
                if (action->typeId() == UiActionType::SetCommand ||
                    action->typeId() == UiActionType::SetStickyCommand) {
                    const auto& set = static_cast<const UiSetCommandAction&>(*action);
                    given.emplace_back(set.element, set.commandId);
                }
            }
        }
        return given;
    }

    RecordingRenderer renderer;
    std::vector<std::uint8_t> bytes;
    UiResources resources;
    bool loaded = false;
};

// The tables' sizes, the fonts, the images and the rects the code draws with.
TEST_F(DataContractTest, TablesHoldWhatTheCodeCites) {
    ASSERT_TRUE(loaded) << "build the data target first";
    EXPECT_EQ(resources.trees.count(), 100);
    EXPECT_GE(resources.strings.count(), 239);
    EXPECT_GE(resources.images.count(), 41);
    EXPECT_GE(resources.rects.count(), 173);
    EXPECT_GE(resources.animations.count(), 91);
    EXPECT_GE(resources.actionLists.count(), 241);

    // Texts: the message box's captions, the front end's and the profile page's messages, the
    // level names and the world, theme and backdrop names the loader takes, the panels' texts.
    std::vector<int> texts = {uiid::text::kThousandsSeparator, uiid::text::kEmptySlot,
                              uiid::text::kNewProfileRow,      uiid::text::kOwnedSuffix,
                              uiid::text::kCompletedSuffix,    uiid::text::kRecordBest};
    for (int n = 0; n <= 89; ++n) {
        texts.push_back(n);
    }
    for (int n :
         {99,  100, 101, 102, 103, 104, 105, 106, 108, 109, 110, 111, 112, 113, 114, 115, 116,
          117, 118, 119, 120, 122, 191, 192, 195, 196, 197, 198, 199, 200, 201, 202, 203}) {
        texts.push_back(n);
    }
    for (int n = 128; n <= 136; ++n) {
        texts.push_back(n);
    }
    // The theme and backdrop names only the editor's lists show.
    if (sourceExists(Source::Editor)) {
        for (int n = 137; n <= 153; ++n) {
            texts.push_back(n);
        }
    }
    for (int n = 174; n <= 190; ++n) {
        texts.push_back(n);
    }
    texts.push_back(193);
    texts.push_back(194);
    for (const int n : texts) {
        const char16_t* const text = resources.strings.get(n);
        ASSERT_NE(text, nullptr) << "text " << n;
        EXPECT_NE(text[0], u'\0') << "text " << n << " is empty";
    }

    // Fonts 0-3; 0 and 1 switch places on option labels, so they keep one line height.
    for (int n = 0; n <= 4; ++n) {
        EXPECT_NE(resources.fonts.get(n), nullptr) << "font " << n;
    }
    ASSERT_NE(resources.fonts.get(uiid::font::kLabel), nullptr);
    ASSERT_NE(resources.fonts.get(uiid::font::kHighlight), nullptr);
    EXPECT_EQ(resources.fonts.get(uiid::font::kLabel)->lineHeight,
              resources.fonts.get(uiid::font::kHighlight)->lineHeight);

    // Images: the cursor, the default preview, the power-up icons, the nine world pictures
    // (256 x 128), the frame,
    // the logo and link stand-ins, the slider, the counter icon, the button, widget and icon
    // sheets.
    for (const int n : {0, 6, 17, 18, 20, 21, 24, 26, 41, 42, 43}) {
        EXPECT_NE(resources.images.get(n), nullptr) << "image " << n;
    }
    for (int n = 7; n <= 15; ++n) {
        const Texture* const picture = resources.images.get(n);
        ASSERT_NE(picture, nullptr) << "world picture " << n;
        EXPECT_EQ(picture->width, 256u);
        EXPECT_EQ(picture->height, 128u);
    }

    // Rects: the cursor's two, the frame's nine and the row highlight, the slider's two (one
    // height), the switch looks, the counter icon.
    for (const int n : {1, 2, 117, 118, 119, 120, 121, 122, 123, 124, 126, 128, 157, 158, 159, 160,
                        161, 162, 172}) {
        const RectF* const rect = resources.rects.get(n);
        ASSERT_NE(rect, nullptr) << "rect " << n;
        EXPECT_GT(rect->w, 0.0f) << "rect " << n;
        EXPECT_GT(rect->h, 0.0f) << "rect " << n;
    }
    EXPECT_EQ(resources.rects.get(157)->h, resources.rects.get(158)->h);
    for (int n = 160; n <= 162; ++n) {
        EXPECT_EQ(resources.rects.get(n)->w, resources.rects.get(159)->w) << "switch rect " << n;
        EXPECT_EQ(resources.rects.get(n)->h, resources.rects.get(159)->h) << "switch rect " << n;
    }
}

// Every element the code finds, of the kind it acts on.
TEST_F(DataContractTest, ElementsHaveTheKindsTheCodeActsOn) {
    ASSERT_TRUE(loaded) << "build the data target first";
    const struct {
        int id;
        Kind kind;
        Source source;
    } elements[] = {
        // The front end and the game object.
        {tr::kMenuButtons, Kind::Any, Source::Written},
        {tr::kTitleGroup, Kind::ScaleGroup, Source::Written},
        {tr::kLogoMark, Kind::Image, Source::Written},
        {tr::kLinkLogo, Kind::Image, Source::Written},
        {tr::kMenuFrame, Kind::Any, Source::Written},
        {tr::kLevelSetButtons, Kind::Any, Source::Written},
        {tr::kLevelButtons, Kind::Any, Source::Written},
        {tr::kSlotButtons, Kind::Any, Source::Written},
        {tr::kLevelSetBar, Kind::Any, Source::Written},
        {tr::kOptionsPage, Kind::Any, Source::Written},
        {el::kSwingingTitle, Kind::Image, Source::Written},
        {el::kClipboardHost, Kind::Any, Source::Written},
        {el::kFullScreenSwitch, Kind::Image, Source::Written},
        {el::kSoundSwitch, Kind::Image, Source::Written},
        {el::kFullScreenRow, Kind::Any, Source::Written},
        {el::kMusicRow, Kind::Any, Source::Written},
        {el::kEffectsRow, Kind::Any, Source::Written},
        {el::kSoundControls, Kind::Any, Source::Written},
        {el::kMusicVolumeRow, Kind::Any, Source::Written},
        {el::kEffectsVolumeRow, Kind::Any, Source::Written},
        {el::kBatSpeedRow, Kind::Any, Source::Written},
        {el::kPausedNote, Kind::Any, Source::Written},
        {el::kOptionsVersion, Kind::Label, Source::Written},
        {el::kMenuVersion, Kind::Label, Source::Written},
        // The panels the build makes, and what the front end fills.
        {tr::kProfilePage, Kind::Any, Source::Written},
        {tr::kProfileButtons, Kind::Any, Source::Written},
        {tr::kProfileRows, Kind::Any, Source::Written},
        {tr::kNameTag, Kind::Any, Source::Written},
        {tr::kNameDialog, Kind::Any, Source::Written},
        {tr::kWorldSelectBar, Kind::Any, Source::Written},
        {tr::kWorldPlayerName, Kind::Label, Source::Written},
        {tr::kMessagePanel, Kind::Any, Source::Written},
        {tr::kMessageBackdrop, Kind::Any, Source::Written},
        {tr::kUnlockChoice, Kind::Any, Source::Written},
        {tr::kUnlockOnward, Kind::Any, Source::Written},
        {9, Kind::Any, Source::Written},
        {44, Kind::Any, Source::Written},
        {79, Kind::Any, Source::Written},
        {80, Kind::Any, Source::Written},
        {82, Kind::Any, Source::Written},
        {83, Kind::Any, Source::Written},
        {el::kLevelGridHost, Kind::Any, Source::Written},
        {el::kLevelSetTitle, Kind::Label, Source::Written},
        {el::kLevelSlotName, Kind::Label, Source::Written},
        {el::kNameTagName, Kind::Label, Source::Written},
        {el::kNameEntryBox, Kind::Any, Source::Written},
        {el::kWorldLevelsHost, Kind::Any, Source::Written},
        {el::kUnlockHost, Kind::Any, Source::Written},
        {el::kUnlockTitle, Kind::Label, Source::Written},
        {el::kUnlockText, Kind::Label, Source::Written},
        {el::kHighScoreHost, Kind::Any, Source::Written},
        {el::kMessageText, Kind::Label, Source::Written},
        {el::kMessageTitle, Kind::Label, Source::Written},
        {el::kCreditsHost, Kind::Any, Source::Written},
        {el::kHelpPageHost, Kind::Any, Source::Written},
        {el::kFileListHost, Kind::Any, Source::Written},
        {1551, Kind::Any, Source::Written},
        {tr::kResultsPanel, Kind::Any, Source::Written},
        // The play screen's.
        {1103, Kind::Label, Source::Play},
        {1359, Kind::WaveLabel, Source::Play},
        {1285, Kind::WaveLabel, Source::Play},
        {1320, Kind::Any, Source::Play},
        {1335, Kind::Any, Source::Play},
        {1337, Kind::Any, Source::Play},
        {1338, Kind::Label, Source::Play},
        {1322, Kind::Any, Source::Play},
        {1323, Kind::Label, Source::Play},
        {1017, Kind::Any, Source::Written},
        {1018, Kind::Label, Source::Written},
        {1084, Kind::Image, Source::Play},
        {1085, Kind::Label, Source::Play},
        {1086, Kind::Label, Source::Play},
        {1098, Kind::Label, Source::Play},
        {1099, Kind::Label, Source::Play},
        {1101, Kind::Label, Source::Play},
        {1102, Kind::Label, Source::Play},
        // The editor's long tooltip, which the front end's tooltip fills too (the editor binds
        // and checks its own elements).
        {525, Kind::Label, Source::Editor},
    };
    std::set<int> skipped;
    for (const auto& e : elements) {
        if (!sourceExists(e.source)) {
            skipped.insert(e.id);
            continue;
        }
        const UiElement* const found = find(e.id);
        ASSERT_NE(found, nullptr) << "element " << e.id;
        EXPECT_TRUE(isKind(found, e.kind))
            << "element " << e.id << " is of type " << found->typeId();
    }
    // The elements the code looks for inside a tree of its own.
    const struct {
        int tree;
        int id;
    } inside[] = {
        {tr::kMenuButtons, el::kMenuPlay},        {tr::kMenuFrame, el::kMenuGlow},
        {tr::kMenuFrame, el::kMenuSparkle},       {tr::kProfilePage, el::kCarGlow},
        {tr::kProfilePage, el::kNameShimmer},     {tr::kOptionsPage, el::kPausedNote},
        {tr::kOptionsPage, el::kSoundSwitch},     {tr::kOptionsPage, el::kFullScreenSwitch},
        {tr::kSlotButtons, el::kSlotCutButton},   {tr::kSlotButtons, el::kSlotCopyButton},
        {tr::kSlotButtons, el::kSlotPasteButton}, {tr::kLevelButtons, el::kLevelEditButton},
        {tr::kLevelButtons, el::kLevelPlayButton}};
    for (const auto& i : inside) {
        UiElement* const tree = resources.trees.get(i.tree);
        ASSERT_NE(tree, nullptr) << "tree " << i.tree;
        EXPECT_NE(tree->findChild(std::int16_t(i.id)), nullptr)
            << "element " << i.id << " in tree " << i.tree;
    }
    // The switches and sliders sit in the rows the code disables.
    EXPECT_TRUE(find(el::kSoundControls)->findChild(std::int16_t(el::kMusicVolumeRow)));
    EXPECT_TRUE(find(el::kSoundControls)->findChild(std::int16_t(el::kEffectsVolumeRow)));
    EXPECT_TRUE(find(el::kMusicRow)->findChild(std::int16_t(el::kMusicVolumeRow)));
    EXPECT_TRUE(find(el::kEffectsRow)->findChild(std::int16_t(el::kEffectsVolumeRow)));
    EXPECT_TRUE(find(el::kFullScreenRow)->findChild(std::int16_t(el::kFullScreenSwitch)));
    if (!skipped.empty()) {
        std::string list;
        for (const int id : skipped) {
            list += ' ';
            list += std::to_string(id);
        }
        std::printf("not checked until their source exists:%s\n", list.c_str());
    }
}

// The option items the build makes: each host has its highlight first and its label second; the
// tooltip keys' hosts hold their texts where tooltipForName reads them.
TEST_F(DataContractTest, OptionItemsAndTooltipHostsHaveTheirChildren) {
    ASSERT_TRUE(loaded) << "build the data target first";
    const int items[] = {el::kMenuPlay,
                         el::kMenuNewPlayer,
                         el::kMenuBuild,
                         el::kMenuOptions,
                         el::kMenuCredits,
                         el::kMenuQuit,
                         el::kMessageButton1,
                         el::kMessageButton2,
                         el::kMessageButton3,
                         el::kSetNewButton,
                         el::kSetLoadButton,
                         el::kSetSaveButton,
                         el::kLevelEditButton,
                         el::kLevelPlayButton,
                         el::kSetBackButton,
                         el::kSlotCutButton,
                         el::kSlotCopyButton,
                         el::kSlotPasteButton,
                         el::kHighScoresButton,
                         el::kOptionsBackButton,
                         el::kContinueButton,
                         el::kBackButton,
                         el::kProfileRow0,
                         el::kProfileRow1,
                         el::kProfileRow2,
                         el::kNameOkButton,
                         el::kNameCancelButton,
                         el::kWorldSelectButton,
                         el::kWorldStartButton,
                         el::kWorldBackButton,
                         el::kUnlockTakeButton,
                         el::kUnlockLaterButton,
                         el::kUnlockGoButton,
                         el::kChangePlayerButton,
                         277,
                         280,
                         283,
                         1553,
                         1556,
                         1559,
                         1573,
                         1524,
                         1536,
                         1539};
    for (const int id : items) {
        const UiElement* const host = find(id);
        ASSERT_NE(host, nullptr) << "item " << id;
        ASSERT_NE(childAt(host, 0), nullptr) << "item " << id << " has no highlight";
        EXPECT_TRUE(isKind(childAt(host, 1), Kind::Label)) << "item " << id << "'s [1]";
    }
    const struct {
        int host;
        int child;
    } tooltips[] = {{el::kScrollDownButton, 1},      {el::kScrollUpButton, 1},
                    {el::kPreviousHelmetButton, 1},  {el::kNextHelmetButton, 1},
                    {el::kPreviousSkinButton, 1},    {el::kNextSkinButton, 1},
                    {el::kPreviousUniformButton, 1}, {el::kNextUniformButton, 1},
                    {el::kDeleteProfileButton, 0},   {el::kWorldPreviousHost, 0},
                    {el::kWorldNextHost, 0}};
    for (const auto& t : tooltips) {
        const UiElement* const label = childAt(find(t.host), t.child);
        ASSERT_TRUE(isKind(label, Kind::Label)) << "tooltip host " << t.host;
    }
    // The keys themselves are the name ids the code reads them by.
    for (const int key : {152, 153, 155, 158, 159, 160, 161, 166, 167, 209, 210}) {
        EXPECT_NE(find(key), nullptr) << "tooltip key " << key;
    }
}

// The animations the code plays exist and move something; the lists the code runs exist; each
// command the front end waits for arrives from the data: the profile refill from the middle of
// animation 68, the idle timer from the menu's own moves, the buttons' answers from their lists.
TEST_F(DataContractTest, AnimationsAndListsSendWhatTheCodeAwaits) {
    ASSERT_TRUE(loaded) << "build the data target first";
    for (const int n : {1,  2,  3,  4,  5,  7,  9,  10, 16, 22, 23, 24,
                        60, 64, 65, 66, 67, 68, 70, 82, 87, 88, 89, 90}) {
        const UiAnimation* const animation = resources.animations.get(n);
        ASSERT_NE(animation, nullptr) << "animation " << n;
        EXPECT_GT(animation->length, 0) << "animation " << n << " is empty";
        for (const UiAnimationTrack& track : animation->tracks) {
            EXPECT_NE(track.element, nullptr) << "animation " << n << " has a track on nothing";
        }
    }
    // 68 fades the profile page out and, in the middle, has the page filled again.
    const UiAnimation& changed = *resources.animations.get(uiid::anim::kProfileChanged);
    bool midway = false;
    for (const UiAnimationTrack& track : changed.tracks) {
        for (const UiKeyframe& key : track.keys) {
            if (key.frame > 0 && key.frame + 1 < changed.length && key.actionList >= 0 &&
                listSends(key.actionList, uiid::command::kProfileRefill)) {
                midway = true;
            }
        }
    }
    EXPECT_TRUE(midway) << "animation 68 never sends 168 in its middle";
    EXPECT_TRUE(animationSends(uiid::anim::kMenuIn, uiid::command::kIdleTimerOn));
    EXPECT_TRUE(animationSends(uiid::anim::kMenuOut, uiid::command::kIdleTimerOff));
    // Animation 87 arms the three message buttons with one-shot commands.
    std::set<int> armed;
    for (const UiAnimationTrack& track :
         resources.animations.get(uiid::anim::kMessageShown)->tracks) {
        for (const UiKeyframe& key : track.keys) {
            if (key.actionList < 0) {
                continue;
            }
            for (const UiAction* action : [&] {
                     std::vector<const UiAction*> all;
                     for (const auto& a : resources.actionLists.get(key.actionList)->actions) {
                         all.push_back(a.get());
                     }
                     return all;
                 }()) {
                if (action->typeId() == UiActionType::SetCommand) {
                    armed.insert(static_cast<const UiSetCommandAction*>(action)->element->nameId);
                }
            }
        }
    }
    EXPECT_EQ(armed,
              (std::set<int>{el::kMessageButton1, el::kMessageButton2, el::kMessageButton3}));
    // The lists the code runs, and the click routes whose list sends its own number.
    EXPECT_TRUE(listSends(uiid::list::kFileOkEntered, uiid::command::kFileOk));
    EXPECT_TRUE(listSends(uiid::list::kProfileNameOk, uiid::command::kProfileNameOk));
    ASSERT_NE(resources.actionLists.get(uiid::list::kEmptyProfileName), nullptr);
    EXPECT_GT(resources.actionLists.get(uiid::list::kEmptyProfileName)->count(), 0);
    for (const int n : {0,  1,  2,  3,  5,  8,  12, 13, 15,  16,  17,  18,  19,  20,  21,
                        22, 23, 34, 35, 37, 40, 41, 42, 123, 124, 125, 126, 127, 207, 240}) {
        EXPECT_TRUE(listSends(n, n)) << "list " << n << " does not send " << n;
    }
    // The menu's buttons get their commands when the menu lands.
    std::set<int> menu;
    for (const UiAnimationTrack& track : resources.animations.get(uiid::anim::kMenuIn)->tracks) {
        for (const UiKeyframe& key : track.keys) {
            for (const auto& [element, command] : commandsGiven(key.actionList)) {
                menu.insert(element->nameId);
                EXPECT_TRUE(listSends(command, command)) << "command " << command;
            }
        }
    }
    EXPECT_EQ(menu, (std::set<int>{el::kMenuPlay, el::kMenuNewPlayer, el::kMenuBuild,
                                   el::kMenuOptions, el::kMenuCredits, el::kMenuQuit}));
}

} // namespace
