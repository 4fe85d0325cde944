#pragma once

#include <string>

class DirectionalLight;
class HelpPanel;
class LevelFilePanel;
class LevelGridPanel;
class ResultsPanel;
class TextScrollPanel;
class TransformNode;
class UiElement;
class UiImage;
class UiLabel;
class UiSlider;
class WorldSelectPanel;
struct GameParts;

// The build after loading: run once by the game object on the first step after the asset loader
// is done. In this order it makes the user folders, the swinging title and the logos, reads the
// game settings, the player profiles and the level records, makes the sound system, the UI
// context and the animation scheduler, everything play needs (the play field and the play
// screen, shell/PlayBuild.h), the front end and the editor screen (through the editor's hooks,
// shell/EditorEntry.h: the editor binds its own toolbars and dialogs), and binds the behaviour
// classes of the menus to the element trees of the loaded UI definition (panels, option groups,
// text entries, sliders, what the machine cannot do disabled), then the ring around the globe,
// the labels' last touches and the two scene lights, and asks for the 1000 ms settle pause after
// which the pending screen (the front end) becomes current. Every element is found in
// gUiResources by id; one the definition lacks leaves its part out. Main thread only.
void buildAfterLoading();

// Puts the build and its halves of the shut-down into parts: the scene lights, the tables
// (power-up HUD, backdrop), the world (the menus' objects, play, then every
// loaded resource) and the effect and hut resources.
void addBuildParts(GameParts& parts);
// Every part of the game as the program installs it: the asset loader, the build and its
// shut-down, the records' shut-down (shell/RecordParts.h).
GameParts programGameParts();

// The build's steps that stand on their own (the build calls them in its order; tests call
// them on their own).
//
// Makes "levels" and "profiles" in the start directory when they are missing, and "library"
// and "textures" inside "levels" when that folder exists (so a first start makes all four).
// Nothing is retried; a folder that cannot be made is left out.
void makeUserFolders(const std::string& startDirectory);
// The swinging title over element 740, the logo ("logo.png" of the start directory) in element
// 23 and, when the settings ask for one, the link logo (the "ILink" file, a plain file name in
// the start directory) in element 26 (visible, command 240). A loaded picture replaces UI image
// 20 or 21 in the definition: every element that showed the old image shows the new one, and
// the old one stays alive until the definition is freed.
void buildTitleAndLogos();
// The menus' part: the level grid on 772, the screens (the front end pending, the editor screen
// when the program has one), the front end's image on 832, the file dialog on 261, the option
// groups, the profile name entry and the sliders, what the machine cannot do disabled, the
// profile page, the waving labels, the panels and the mouse pass-through ids. After the play
// screen exists.
void buildMenus();
// The ring around the globe, the labels that must not shrink, the widths that follow their
// labels, and the version.
void finishMenus();
// Forgets what buildMenus made (the elements it made belong to the UI definition, the ring to
// the globe), before the loaded resources are freed.
void releaseMenus();

// The look of an option item of the name tag: lit, the host's first child shown and enabled and
// the label after it black; otherwise the first child hidden and the label white.
void setToggleColor(UiElement* host, int state);

// The scene's two directional lights (made by the build; null before it and after shut-down):
// the key light from above and a dim fill light from below.
extern DirectionalLight* gSceneLight;
extern DirectionalLight* gFillLight;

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
extern UiSlider* gEffectsVolumeSlider;
extern UiSlider* gMusicVolumeSlider;
extern UiSlider* gBatSpeedSlider;
extern TransformNode* gFrontEndRing; // the rainbow ring around the globe (the globe holds it)
