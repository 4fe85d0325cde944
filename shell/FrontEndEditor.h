#pragma once

class Level;
class Screen;

// What the shell needs of the level editor, which lives in the layer above it: the program
// installs the editor's calls at start (tests their own). Every call may be null: there is then
// no editor screen (the level-set menu's Edit stays disabled), no level handed over, and the
// undo history is left alone. Main thread only.
struct FrontEndEditor {
    // Makes the editor screen (screen 2); the game owns it.
    Screen* (*createScreen)() = nullptr;
    // The level the editor works on (owned by whoever handed it over), and handing one over.
    Level* (*editedLevel)() = nullptr;
    void (*setEditedLevel)(Level* level) = nullptr;
    // The undo history starts again from level (the level as it was opened).
    void (*resetUndo)(const Level* level) = nullptr;
    // The undo history emptied at start, and freed at shut-down.
    void (*clearUndo)() = nullptr;
    void (*freeUndo)() = nullptr;
    // The editor's own panels on the loaded UI definition, made by the build: the block panel
    // (element 199) and the tooltip buttons of its shape and texture category menus (228, 203).
    void (*buildPanels)() = nullptr;
};

const FrontEndEditor& frontEndEditor();
// Installs editor (copied).
void setFrontEndEditor(const FrontEndEditor& editor);
