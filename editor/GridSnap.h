#pragma once

#include "editor/EditorState.h"

class LevelElement;

// Snaps an element's relative position to the grid of unit u (snap(v) = u x trunc(v / u), so
// values go toward zero). Per axis the alignment puts the low edge, the centre or the high edge
// of the element's footprint (its box turned by its heading) on the grid; alignX also snaps the
// height (the top for Low, the middle for Centre, the bottom for High), and None leaves the axis
// (for x also the height) alone.
void snapToGrid(LevelElement& element, float unit, GridAlignment alignX, GridAlignment alignZ);
// With the state's grid unit and alignments.
void snapToGrid(const EditorState& state, LevelElement& element);
