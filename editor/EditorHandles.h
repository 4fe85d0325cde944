#pragma once

struct EditorState;
struct MouseRay;

// The hover highlight of the edit handles, once per editor update: which handle a click of the
// current tool would take. The move tool takes the centre handle, the repeat and stretch tools
// the resize handles, the rotate tool the rotate handle; every other tool (the height tool too)
// shows none.
//
// The phase (state.handlePhase) moves on by seconds and wraps into 0..1. Without an element with
// handles the highlight is cleared. While a drag holds a handle nothing else changes. Otherwise
// the handle under the mouse ray becomes gHighlightedHandle, and a change restarts the phase.
void updateHandleHover(EditorState& state, float seconds, const MouseRay& ray, int tool);
