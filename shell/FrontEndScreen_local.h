#pragma once

// Private to the front end's files (FrontEndScreen*.cpp): what they share.

#include <initializer_list>
#include <string>
#include <string_view>

class Renderer;
class Screen;
class UiElement;

namespace frontend {

void setLabelText(int id, const char16_t* text);
// UI animations of the definition, in order, at once; action list n.
void playUiAnimation(int n);
void playUiAnimations(std::initializer_list<int> ns);
void runUiActionList(int n);

// The tooltip of the front end's overlay: the text set during the update, or the one keyed by
// the name id of the hovered element's parent or of the element itself.
void drawFrontEndTooltip(Renderer& renderer);

// The menu makes room for a page (UI animations 10, 3 and 1).
void resetMenu();
// The globe's period, starting with a fade when the demo's runs.
void showMapPeriod();
// The players found again, the selected one current, the profile page filled and shown.
void showProfilePage();
// Back from the editor or a played user level with the level-set menu open: the edited level
// goes back to the grid's selected slot (or is dropped in return mode 1), the clipboard is
// emptied and the grid shows the set with the slot selected again.
void takeBackEditedLevel();
// The level-set menu's picture shows the clipboard level's preview, or nothing; released frees
// the picture's texture (before the renderer goes).
void refreshClipboardPreview();
void releaseClipboardPreview();
// The level-set menu's buttons enabled by the grid's selection and the clipboard.
void updateEditorButtons();

// The file flows (FrontEndScreen_files.cpp): the commands of the level-set menu and the file
// dialog, and the cut, copy and paste of slots.
void newLevelSetClicked();
void loadLevelSetClicked();
void saveLevelSetClicked();
void leaveLevelSetsClicked();
void fileOkClicked();
void fileCancelClicked();
void fileDeleteClicked();
void cutSlot();
void copySlot();
void pasteSlot();
// The reset-records questions of the options page.
void askResetRecords();

} // namespace frontend
