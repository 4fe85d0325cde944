/*
 * Stores the installed editor calls and hands them out read-only.
 */
#include "shell/FrontEndEditor.h"

namespace {

FrontEndEditor sEditor;

} // namespace

const FrontEndEditor& frontEndEditor() {
    return sEditor;
}

void setFrontEndEditor(const FrontEndEditor& editor) {
    sEditor = editor;
}
