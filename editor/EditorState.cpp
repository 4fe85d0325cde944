#include "editor/EditorState.h"

#include "ui/UiElements.h"

EditorState gEditor;

// Out of line so that the markers' type is complete where they are deleted.
EditorState::EditorState() = default;
EditorState::~EditorState() = default;
