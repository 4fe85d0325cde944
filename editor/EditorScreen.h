#pragma once

#include "editor/EditorState.h"
#include "editor/EditorUi.h"
#include "scene/Screen.h"

#include <cstdint>

class InputState;
class Level;
class Renderer;
struct LibraryPiece;

// Screen 2 of the game: the level editor, in which one level of a user level set is built or
// changed. Its state is gEditor (editor/EditorState.h): the edited level, the mode (blocks, huts,
// rails), the tool, the selection, the cursor block, the grid and the camera. Every step it
// turns keys into camera moves and shortcuts, runs the current mouse tool while a drag runs or
// the mouse is over no panel, keeps the buttons enabled or greyed and marks the current choices;
// it draws the level pass by pass with the edit handles, and answers the UI commands of its
// toolbars and dialogs. The front end hands it the level (openEditor, shell/EditorEntry.h);
// leaving returns to the front end, test play goes to the play screen, which comes back here.
// Main thread only.
class EditorScreen : public Screen {
public:
    // The camera's field of view 30 degrees and near plane 8; the Editor profile's bat speed
    // follows the bat-sensitivity setting; the six markers (36 x 36 images of the marker rect at
    // (-2, -2)). The UI elements are looked up once, here (see EditorUi). Sets gEditor.screen.
    EditorScreen();
    // Deletes the editing copies, the objects being placed, the placing ghost, the markers (taken
    // off their buttons first) and the cursor block; forgets the edited level.
    ~EditorScreen() override;

    // The editor's commands (EditorScreen_commands.cpp).
    void onCommand(int commandId) override;
    // A fresh visit: keys cleared, the piece-name entry's Enter saves the piece, the water reset,
    // no mouse capture, the play field emptied; a new default cursor block; the edited level
    // current; view '>' with no tool and nothing selected; the editor's panels shown and the
    // theme song asked for. Mode, grid, alignments and view flags are those of the last visit.
    void activate(int flag) override;
    // Deletes the cursor block.
    void deactivate(int arg) override;
    // One step of ms milliseconds.
    void update(int elapsedMs) override;
    void drawBackground(Renderer&) override {}
    // The level pass by pass, the selection on its own with its footprint, outlines and
    // handles, the huts and rails being edited (EditorScreen_draw.cpp).
    void drawWorld() override;
    void drawAfterWorld() override {}
    // The tooltip (split at its first ':' into the tooltip box and the status line), the
    // element count and the rubber band.
    void drawOverlay(Renderer& renderer) override;
    // The circle wipe.
    Geometry2D* transitionShape() override;

    // The keyboard of one step: one key code from the input queue. With Ctrl held only 'c' (copy
    // the selection to the cursor) and 'x' (cut it) act. Nothing is read while a text entry has
    // the keyboard focus. False when the key started a test play (the step ends there).
    bool handleKey(InputState& input);
    // The camera's rotation from gEditor's pitch and yaw (pitch first, then the turn about the
    // vertical axis) and its position.
    void applyCamera();

    // Test play: score and lives reset, the Editor profile without extra lives, every selection
    // and hover dropped, play mode 1, the play screen asked for with no music.
    void startTestPlay();
    // Leaving (command 52): a modified level asks whether to keep the changes first.
    void leaveEditor();
    // The answer to that question: 1 keeps the changes (return mode 2), 2 drops them (return
    // mode 1), anything else stays in the editor. Returns 1 (the message closes).
    int answerLeaveEditor(int answer);
    // The level-settings dialog (command 80) with the level's name, theme and backdrop.
    void openLevelSettings();
    // Saves the selection as a library piece under the name typed in the piece-name dialog
    // (command 46, and Enter in its entry); refusals and failures are told in a message whose
    // answer opens the dialog again with the name kept.
    void savePiece();

    // The editor's dialogs open and close with their animations; closing one leaves the focus
    // of its text entry.
    void openDialog(EditorDialog dialog);
    void closeDialog(EditorDialog dialog);
    bool dialogOpen(EditorDialog dialog) const;

    // The place tool's cursor: resetCursorBlock (editor/CursorBlock.h) on gEditor, then the
    // place tool runs once so that the ghost shows under the mouse at once.
    void resetCursorBlock();
    // The place tool once (when the tools are installed): the ghost follows the mouse at once.
    void runPlaceToolOnce();
    // The mode change of commands 53, 54 and 81 (nothing when already in that mode): nothing
    // selected or hovered, no tool, the old mode's tool panel out and the new one's in.
    void setMode(EditorMode mode);

    // Enables and greys the buttons by the selection, the tool, the undo history and the hut and
    // rail selections (EditorScreen_ui.cpp).
    void updateButtonStates();
    // Attaches the markers to the buttons of the current tool, grid unit, alignments, mode and
    // camera view, and shows the view's picture on the view button.
    void placeMarkers();
    // Each view-toggle button shows UI image 1 while its view flag is set, image 2 otherwise.
    void updateViewToggleButtons();

    EditorUi& ui() { return m_ui; }

private:
    void runTool(InputState& input);
    void updateWorld(float seconds);
    void finishLeaving();
    // The theme's and the backdrop's names in the level-settings dialog.
    void showLevelLook();
    void undoOrRedo(bool redo);
    void chooseBlockTool(int tool);
    void askDeletePiece();
    // False when the file could not be removed (the failure is shown in the message box).
    bool deletePiece(const LibraryPiece* piece, int index);
    void showPieceMessage(const char16_t* title, int text);
    void commitHutEnding();

    EditorUi m_ui;
    std::uint32_t m_openDialogs = 0; // bit 1 << EditorDialog
};

// The edited level (also the current level while the editor is active); the front end sets it
// before switching to the editor.
void setEditedLevel(Level* level);
Level* getEditedLevel();

// Stores the fixed camera view of command id (55 to 63) in state: its position, pitch, yaw and
// the character '7' to '?' it stands for. Any other id makes the camera free (cameraView 0) and
// leaves it where it is.
void setEditorCameraView(EditorState& state, int id);
// The view command of a number key '1' to '9' (61, 62, 63, 58, 59, 60, 55, 56, 57, as they lie on
// a numeric keypad); 0 for any other key.
int editorViewForKey(int key);

// The tooltip of a command: the text of the label that is the first child of the button that
// sends it (the empty text when that child is not a label or the button is missing). Command 100
// shows UI text 230 while there is no selection group.
const char16_t* editorCommandTooltip(const EditorUi& ui, int commandId);

// Installs the editor into the shell: the hooks of shell/EditorEntry.h (the screen factory makes
// the screen, binds the editor's UI widgets and makes the block panel, buildBlockEditorPanel),
// and the mouse tools (editor/EditorTools.h).
void installEditorScreen();
