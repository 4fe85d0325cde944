// The help pages with their turning models, the help card, the scrolling credits and the level
// file dialog in both modes, made over their hosts as the game's build step makes them, and the
// scenes that picture them.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/ui/UiIds.h"
#include "platform/InputState.h"
#include "shell/HelpModelView.h"
#include "shell/HelpPanel.h"
#include "shell/LevelFilePanel.h"
#include "shell/PopupList.h"
#include "shell/TextScrollPanel.h"
#include "tools/panelshot/PanelStage.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace {

HelpPanel* sHelp = nullptr;
TextScrollPanel* sCredits = nullptr;
LevelFilePanel* sFiles = nullptr;

// An option group over element or tree `over` with an item over each element of items (with its
// value), as the build step makes the menus' groups.
void optionGroup(int over, std::initializer_list<std::pair<int, int>> items) {
    UiElement* const parent = findElement(over);
    if (!parent) {
        return;
    }
    auto* const group = new UiOptionGroup(parent, setToggleLook, 1);
    for (const auto& [id, value] : items) {
        if (UiElement* const host = findElement(id)) {
            new UiOptionItem(host, group, value);
        }
    }
}

// The levels folder the dialog lists: a few sets of a player's own, removed when the probe ends.
struct LevelsFolder {
    LevelsFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "panelshot-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path = pattern;
        for (const char* name :
             {"Autumn fair", "Castle run", "Deep sea", "Glass garden", "Moon base", "My first set",
              "Night train", "Pyramid puzzles", "Rainy day", "Weekend levels"}) {
            if (std::FILE* f = std::fopen((path + "/" + name + ".plb").c_str(), "wb")) {
                std::fclose(f);
            }
        }
    }
    ~LevelsFolder() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string path;
};
LevelsFolder& levelsFolder() {
    static LevelsFolder folder;
    return folder;
}

void buildHelpPanels() {
    if (UiElement* const host = findElement(uiid::element::kFileListHost)) {
        sFiles = new LevelFilePanel(*host);
        sFiles->folder = levelsFolder().path + "/";
    }
    optionGroup(uiid::element::kFileButtons, {{uiid::element::kFileDeleteButton, 6},
                                              {uiid::element::kFileOkButton, 9},
                                              {uiid::element::kFileCancelButton, 16}});
    optionGroup(uiid::tree::kHelpTabs, {{uiid::element::kHelpTabPlaying, 0},
                                        {uiid::element::kHelpTabField, 0},
                                        {uiid::element::kHelpTabPowerUps, 0}});
    optionGroup(uiid::tree::kHelpCard, {{uiid::element::kHelpCardButton, 0}});
    HelpModelView::placeOver(findElement(uiid::element::kHelpCardCarHost), HelpModelView::kCar);
    optionGroup(uiid::tree::kHelpFrame, {{uiid::element::kHelpBackButton, 0}});
    optionGroup(uiid::tree::kHelpArrows,
                {{uiid::element::kHelpPreviousButton, 0}, {uiid::element::kHelpNextButton, 0}});
    if (UiElement* const host = findElement(uiid::element::kCreditsHost)) {
        sCredits = new TextScrollPanel(*host);
    }
    if (UiElement* const host = findElement(uiid::element::kHelpPageHost)) {
        sHelp = new HelpPanel(*host);
    }
}
const PanelBuilderRegistration kBuilder{"help and file panels", buildHelpPanels};

// --- help ------------------------------------------------------------------------------------

// Help comes in by its own list (which sends 224: the first page), then the screen's answers to
// the arrows turn to the page.
void helpPage(PanelStage& stage, int page) {
    stage.run(uiid::list::kShowHelp);
    sHelp->firstPage();
    for (int n = 0; n < page; ++n) {
        sHelp->nextPage();
    }
    stage.setSteps(60);
}

void helpPlaying(PanelStage& stage) {
    helpPage(stage, 0);
    // The next arrow, pointed at.
    stage.mouse(0, 700, 590);
    stage.mouse(30, 664, 544);
}
const PanelSceneRegistration kHelpPlaying{
    {"help-playing",
     "help, first page: the car and the ball turning, a level's picture; the "
     "previous arrow dimmed, the next one pointed at",
     helpPlaying}};

void helpField(PanelStage& stage) {
    helpPage(stage, 1);
    // The power-ups tab, pointed at.
    stage.mouse(0, 640, 20);
    stage.mouse(30, 664, 60);
}
const PanelSceneRegistration kHelpField{
    {"help-field",
     "help, second page: the bumper and the Rail Target turning, huts, rails and "
     "the editor; the power-ups tab pointed at",
     helpField}};

void helpBallPowerUps(PanelStage& stage) {
    helpPage(stage, 2);
}
const PanelSceneRegistration kHelpBallPowerUps{
    {"help-power-ups", "help, third page: ten capsules turning beside their names and effects",
     helpBallPowerUps}};

void helpCarPowerUps(PanelStage& stage) {
    helpPage(stage, 3);
    stage.mouse(0, 400, 590);
    stage.mouse(30, 400, 544);
}
const PanelSceneRegistration kHelpCarPowerUps{
    {"help-more-power-ups",
     "help, last page: the other ten capsules; the next arrow dimmed, Back "
     "pointed at",
     helpCarPowerUps}};

void helpCard(PanelStage& stage) {
    stage.run(uiid::list::kShowHelpCard);
    stage.mouse(0, 400, 590);
    stage.mouse(30, 400, 410);
    stage.setSteps(60);
}
const PanelSceneRegistration kHelpCard{
    {"help-card", "the card the play screen shows once: the car turning, Carry on pointed at",
     helpCard}};

// --- credits ---------------------------------------------------------------------------------

void credits(PanelStage& stage) {
    stage.run(uiid::list::kShowCredits);
    // The front end's answer to 126.
    sCredits->reset();
    stage.setSteps(400);
}
const PanelSceneRegistration kCredits{
    {"credits", "the credits 6.4 s after they opened, risen 205 px", credits}};

// --- the level file dialog -------------------------------------------------------------------

// The list starts at (192, 120); rows are 40 px.
constexpr int kRowX = 380;
int rowY(int row) {
    return 120 + 40 * row + 20;
}

void fileLoad(PanelStage& stage) {
    sFiles->open(false, u"moon BASE");
    stage.run(uiid::list::kShowFileDialog);
    stage.mouse(0, 700, 590);
    stage.mouse(30, kRowX, rowY(1));
    stage.setSteps(40);
}
const PanelSceneRegistration kFileLoad{
    {"file-load",
     "the file dialog for loading: ten sets, the one asked for in another case "
     "chosen and scrolled to, the entry read-only",
     fileLoad}};

void fileSave(PanelStage& stage) {
    sFiles->open(true, u"Weekend levels");
    stage.run(uiid::list::kShowFileDialog);
    stage.everyStep([](int step) {
        if (step >= 20 && step < 22) {
            gInput->pushKey(step == 20 ? ' ' : '2');
        }
    });
    stage.mouse(0, 700, 590);
    stage.mouse(30, 560, 512);
    stage.setSteps(40);
}
const PanelSceneRegistration kFileSave{
    {"file-save",
     "the file dialog for saving: the set's name typed on in the focused entry, "
     "OK pointed at",
     fileSave}};

} // namespace
