#pragma once

#include <string>

class HelpPanel;
class LevelFilePanel;
class LevelGridPanel;
class ResultsPanel;
class TextScrollPanel;
class TransformNode;
class UiElement;
class UiImage;
class UiLabel;
class UiOptionGroup;
class UiSlider;
class UiTextEntry;
class WorldSelectPanel;

// The menus' part of the build after loading: the user folders, the swinging title, the logo
// and the link logo, the front end and the editor screen, and the behaviour classes of the
// menus bound to the element trees of the loaded UI definition (panels, option groups, text
// entries, tooltip buttons, sliders, what the machine cannot do disabled), the ring around the
// globe and the labels' last touches. Every element is found in gUiResources by id; one the
// definition lacks leaves its part out. Main thread only.

// Makes "levels" and "profiles" in the start directory when they are missing, and "library"
// and "textures" inside "levels" when that folder exists (so a first start makes all four).
// Nothing is retried; a folder that cannot be made is left out.
void makeUserFolders(const std::string& startDirectory);

// The swinging title over element 740, the logo ("logo.png" of the start directory) in element
// 23 and, when the settings ask for one, the link logo in element 26 (visible, command 240). A
// loaded picture replaces UI image 20 or 21 in the definition: every element that showed the
// old image shows the new one, and the old one stays alive until the definition is freed.
void buildTitleAndLogos();

// The screens' menus: the level grid on 772, the front end (gPendingScreen), the editor screen
// when the program has one, the front end's image on 832, the file dialog on 261, the option
// groups, entries, tooltip buttons and sliders, the panels, the pass-through ids, the ring, the
// labels and the version. After the play screen exists (the demo and the sliders' readers use
// it).
void buildMenus();

// Undoes what buildMenus made that the UI definition does not own (the ring's node), before the
// loaded resources are freed.
void releaseMenus();

// The characters a player may type into a profile or level-set name (8-bit, Latin-1): one
// table, kNameCharacters (shell/NameCharacters.h), and for level names the same followed by the
// apostrophe.
extern const char kLevelNameCharacters[];

// The look of an option item of the name tag: lit, the host's first child shown and enabled and
// the label after it black; otherwise the first child hidden and the label white.
void setToggleColor(UiElement* host, int state);

// Objects the build makes, read by the screens and panels (null before the build and after the
// shut-down; owned by the UI elements they are attached to).
extern LevelGridPanel* gLevelGridPanel;
extern UiLabel* gLevelGridTitle;  // the set's name (773)
extern UiLabel* gLevelGridFooter; // the selected slot's level name (774)
extern UiImage* gFrontEndImage;   // over 832: the clipboard level's picture
extern LevelFilePanel* gLevelFilePanel;
extern WorldSelectPanel* gWorldSelectPanel;
extern ResultsPanel* gResultsPanel;
extern TextScrollPanel* gTextScrollPanel;
extern HelpPanel* gHelpPanel;
extern UiTextEntry* gPieceNameEntry;
extern UiTextEntry* gLevelNameEntry;
extern UiOptionGroup* gEditorModeGroup;
extern UiSlider* gEffectsVolumeSlider;
extern UiSlider* gMusicVolumeSlider;
extern UiSlider* gBatSpeedSlider;
extern TransformNode* gFrontEndRing; // the rainbow ring around the globe (retained)
