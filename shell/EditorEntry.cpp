/*
 * Keeps one set of editor function pointers and forwards the shell's calls through it, testing a
 * pointer before calling it, so a hook that was not installed gives null, false or no effect.
 */
#include "shell/EditorEntry.h"

#include "level/Level.h"
#include "shell/Game.h"

namespace {

// Built on first use, so it is ready even for calls made during static initialisation.
EditorHooks& installedHooks() {
    static EditorHooks hooks;
    return hooks;
}

} // namespace

void setEditorHooks(const EditorHooks& hooks) {
    installedHooks() = hooks;
}

const EditorHooks& editorHooks() {
    return installedHooks();
}

Screen* createEditorScreen() {
    return installedHooks().createScreen ? installedHooks().createScreen() : nullptr;
}

bool openEditor(Level* level) {
    const EditorHooks& hooks = installedHooks();
    if (!level || !hooks.setEditedLevel)
        return false;
    hooks.setEditedLevel(level);
    if (hooks.resetUndo)
        hooks.resetUndo(level);
    setCurrentLevel(level);
    switchScreen(kEditorScreenId);
    return true;
}

Level* editorEditedLevel() {
    return installedHooks().editedLevel ? installedHooks().editedLevel() : nullptr;
}

void setEditorEditedLevel(Level* level) {
    if (installedHooks().setEditedLevel)
        installedHooks().setEditedLevel(level);
}
