// The panels that show levels and results: the level grid, world select, the results box and the
// high-score table, made over their hosts as the game's build step makes them, and the scenes
// that picture them.

#include <string>

#include "assets/ui/UiIds.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "shell/HighScorePanel.h"
#include "shell/HighScoreTable.h"
#include "shell/LevelGridPanel.h"
#include "shell/LevelRecords.h"
#include "shell/PopupList.h"
#include "shell/PlayStats.h"
#include "shell/Profile.h"
#include "shell/ResultsPanel.h"
#include "shell/WorldBanks.h"
#include "shell/WorldSelectPanel.h"
#include "tools/panelshot/PanelStage.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace {

LevelGridPanel* sGrid = nullptr;
WorldSelectPanel* sWorldSelect = nullptr;
ResultsPanel* sResults = nullptr;

void buildLevelPanels() {
    if (UiElement* const host = findElement(uiid::element::kLevelGridHost)) {
        sGrid = new LevelGridPanel(*host);
        sGrid->setLabels(findLabel(uiid::element::kLevelSetTitle),
                         findLabel(uiid::element::kLevelSlotName));
    }
    if (UiElement* const host = findElement(uiid::element::kWorldLevelsHost)) {
        sWorldSelect = new WorldSelectPanel(*host);
    }
    if (UiElement* const host = findElement(uiid::element::kHighScoreHost)) {
        new HighScorePanel(*host);
    }
    if (UiElement* const host = findElement(uiid::tree::kResultsPanel)) {
        sResults = new ResultsPanel(*host);
    }
    // Tree 40 is an option group of the start and back buttons (Back with the value of Esc).
    UiElement* const bar = findElement(uiid::tree::kWorldSelectBar);
    UiElement* const start = findElement(uiid::element::kWorldStartButton);
    UiElement* const back = findElement(uiid::element::kWorldBackButton);
    if (bar && start && back) {
        auto* const group = new UiOptionGroup(bar, setToggleLook, 1);
        new UiOptionItem(start, group, 0);
        new UiOptionItem(back, group, 16);
    }
}

const PanelBuilderRegistration kBuilder{"level panels", buildLevelPanels};

// --- the level grid ------------------------------------------------------------------------

// A user's set: eleven levels taken from the worlds under names of the user's own, one level the
// set names but has not read yet (a placeholder), three empty slots; slot 6 chosen, the mouse
// over slot 2.
void levelGrid(PanelStage& stage) {
    LevelSet& set = stage.levelSet();
    set.setName(u"Weekend levels");
    const char16_t* names[] = {u"Warm-up",   u"Twin towers", u"Glass garden", u"Moon run",
                               u"Stairway",  u"Crossfire",   u"Pyramid",      u"Night fair",
                               u"Snow fort", u"Reef",        u"Still loading", u"Last stand"};
    for (int slot = 0; slot < 12; ++slot) {
        const LevelSet* const world = gWorldSets[(slot * 4 + 1) % kWorldBankCount];
        const Level* const source = world ? world->levelAt((slot * 3) % 10) : nullptr;
        if (!source) {
            continue;
        }
        std::unique_ptr<Level> level = source->clone();
        level->setName(names[slot]);
        level->loaded = slot != 10;
        set.setLevelAt(slot, std::move(level));
    }
    sGrid->setLevelSet(&set, true);
    sGrid->setSelectable(true);
    sGrid->selectSlot(6);
    stage.play(uiid::anim::kLevelGridIn);
    // Host at (136, 112); the grid 9 px in and 4 down; slot 2 is the third picture.
    stage.mouse(0, 700, 560);
    stage.mouse(30, 400, 150);
    stage.setSteps(44);
}
const PanelSceneRegistration kLevelGrid{
    {"level-grid", "the level-set menu's grid: previews, a placeholder, empty slots, the choice "
                   "and the pointed-at slot with its tooltip",
     levelGrid}};

// --- world select ----------------------------------------------------------------------------

// Ann has finished bank 0 level 0, all of Western (bank 1) and Oriental (bank 2) up to level 4;
// Space (bank 3) has just opened. Ghost and the worlds after it are still closed.
Profile& ann(PanelStage& stage) {
    Profile& p = stage.profile("Ann");
    p.progress[0] = 0x1;
    p.progress[1] = 0x3FF;
    p.progress[2] = 0x1F;
    p.progress[3] = 0x1;
    return p;
}

// The front end's world-select command: the player's name, the world and level, then the page.
void openWorldSelect(PanelStage& stage, const Profile& player, int world, int level) {
    if (UiLabel* const name = findLabel(uiid::tree::kWorldPlayerName)) {
        std::u16string wide;
        for (const char c : player.name.view()) {
            wide.push_back(char16_t(static_cast<unsigned char>(c)));
        }
        name->setText(wide.c_str(), true);
    }
    sWorldSelect->setWorld(world, level);
    stage.globeAside(true);
    stage.run(uiid::list::kShowWorldSelect);
}

// Cells start at (68, 176): 136 apart, rows 112 apart, 120 x 96.
int cellX(int slot) {
    return 68 + 136 * (slot % 5) + 60;
}
int cellY(int slot) {
    return 176 + 112 * (slot / 5) + 40;
}

void worldSelect(PanelStage& stage) {
    openWorldSelect(stage, ann(stage), 2, 5);
    stage.mouse(0, 760, 580);
    stage.mouse(30, cellX(2), cellY(2));
    stage.setSteps(44);
}
const PanelSceneRegistration kWorldSelect{
    {"world-select", "Oriental, half done: ticks, the next open level chosen (pulsing), locked "
                     "levels grey, a level's tooltip, Play enabled",
     worldSelect}};

void worldSelectDone(PanelStage& stage) {
    openWorldSelect(stage, ann(stage), 1, -1);
    stage.mouse(0, 400, 580);
    stage.mouse(30, 144, 480);
    stage.setSteps(44);
}
const PanelSceneRegistration kWorldSelectDone{
    {"world-select-done", "Western, completed: every level ticked, nothing chosen (Play "
                          "dimmed), the mouse on Back",
     worldSelectDone}};

void worldSelectLocked(PanelStage& stage) {
    openWorldSelect(stage, ann(stage), 6, -1);
    stage.mouse(0, cellX(7), cellY(7));
    stage.setSteps(44);
}
const PanelSceneRegistration kWorldSelectLocked{
    {"world-select-locked", "Ghost, not reached yet: every level grey and closed, no tooltip",
     worldSelectLocked}};

// Next world pressed on Oriental; the picture is taken half-way through the titles' cross-fade.
void worldSelectFade(PanelStage& stage) {
    openWorldSelect(stage, ann(stage), 2, 5);
    stage.mouse(0, 568, 140);
    stage.mouse(24, 568, 96);
    stage.mouse(30, 568, 96, true);
    // The front end's answer to the arrow's command (210).
    stage.everyStep([](int step) {
        if (step == 30) {
            sWorldSelect->next();
        }
    });
    stage.setSteps(31 + 16);
}
const PanelSceneRegistration kWorldSelectFade{
    {"world-select-fade", "a click on the next arrow, 250 ms later: the titles cross-fade while "
                          "Oriental's levels fade out",
     worldSelectFade}};

// --- results -------------------------------------------------------------------------------

void levelResults(PanelStage& stage, bool newRecord) {
    Profile& player = ann(stage);
    Level* const level = gWorldSets[2] ? gWorldSets[2]->levelAt(3) : nullptr;
    setCurrentLevel(level);
    PlayCounters& s = gPlayStats.level;
    s.score = 12340;
    s.playTime = 83.4f;
    s.blocksDestroyed = 48;
    s.ballsCreated = 3;
    s.shotsFired = 12;
    s.capsulesCaught = 5;
    s.batDistance = 1234.5f;
    s.freeBallDistance = 845.2f;
    gPlayStats.game = s;
    if (level) {
        LevelRecord& record = findLevelRecord(level->id);
        record.bestScore = newRecord ? 12340 : 15800;
        record.scoreHolder.assign(newRecord ? player.name.c_str() : "Brindlewick");
        record.bestTime = 61.0f;
        record.timeHolder.assign("Brindlewick");
    }
    sResults->fill(false, false);
    stage.play(uiid::anim::kResultsIn);
}

void resultsRecord(PanelStage& stage) {
    levelResults(stage, true);
    stage.setSteps(32);
}
const PanelSceneRegistration kResultsRecord{
    {"results-record", "a level just won with a new best score (waving) and the standing best "
                       "time, 0.5 s in: the first statistic line",
     resultsRecord}};

void resultsGame(PanelStage& stage) {
    levelResults(stage, false);
    gPlayStats.game.score = 186420;
    gPlayStats.game.playTime = 2712.0f;
    gPlayStats.game.levelsFinished = 14;
    gPlayStats.game.blocksDestroyed = 1650;
    gPlayStats.game.pathBallDistance = 310.0f;
    sResults->fill(true, true);
    stage.setSteps(64);
}
const PanelSceneRegistration kResultsGame{
    {"results-game", "the end of a game that entered the high scores, 1 s in: the first two "
                     "statistic lines half-way through their cross-fade",
     resultsGame}};

// --- high scores ---------------------------------------------------------------------------

void highScores(PanelStage& stage) {
    gHighScores.insert("Ann", 15420);
    gHighScores.insert("Bartholomew the Unstoppable Brickbreaker", 12890);
    gHighScores.insert("Zo\xEB", 9400);
    gHighScores.insert("Ann", 186420);
    stage.play(uiid::anim::kHighScoresIn);
    stage.setSteps(30);
}
const PanelSceneRegistration kHighScores{
    {"high-scores", "the table after a game that took first place, with a name too long for "
                    "its column",
     highScores}};

} // namespace
