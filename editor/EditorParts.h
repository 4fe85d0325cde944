#pragma once

#include "editor/LibraryPiece.h"

#include <memory>

class EditorScreen;
class InputState;
class LevelElement;

// The parts of the editor that the screen drives but that are built on their own: the mouse
// tools and the block panel with its palettes. The program installs them with the screen; until
// one is installed, what it does is skipped (the screen's other work goes on). Main thread only.

// The mouse tools of the three modes, and the hut and rail commands that go with them.
class EditorTools {
public:
    virtual ~EditorTools() = default;
    // One step of the current tool (gEditor.tool of gEditor.mode), with the mouse position, the
    // button edges and the held keys of input. The screen calls it while a drag runs or the
    // mouse is over no panel.
    virtual void runTool(EditorScreen& screen, InputState& input) = 0;
    // The hut commands 104 to 112 and the rail commands 136 to 146.
    virtual void onHutCommand(EditorScreen& screen, int commandId) = 0;
    virtual void onRailCommand(EditorScreen& screen, int commandId) = 0;
    // The place tool once, so that a new placing ghost shows under the mouse at once.
    virtual void runPlaceToolOnce(EditorScreen& screen) = 0;
    // A new hut (rail) under the mouse, for tool 104 (136) after an undo or a redo.
    virtual void startNewHut(EditorScreen& screen) = 0;
    virtual void startNewRail(EditorScreen& screen) = 0;
};

// The block panel: the shape, texture and colour of a new block or of the selection.
class EditorBlockPanel {
public:
    virtual ~EditorBlockPanel() = default;
    // The panel's own commands: 25 to 31 (the palettes following the block, OK, Cancel) and the
    // category menus' 0x7000 + n and 0x7100 + n.
    virtual void onPanelCommand(EditorScreen& screen, int commandId) = 0;
    // The block the panel edits: a copy of the selection, or null for a new block.
    virtual void setEditedBlock(std::unique_ptr<LevelElement> block) = 0;
    // The block palette's library category: its blank entry first, then the saved pieces.
    virtual LibraryCategory& libraryCategory() = 0;
    // Whether the shape palette shows the library category, and which of its entries is chosen
    // (0 the blank entry).
    virtual bool showsLibrary() const = 0;
    virtual int chosenShapeIndex() const = 0;
    // After the chosen piece left the library: entry 0 of the category is chosen.
    virtual void chooseFirstShape() = 0;
};

// Installs the tools or the block panel (not owned; null removes it).
void setEditorTools(EditorTools* tools);
EditorTools* editorTools();
void setEditorBlockPanel(EditorBlockPanel* panel);
EditorBlockPanel* editorBlockPanel();
