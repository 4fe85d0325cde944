/*
 * Advances the highlight's phase, then picks the handle under the mouse ray with the picker that
 * fits the current tool.
 */
#include "editor/EditorHandles.h"

#include "editor/EditorState.h"
#include "level/LevelEditing.h"

void updateHandleHover(EditorState& state, float seconds, const MouseRay& ray, int tool) {
    state.handlePhase += seconds;
    // A loop, so that a long step wraps too: 0.9 plus 2.5 gives 3.4, which ends at 0.4.
    while (state.handlePhase > 1.0f)
        state.handlePhase -= 1.0f;
    if (!gHandleElement) {
        gHighlightedHandle = kNoHandle;
        return;
    }
    // Tested before picking, so a held handle stays highlighted when the ray leaves it.
    if (gHighlightedHandle & kHandleHighlightBit)
        return;
    std::uint32_t picked = kNoHandle;
    switch (tool) {
    case kToolMove:
        picked = pickHeightHandle(*gHandleElement, ray);
        break;
    case kToolRepeat:
    case kToolStretch:
        picked = pickResizeHandle(*gHandleElement, ray);
        break;
    case kToolRotate:
        picked = pickRotateHandle(*gHandleElement, ray);
        break;
    default:
        break;
    }
    if (picked != gHighlightedHandle) {
        gHighlightedHandle = picked;
        state.handlePhase = 0.0f;
    }
}
