#pragma once

class Level;
class Screen;

// The level editor as the shell reaches it. The editor's library sits above the shell, so the
// program installs these hooks at start (app/main.cpp); the game's build after loading makes the
// editor screen through createScreen, and the front end opens a level in the editor through
// openEditor. Main thread only.
struct EditorHooks {
    // A new editor screen (screen 2) with the editor's UI bound; the game owns it
    // (gEditorScreen). Needs the UI definition and the UI context.
    Screen* (*createScreen)() = nullptr;
    // Hands the editor the level to edit (not owned by the editor), or null; and the level it
    // holds, which the front end takes back when the editor is left.
    void (*setEditedLevel)(Level* level) = nullptr;
    Level* (*editedLevel)() = nullptr;
    // Empties the undo history and makes a copy of level (when not null) its only snapshot.
    void (*resetUndo)(const Level* level) = nullptr;
};

// Installs hooks (copied); null members are skipped by the calls below.
void setEditorHooks(const EditorHooks& hooks);
const EditorHooks& editorHooks();

// The editor screen made through the installed hook, or null without one.
Screen* createEditorScreen();

// What the front end does to edit a level once it holds it: hands it to the editor, resets the
// undo history to it (the first undo point is the level as it was opened), makes it the current
// level and asks for the editor screen behind the wipe. False, with nothing done, without a level
// or without the editor's hooks.
bool openEditor(Level* level);
// The level the editor holds (null without one or without the hooks); the front end takes it
// back with setEditorEditedLevel(null).
Level* editorEditedLevel();
void setEditorEditedLevel(Level* level);

// How the editor was left, for the front end when it becomes current again: 1 the edited level
// is dropped, 2 it replaces the level it was opened from; 0 before any leave. The editor sets it
// as it leaves (the play screen too); the front end keeps it (shell/FrontEndScreen.h).
void setFrontEndReturnMode(int mode);
int frontEndReturnMode();
