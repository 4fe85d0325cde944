// The play screen's part of the game's own UI definition ("ui\ui.uie" as the data step built it).
// The play code finds its elements, texts, pictures, animations and action lists by number and
// takes them for granted; these cases check that each one is there with the kind and layout the
// code assumes, and that every button of the play screen, once the animation that shows it has
// run, sends the command the play screen acts on.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/ui/UiIds.h"
#include "core/Stream.h"
#include "game/PowerUp.h"
#include "render/Texture.h"
#include "shell/MenuHelpers.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/BitmapFont.h"
#include "ui/UiAction.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace el = uiid::element;

namespace {

constexpr int kStepMs = 16;

// The built definition, installed as the game's for the case; its pictures are memory textures
// (the recording renderer is the current one).
class BuiltUi {
public:
    BuiltUi() {
        std::ifstream in(TW_BINARY_DIR "/data/ui/ui.uie", std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        MemoryStream stream(m_bytes.data(), 0, int(m_bytes.size()));
        loaded = !m_bytes.empty() && resources.read(stream);
        gUiResources = &resources;
    }
    ~BuiltUi() { gUiResources = nullptr; }
    BuiltUi(const BuiltUi&) = delete;
    BuiltUi& operator=(const BuiltUi&) = delete;

    UiElement* find(int id) { return resources.trees.findElement(id); }

private:
    RecordingRenderer m_renderer;

public:
    UiResources resources;
    bool loaded = false;

private:
    std::vector<std::uint8_t> m_bytes;
};

bool isLabel(const UiElement* e) {
    return e && (e->typeId() == kUiTypeLabel || e->typeId() == kUiTypeWaveLabel);
}

// The element's rect on the screen: its own, moved by every parent's.
RectF screenRect(const UiElement& e) {
    RectF r{e.x, e.y, e.w, e.h};
    for (const UiElement* p = e.parent(); p; p = p->parent()) {
        r.x += p->x;
        r.y += p->y;
    }
    return r;
}

// Lines the label's text takes when it wraps at the label's width.
int wrappedLines(const UiLabel& label, const char16_t* text) {
    label.font->layoutLines(text, label.scale, label.w);
    return gUiLineTable.count;
}

class PlayUiData : public ::testing::Test {
protected:
    BuiltUi ui;
};

// Everything the play code changes, found the way the code finds it and of the kind it needs.
TEST_F(PlayUiData, EveryElementThePlayCodeChangesHasItsKind) {
    ASSERT_TRUE(ui.loaded) << "build the data target first";
    // Labels that get a text: the records on the level's card, the results row's first caption,
    // the finished game's player, the HUD captions, the leave question, the car-speed hint.
    for (const int id :
         {el::kIntroLevelNumber, el::kIntroLevelName, el::kIntroBestScore, el::kIntroScoreHolder,
          el::kIntroBestTime, el::kIntroTimeHolder, el::kNextLevelCaption, el::kFinishedPlayer,
          el::kScoreCaption, el::kLivesCaption, el::kLeaveQuestion, el::kCarSpeedHint}) {
        EXPECT_TRUE(isLabel(ui.find(id))) << "element " << id;
    }
    // The labels that the build makes wave all the time.
    for (const int id : {el::kFinishedTitle, el::kLevelDoneTitle}) {
        ASSERT_NE(ui.find(id), nullptr) << id;
        EXPECT_EQ(ui.find(id)->typeId(), kUiTypeWaveLabel) << "element " << id;
    }
    // The world's picture takes a texture.
    ASSERT_NE(ui.find(el::kIntroWorldPicture), nullptr);
    EXPECT_EQ(ui.find(el::kIntroWorldPicture)->typeId(), kUiTypeImage);
    // The tip line, looked up inside its tree.
    UiElement* const tipTree = ui.resources.trees.get(kTipTree);
    ASSERT_NE(tipTree, nullptr);
    EXPECT_TRUE(isLabel(tipTree->findChild(std::int16_t(kTipElement))));
    // The counters' hosts: the lives row holds four icons of 20 px, 4 px apart.
    const UiElement* const score = ui.find(el::kScoreCounterHost);
    const UiElement* const lives = ui.find(el::kLivesCounterHost);
    ASSERT_NE(score, nullptr);
    ASSERT_NE(lives, nullptr);
    EXPECT_GE(lives->w, 4 * 20 + 3 * 4);
    EXPECT_GE(lives->h, 20.0f);
    // The score counter centres its number in font 1: an eight-digit score fits.
    const BitmapFont* const counterFont = ui.resources.fonts.get(uiid::font::kHighlight);
    ASSERT_NE(counterFont, nullptr);
    EXPECT_LE(counterFont->measure(u"99,999,999"), score->w);
    // The trees the code attaches, hides and takes off their parents.
    for (const int tree :
         {uiid::tree::kTestPlayHint, uiid::tree::kPauseRestart, uiid::tree::kPauseHelp,
          uiid::tree::kPauseLeave, uiid::tree::kPauseFinished}) {
        UiElement* const t = ui.resources.trees.get(tree);
        ASSERT_NE(t, nullptr) << tree;
        EXPECT_NE(t->firstChild(), nullptr) << "tree " << tree << " is empty";
    }
}

TEST_F(PlayUiData, EveryTextAndListThePlayCodeCitesIsThere) {
    ASSERT_TRUE(ui.loaded) << "build the data target first";
    std::vector<int> texts = {uiid::text::kLevelButtonCarryOn, uiid::text::kLevelButtonNext,
                              uiid::text::kLeaveTestQuestion,  uiid::text::kLeaveGameQuestion,
                              uiid::text::kCarSpeedChanged,    uiid::text::kCarSpeedHintText};
    for (int tip = 90; tip <= 98; ++tip)
        texts.push_back(tip);
    for (int type = 0; type < kPowerUpTypeCount; ++type)
        texts.push_back(uiid::text::kPowerUpMultiBall + type);
    for (const int id : texts) {
        const char16_t* const text = ui.resources.strings.get(id);
        ASSERT_NE(text, nullptr) << "text " << id;
        EXPECT_NE(text[0], u'\0') << "text " << id;
    }
    // Animations the play screen (and the bat, at the game's end) plays.
    namespace an = uiid::anim;
    for (const int id :
         {an::kTestPlayStarts, an::kTestDoneIn, an::kPlayRuns, an::kIntroIn, an::kClearPlayPanels,
          an::kLevelResultsIn, an::kTestResultsIn, an::kLevelResultsOut, an::kTestDoneOut,
          an::kPauseIn, an::kBackToPause, an::kGameOverIn, an::kLevelDoneIn, an::kUnlockShown,
          an::kFinishedIn, an::kFullIntro, an::kHelpCardShown, an::kHelpOut}) {
        const UiAnimation* const animation = ui.resources.animations.get(id);
        ASSERT_NE(animation, nullptr) << "animation " << id;
        EXPECT_FALSE(animation->tracks.empty()) << "animation " << id;
    }
    // Action lists the play screen runs itself.
    namespace li = uiid::list;
    for (const int id : {li::kStartPlayClicked, li::kLeaveAfterLevelClicked, li::kUnlockMoveOn,
                         li::kBackFromOptions}) {
        const UiActionList* const list = ui.resources.actionLists.get(id);
        ASSERT_NE(list, nullptr) << "list " << id;
        EXPECT_FALSE(list->actions.empty()) << "list " << id;
    }
}

// The game's build joins these hosts to option groups: each shows its normal look, holds its lit
// look first and its caption second.
TEST_F(PlayUiData, OptionItemsHoldTheirLitLookAndCaption) {
    ASSERT_TRUE(ui.loaded) << "build the data target first";
    namespace tr = uiid::tree;
    const struct {
        int tree;
        std::vector<int> items;
    } groups[] = {
        {tr::kLevelDoneBox, {el::kLevelDoneOnButton, el::kLevelDoneLeaveButton}},
        {tr::kIntroCard, {el::kIntroHelpButton, el::kIntroLeaveButton}},
        {tr::kPauseRestart, {el::kPauseRestartButton}},
        {tr::kPauseLeave, {el::kPauseLeaveButton}},
        {tr::kPauseFinished, {el::kPauseStartOverButton}},
        {tr::kPauseHelp, {el::kPauseHelpButton}},
        {tr::kFinishedCard, {el::kNewGameButton}},
        {tr::kLeaveBox, {el::kLeaveYesButton, el::kLeaveNoButton}},
        {tr::kGameOverRow, {el::kGameOverRetryButton, el::kGameOverLeaveButton}},
        {tr::kResultsRow, {el::kNextLevelButton}},
        {tr::kIntroPlay, {el::kPlayButton}},
    };
    for (const auto& group : groups) {
        UiElement* const tree = ui.resources.trees.get(group.tree);
        ASSERT_NE(tree, nullptr) << group.tree;
        for (const int id : group.items) {
            UiElement* const host = tree->findChild(std::int16_t(id));
            ASSERT_NE(host, nullptr) << "item " << id << " outside tree " << group.tree;
            EXPECT_EQ(host->typeId(), kUiTypeImage) << "item " << id << " shows no look";
            const UiElement* const lit = host->firstChild();
            ASSERT_NE(lit, nullptr) << "item " << id;
            EXPECT_EQ(lit->typeId(), kUiTypeImage) << "item " << id;
            EXPECT_EQ(lit->flags & kUiVisible, 0u) << "item " << id << " is lit from the start";
            EXPECT_TRUE(isLabel(lit->nextSibling())) << "item " << id;
        }
    }
    // The caption the code words after a level is that of the results row's first button.
    EXPECT_EQ(ui.find(el::kNextLevelButton)->firstChild()->nextSibling(),
              ui.find(el::kNextLevelCaption));
}

// Every cell the power-up table cites holds a picture; the two unused cells stay empty.
TEST_F(PlayUiData, PowerUpIconSheetHasAPictureInEveryCellOfTheTable) {
    ASSERT_TRUE(ui.loaded) << "build the data target first";
    const Texture* const sheet = ui.resources.images.get(uiid::image::kPowerUpIcons);
    ASSERT_NE(sheet, nullptr);
    ASSERT_GE(sheet->width, 5u * 48u);
    ASSERT_GE(sheet->height, 4u * 48u);
    auto opaqueShare = [sheet](int column, int row) {
        int opaque = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                const std::uint32_t p =
                    sheet->pixels[std::size_t(row * 48 + y) * sheet->paddedWidth +
                                  std::size_t(column * 48 + x)];
                opaque += (p >> 24) >= 200 ? 1 : 0;
            }
        }
        return double(opaque) / (48.0 * 48.0);
    };
    for (int type = 0; type < kPowerUpTypeCount; ++type) {
        const PowerUpType& row = gPowerUpTypes[type];
        // A badge of 42 px across covers about 60 % of its cell.
        EXPECT_GT(opaqueShare(row.iconColumn, row.iconRow), 0.5) << "power-up " << type;
    }
    EXPECT_EQ(opaqueShare(4, 2), 0.0);
    EXPECT_EQ(opaqueShare(4, 3), 0.0);
}

// The build sizes each HUD plate beside its caption: the score's to the right of the caption
// (under the number), the lives' to the left (under the icons). Either way the plate stays in its
// island, clear of the caption's text, under its counter.
TEST_F(PlayUiData, HudPlatesSizedBesideTheirCaptionsHoldTheCounters) {
    ASSERT_TRUE(ui.loaded) << "build the data target first";
    fitTextWidth(el::kScorePlate, el::kScoreCaption, true);
    fitTextWidth(el::kLivesPlate, el::kLivesCaption, false);
    const struct {
        int plate, caption, counter;
        bool textOnTheLeft;
    } rows[] = {
        {el::kScorePlate, el::kScoreCaption, el::kScoreCounterHost, true},
        {el::kLivesPlate, el::kLivesCaption, el::kLivesCounterHost, false},
    };
    for (const auto& row : rows) {
        const UiElement* const plate = ui.find(row.plate);
        const auto* const caption = static_cast<const UiLabel*>(ui.find(row.caption));
        const UiElement* const counter = ui.find(row.counter);
        ASSERT_NE(plate, nullptr);
        ASSERT_TRUE(isLabel(caption));
        ASSERT_NE(counter, nullptr);
        ASSERT_EQ(plate->parent(), caption->parent());
        ASSERT_EQ(counter->parent(), caption->parent());
        const float textW = caption->font->measureScaled(caption->text(), caption->scale);
        ASSERT_GT(textW, 0.0f);
        EXPECT_GT(plate->w, 0.0f) << row.plate;
        if (row.textOnTheLeft) {
            EXPECT_GE(plate->x, caption->x + textW) << row.plate;
        } else {
            EXPECT_LE(plate->x + plate->w, caption->x + caption->w - textW) << row.plate;
        }
        EXPECT_GE(counter->x, plate->x - 8.0f) << row.counter;
        EXPECT_LE(counter->x + counter->w, plate->x + plate->w + 8.0f) << row.counter;
        const UiElement* const island = caption->parent();
        EXPECT_GE(plate->x, 0.0f);
        EXPECT_LE(plate->x + plate->w, island->w);
    }
}

// Texts shown in boxes that do not shrink them fit the box.
TEST_F(PlayUiData, TipsAndQuestionsFitTheirBoxes) {
    ASSERT_TRUE(ui.loaded) << "build the data target first";
    auto* const tip = static_cast<UiLabel*>(
        ui.resources.trees.get(kTipTree)->findChild(std::int16_t(kTipElement)));
    ASSERT_TRUE(isLabel(tip));
    // The build takes the shrink style off the tip line: a tip keeps its size and wraps.
    const struct {
        UiLabel* label;
        std::vector<int> texts;
    } boxes[] = {
        {tip, {90, 91, 92, 93, 94, 95, 96, 97, 98}},
        {static_cast<UiLabel*>(ui.find(el::kLeaveQuestion)),
         {uiid::text::kLeaveTestQuestion, uiid::text::kLeaveGameQuestion}},
        {static_cast<UiLabel*>(ui.find(el::kCarSpeedHint)),
         {uiid::text::kCarSpeedChanged, uiid::text::kCarSpeedHintText}},
    };
    for (const auto& box : boxes) {
        ASSERT_TRUE(isLabel(box.label));
        ASSERT_NE(box.label->style & kUiTextWrap, 0);
        const int fitting = int(box.label->h / float(box.label->font->lineHeight));
        for (const int id : box.texts) {
            EXPECT_LE(wrappedLines(*box.label, ui.resources.strings.get(id)), fitting)
                << "text " << id << " overflows element " << box.label->nameId;
        }
    }
}

// Every panel lands inside the frame's 24 px margin, and the rows under the results box clear it.
TEST_F(PlayUiData, PanelsKeepToTheScreensMargins) {
    ASSERT_TRUE(ui.loaded) << "build the data target first";
    namespace tr = uiid::tree;
    std::vector<const UiElement*> panels;
    for (const int tree :
         {tr::kTestPlayHint, tr::kLevelDoneBox, tr::kTipBox, tr::kIntroCard, tr::kPauseRestart,
          tr::kPauseHelp, tr::kResultsRow, tr::kPauseFinished, tr::kPauseLeave, tr::kFinishedCard,
          tr::kLeaveBox, tr::kGameOverRow, tr::kIntroPlay, tr::kPauseFrame, tr::kTestDoneRow})
        panels.push_back(ui.resources.trees.get(tree));
    // The HUD's islands, the frames inside its strip.
    for (const UiElement* c = ui.resources.trees.get(tr::kHud)->firstChild(); c;
         c = c->nextSibling())
        if (c->firstChild())
            panels.push_back(c);
    for (const UiElement* panel : panels) {
        ASSERT_NE(panel, nullptr);
        const RectF r = screenRect(*panel);
        EXPECT_GE(r.x, 24.0f) << "element " << panel->nameId;
        EXPECT_GE(r.y, 24.0f) << "element " << panel->nameId;
        EXPECT_LE(r.x + r.w, 800.0f - 24.0f) << "element " << panel->nameId;
        EXPECT_LE(r.y + r.h, 600.0f - 24.0f) << "element " << panel->nameId;
    }
    const UiElement* const results = ui.resources.trees.get(tr::kResultsPanel);
    for (const int row : {tr::kResultsRow, tr::kGameOverRow, tr::kTestDoneRow})
        EXPECT_GE(ui.resources.trees.get(row)->y, results->y + results->h) << "tree " << row;
    // The pause rows lie in the frame, under its Carry on, in either set.
    const RectF frame = screenRect(*ui.resources.trees.get(tr::kPauseFrame));
    const RectF carryOn = screenRect(*ui.find(el::kPauseCarryOnButton));
    for (const int row : {tr::kPauseRestart, tr::kPauseHelp, tr::kPauseLeave, tr::kPauseFinished}) {
        const RectF r = screenRect(*ui.resources.trees.get(row));
        EXPECT_GE(r.y, carryOn.y + carryOn.h) << "tree " << row;
        EXPECT_GE(r.x, frame.x) << "tree " << row;
        EXPECT_LE(r.x + r.w, frame.x + frame.w) << "tree " << row;
        EXPECT_LE(r.y + r.h, frame.y + frame.h) << "tree " << row;
    }
    // No row's button covers the frame's Options button, in either set.
    const RectF options = screenRect(*ui.find(el::kPauseOptionsButton));
    for (const int id :
         {el::kPauseRestartButton, el::kPauseHelpButton, el::kPauseLeaveButton,
          el::kPauseStartOverButton, el::kFinishedHelpButton, el::kFinishedLeaveButton}) {
        const RectF b = screenRect(*ui.find(id));
        const bool apart = b.y + b.h <= options.y || options.y + options.h <= b.y;
        EXPECT_TRUE(apart) << "element " << id << " covers Options";
    }
}

// --- the buttons ---------------------------------------------------------------------------------

// What the UI sends to the screen.
struct CommandLog {
    void onCommand(int id) { sent.push_back(id); }
    std::vector<int> sent;
};

// The UI as the game runs it over the built definition: the root, the context with the screen's
// place taken by the log, the animation scheduler.
class PlayStage {
public:
    PlayStage() {
        startUiRoot(800, 600);
        context.resources = &ui.resources;
        context.setHandler(&log);
        context.scheduler = &scheduler;
    }
    ~PlayStage() {
        scheduler.clear();
        stopUiRoot();
    }
    PlayStage(const PlayStage&) = delete;
    PlayStage& operator=(const PlayStage&) = delete;

    // Half a second of UI steps, then the trees the play code would take away are taken away.
    void settle(const std::vector<int>& takenAway) {
        for (int i = 0; i < 32; ++i)
            scheduler.advance(kStepMs);
        for (const int tree : takenAway) {
            UiElement* const t = ui.resources.trees.get(tree);
            if (t && t->parent())
                t->parent()->removeChild(t);
        }
    }
    // A click in the middle of the element; what it sent.
    std::vector<int> click(int id) {
        log.sent.clear();
        UiElement* const e = ui.find(id);
        if (!e)
            return {-1};
        const RectF r = screenRect(*e);
        gUiRoot->dispatchClick(int(r.x + r.w / 2.0f), int(r.y + r.h / 2.0f), context);
        return log.sent;
    }

    BuiltUi ui;
    CommandLog log;
    UiContext context;
    UiAnimationScheduler scheduler{&context};
};

std::string describe(const std::vector<int>& ids) {
    std::string out = "{";
    for (const int id : ids) {
        out += ' ';
        out += std::to_string(id);
    }
    return out + " }";
}

// Each row: what the code plays, the trees it would then take away (the pause rows that do not
// fit the game, the unlock row the panel hides), what the opening sends, and a run of clicks with
// what each must send; a click after its panel was dismissed sends nothing.
TEST(PlayUiButtons, EveryButtonSendsItsCommandOnceItsPanelHasLanded) {
    namespace an = uiid::anim;
    namespace tr = uiid::tree;
    namespace cm = uiid::command;
    struct Click {
        int element;
        std::vector<int> sent;
    };
    const std::vector<int> normalGame = {tr::kPauseFinished};
    const std::vector<int> finishedGame = {tr::kPauseRestart, tr::kPauseHelp, tr::kPauseLeave};
    const std::vector<int> pauseOpens = {cm::kSyncCarSpeed, cm::kCarSpeedHintShown};
    constexpr int kHelpFirstPage = 224;
    constexpr int kHelpBack = 225;
    constexpr int kHelpBackButton = 1524;
    constexpr int kHelpCardButton = 1573;
    constexpr int kUnlockTake = 1256;
    constexpr int kUnlockLater = 1259;
    constexpr int kUnlockGo = 1272;
    const struct {
        const char* what;
        std::vector<int> played;
        std::vector<int> takenAway;
        std::vector<int> opening;
        std::vector<Click> clicks;
    } cases[] = {
        {"card: Play",
         {an::kIntroIn},
         {},
         {},
         {{el::kPlayButton, {cm::kStartPlay}}, {el::kPlayButton, {}}}},
        {"card: How to play, and back",
         {an::kIntroIn},
         {},
         {},
         {{el::kIntroHelpButton, {kHelpFirstPage}},
          {el::kPlayButton, {}},
          {kHelpBackButton, {kHelpBack}}}},
        {"card: Leave", {an::kIntroIn}, {}, {}, {{el::kIntroLeaveButton, {cm::kLeavePlay}}}},
        {"first level: the help pages first",
         {an::kFullIntro},
         {},
         {kHelpFirstPage},
         {{kHelpBackButton, {kHelpBack}}}},
        {"pause: Carry on",
         {an::kPauseIn},
         normalGame,
         pauseOpens,
         {{el::kPauseCarryOnButton, {cm::kCarryOn}}, {el::kPauseCarryOnButton, {}}}},
        {"pause: Restart level",
         {an::kPauseIn},
         normalGame,
         pauseOpens,
         {{el::kPauseRestartButton, {cm::kRestartLevel}}}},
        {"pause: How to play",
         {an::kPauseIn},
         normalGame,
         pauseOpens,
         {{el::kPauseHelpButton, {kHelpFirstPage}}, {el::kPauseCarryOnButton, {}}}},
        {"pause: Leave, Stay, Carry on",
         {an::kPauseIn},
         normalGame,
         pauseOpens,
         {{el::kPauseLeaveButton, {cm::kAskLeave}},
          {el::kLeaveNoButton, {}},
          {el::kPauseCarryOnButton, {cm::kCarryOn}}}},
        {"pause: Leave, Leave",
         {an::kPauseIn},
         normalGame,
         pauseOpens,
         {{el::kPauseLeaveButton, {cm::kAskLeave}}, {el::kLeaveYesButton, {cm::kLeavePlay}}}},
        {"pause: Options, and back",
         {an::kPauseIn},
         normalGame,
         pauseOpens,
         {{el::kPauseOptionsButton, {cm::kSyncCarSpeed}},
          {el::kPauseCarryOnButton, {}},
          {el::kOptionsBackButton, {cm::kLeaveOptions}},
          {el::kOptionsBackButton, {}}}},
        {"pause: car speed",
         {an::kPauseIn},
         normalGame,
         pauseOpens,
         {{el::kCarSlowerButton, {cm::kCarSlower}},
          {el::kCarSlowerButton, {cm::kCarSlower}},
          {el::kCarFasterButton, {cm::kCarFaster}}}},
        {"finished pause: Start over",
         {an::kPauseIn},
         finishedGame,
         pauseOpens,
         {{el::kPauseStartOverButton, {cm::kTryAgain}}}},
        {"finished pause: How to play",
         {an::kPauseIn},
         finishedGame,
         pauseOpens,
         {{el::kFinishedHelpButton, {kHelpFirstPage}}}},
        {"finished pause: Leave",
         {an::kPauseIn},
         finishedGame,
         pauseOpens,
         {{el::kFinishedLeaveButton, {cm::kAskLeave}}, {el::kLeaveYesButton, {cm::kLeavePlay}}}},
        {"level complete: Carry on",
         {an::kLevelDoneIn},
         {},
         {},
         {{el::kLevelDoneOnButton, {cm::kLevelDoneCarryOn}}, {el::kLevelDoneLeaveButton, {}}}},
        {"level complete: Leave",
         {an::kLevelDoneIn},
         {},
         {},
         {{el::kLevelDoneLeaveButton, {cm::kLeaveAfterLevel}}}},
        {"results: Next level",
         {an::kLevelResultsIn},
         {},
         {},
         {{el::kNextLevelButton, {cm::kNextLevel}}, {el::kResultsAgainButton, {}}}},
        {"results: Play again",
         {an::kLevelResultsIn},
         {},
         {},
         {{el::kResultsAgainButton, {cm::kPlayAgain}}}},
        {"results: Leave",
         {an::kLevelResultsIn},
         {},
         {},
         {{el::kResultsLeaveButton, {cm::kLeaveAfterLevel}}}},
        {"game over: Try again",
         {an::kGameOverIn},
         {},
         {},
         {{el::kGameOverRetryButton, {cm::kTryAgain}}, {el::kGameOverLeaveButton, {}}}},
        {"game over: Leave",
         {an::kGameOverIn},
         {},
         {},
         {{el::kGameOverLeaveButton, {cm::kLeaveAfterGameOver}}}},
        {"finished game: New game",
         {an::kFinishedIn},
         {},
         {},
         {{el::kNewGameButton, {cm::kNewGame}}, {el::kFinishedMenuButton, {}}}},
        {"finished game: Main menu",
         {an::kFinishedIn},
         {},
         {},
         {{el::kFinishedMenuButton, {cm::kLeaveFinishedGame}}}},
        {"test play: Play again",
         {an::kTestResultsIn, an::kTestDoneIn},
         {},
         {},
         {{el::kTestAgainButton, {cm::kPlayAgain}}, {el::kTestEditorButton, {}}}},
        {"test play: Back to the editor",
         {an::kTestResultsIn, an::kTestDoneIn},
         {},
         {},
         {{el::kTestEditorButton, {cm::kBackToEditor}}}},
        {"unlock: take it",
         {an::kUnlockShown},
         {tr::kUnlockOnward},
         {},
         {{kUnlockTake, {cm::kTakeReward, cm::kShowLevelResults}}, {kUnlockLater, {}}}},
        {"unlock: not now",
         {an::kUnlockShown},
         {tr::kUnlockOnward},
         {},
         {{kUnlockLater, {cm::kMoveOnFromUnlock, cm::kShowLevelResults}}, {kUnlockTake, {}}}},
        {"unlock: onward",
         {an::kUnlockShown},
         {tr::kUnlockChoice},
         {},
         {{kUnlockGo, {cm::kTakeReward, cm::kShowLevelResults}}}},
        {"help card",
         {an::kHelpCardShown},
         {},
         {},
         {{kHelpCardButton, {cm::kHelpCardClosed}}, {kHelpCardButton, {}}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        PlayStage stage;
        ASSERT_TRUE(stage.ui.loaded) << "build the data target first";
        for (const int n : row.played)
            stage.scheduler.playNow(stage.ui.resources.animations.get(n));
        stage.settle(row.takenAway);
        EXPECT_EQ(describe(stage.log.sent), describe(row.opening));
        for (const Click& click : row.clicks) {
            EXPECT_EQ(describe(stage.click(click.element)), describe(click.sent))
                << "clicking element " << click.element;
            stage.settle(row.takenAway);
        }
    }
}

} // namespace
