#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "scene/Screen.h"
#include "shell/EditorEntry.h"

class Level;
class LevelSet;
class Profile;
class Renderer;

// Screen 0: the menus over the turning globe. It shows the main menu, the profile pages, the
// world select and the options, runs the attract cycle in which the globe and a level played by
// the computer take turns behind the menu, keeps the user level set of the level-set menu (new,
// load, save, delete, cut, copy and paste of its slots) and starts play: the world game of the
// current profile, a level of the user set under the editor's player, or the editor. Every text,
// button and panel is an element of the UI definition; its messages go through the message box.
// Its state is gFrontEnd. Main thread only.
class FrontEndScreen final : public Screen {
public:
    // The camera's field of view 0.52358335 rad, near plane 1. The user set starts empty with
    // the default preview; when the "editorFile" setting names a set, the file of that name in
    // the levels folder is loaded: its name becomes the set's, or on failure the set is cleared
    // and the setting emptied. The set goes to the level grid, selectable, slot 0 remembered.
    FrontEndScreen();
    // Frees the user set, the clipboard level and a level still handed to the editor.
    ~FrontEndScreen() override;

    // A UI command (see FrontEndScreen_commands.cpp for each id).
    void onCommand(int id) override;
    // The screen becomes current: the theme song, the globe, the backdrop, and then what
    // returnMode says: back from the editor or a user level (the edited level goes back to its
    // slot, or is dropped in return mode 1), the profile page (mode 3), or the main menu.
    void activate(int flag) override;
    // The 2D origin and scale back to their defaults; the demo's play screen stops.
    void deactivate(int arg) override;
    // One step: the title, the pulses, the menu's enabling, the backdrop, the idle timer or the
    // level-set buttons, the globe, the attract cycle with its demo, the link logo and the name
    // tag.
    void update(int elapsedMs) override;
    void drawBackground(Renderer&) override {}
    // The globe in the map period, the demo's play field in the demo period.
    void drawWorld() override;
    void drawAfterWorld() override {}
    // The wash of the period switch, the title's place and scale, the UI, the tooltip and the
    // world title of a flight.
    void drawOverlay(Renderer& renderer) override;
};

// The front end's state (one record; see FrontEndScreen for what each part is for).
struct FrontEndState {
    FrontEndState();
    ~FrontEndState();
    FrontEndState(FrontEndState&&) noexcept;
    FrontEndState& operator=(FrontEndState&&) noexcept;

    // The user level set of the level-set menu, showing the default preview and named by the
    // file it came from (empty until one is loaded or saved).
    std::unique_ptr<LevelSet> userLevelSet;
    std::unique_ptr<Level> clipboardLevel; // cut or copied from a slot
    Level* editedLevelHolder = nullptr;    // the level handed to the editor (the editor owns it)
    std::int32_t selectedSlot = 0;         // remembered for the editor and the grid
    std::int32_t returnMode = 0;           // kFrontEndReturn*
    bool levelSetMenuOpen = false;
    bool newSetAfterSave = false; // a new empty set follows the next save
    std::int32_t fileMode = -1;   // kFileMode*: what the file dialog is open for
    std::int32_t idleTimer = -1;  // ms of a resting mouse before the menu leaves; -1 off
    std::int32_t lastMouseX = -1;
    std::int32_t lastMouseY = -1;
    bool showingMap = true;          // the globe's period (else the demo's)
    std::int32_t stateTimer = 15000; // ms left of the period
    std::int32_t switchFade = 0;     // ms left of the fade between periods
    bool fadingIn = true;            // the fade clears (else it grows toward the switch)
    std::int32_t demoWorld = 4;      // world of the next demo
    std::int32_t recentDemoWorlds[2] = {-1, -1}; // newest first
    float menuSlide = 1.0f;                      // 0.5 .. 1: the title's scale
    bool newProfileFlow = false;                 // the profile page was opened to make a player
    bool nameShown = false;                      // the player's name tag
    bool nameHidden = false;
    float titleSpin = 0.0f;  // 0 .. 16 s: one turn of the ring around the globe
    float pulsePhase = 0.0f; // 0 .. 1: the blink of the menu's light
    // Where the logo stood before the link logo raised it (the link is placed below it once).
    std::optional<float> logoBaseY;
};

extern FrontEndState gFrontEnd;

// What the front end does when it next becomes current (setFrontEndReturnMode and
// frontEndReturnMode of shell/EditorEntry.h keep it in gFrontEnd): any mode but 1 keeps the
// level the editor held.
constexpr int kFrontEndReturnMenu = 0;      // the main menu
constexpr int kFrontEndReturnDropLevel = 1; // back from the editor or a user level, dropping it
constexpr int kFrontEndReturnKeepLevel = 2; // back from the editor, keeping the edited level
constexpr int kFrontEndReturnProfiles = 3;  // the profile page

// What the file dialog is open for: bit 0 set means a save comes first.
constexpr int kFileModeClosed = -1;
constexpr int kFileModeLoad = 0;
constexpr int kFileModeSave = 1;
constexpr int kFileModeSaveThenLoad = 3;
constexpr int kFileModeSaveThenLeave = 5;

// The attract cycle: the level each world's demo plays (a negative entry leaves the world out)
// and the lengths of the two periods in ms, by showingMap.
constexpr int kDemoLevels[9] = {2, 4, 4, 2, 0, 5, 0, 6, 2};
constexpr int kPeriodLengths[2] = {15000, 15000};
constexpr int kPeriodFadeMs = 2000;
constexpr int kIdleTimeoutMs = 8000;

// The demo of `world` begins: it becomes the newest of recent (the last two demo worlds, newest
// first), and the world of the next demo is drawn uniformly from 0..8 until it is neither of the
// two and has a demo level (demoLevels[w] >= 0; at least three worlds must have one). Draws from
// the gameplay random stream.
int nextDemoWorld(int world, std::int32_t recent[2], std::span<const int, 9> demoLevels);

// The text the tooltip shows for an element's name id: for 152, 153, 158-161, 166 and 167 the
// text of the label that is the second child of element 1010, 1007, 920, 923, 938, 941, 929 and
// 932 respectively; for 155, 209 and 210 the text of the first child (a label) of element 872,
// 1042 and 1045; for any other id, or a missing element, null.
const char16_t* tooltipForName(int nameId);

// The player's name in element 1028 (empty without a current profile); the name tag shows.
void showPlayerName();

// Whether the set or any of its levels was changed since it was loaded or saved.
bool hasUnsavedChanges(const LevelSet& set);

// The file of a user level set: "<start directory>/levels/<stem>.plb", the existing file
// whose name matches without regard to case when there is one. Empty when stem (leading spaces
// removed) is not a plain name of kNameCharacters of at most 26 characters: a listed or stored
// name that could reach outside the levels folder is never used.
std::optional<std::string> userLevelSetFile(std::u16string_view stem);
// "<start directory>/levels".
std::string userLevelsFolder();

// Starts the game the front end prepared: score reset, the lives counter shown at 0 at once and
// then 4 lives, the music fading out, the level started without a flight, and the switch to the
// play screen.
void startPlay(Screen& from);
