/*
 * Keeps two unowned pointers that are null until set, so users of the getters have to test for
 * null.
 */
#include "editor/EditorParts.h"

namespace {

EditorTools* sTools = nullptr;
EditorBlockPanel* sBlockPanel = nullptr;

} // namespace

void setEditorTools(EditorTools* tools) {
    sTools = tools;
}

EditorTools* editorTools() {
    return sTools;
}

void setEditorBlockPanel(EditorBlockPanel* panel) {
    sBlockPanel = panel;
}

EditorBlockPanel* editorBlockPanel() {
    return sBlockPanel;
}
