#pragma once

#include "core/Math.h"
#include "platform/Renderer.h"

#include <cstdint>

class Camera;
class Hut;
class Rail;
class Level;
class LevelElement;
class RenderMaterial;
class SceneNode;
class Texture;

// The drawing only the level editor does: the level pass by pass under the editor's view flags,
// the translucent footprint of the element being placed or edited, and its edit handles (nine
// resize handles on its top plane, the centre handle and the rotate handle) with the pulse of
// the handle under the mouse. The handle points and the highlight are the level-editing state
// of level/LevelEditing.h. Every call draws through the current renderer between begin3DView and
// the frame's flush, with the camera pushed; nothing without a renderer.

// Pass bits of drawLevelForEditor (the editor's view flags).
constexpr std::uint32_t kEditorPassSky = 0x01;
constexpr std::uint32_t kEditorPassElements = 0x02;
constexpr std::uint32_t kEditorPassHuts = 0x04;
constexpr std::uint32_t kEditorPassRails = 0x08;
constexpr std::uint32_t kEditorPassFloor = 0x10;
constexpr std::uint32_t kEditorPassWater = 0x20;

// The half extent of the play area in x and z; an element whose footprint passes it (by more
// than the tolerance) sticks out, and the floor shows it.
constexpr float kPlayAreaHalfSize = 8.0f;
constexpr float kPlayAreaTolerance = 0.01f;

// Colours of the editor's drawing.
constexpr ColorRGBA kFootprintColour = 0x80FFFF00u;
constexpr ColorRGBA kHandleColour = 0xFFFFFFFFu;
constexpr ColorRGBA kHandleHighlightColour = 0xFFFF00FFu;
constexpr ColorRGBA kEditorObjectColour = 0xFFFFFF00u; // huts and rails of the level passes

// What the level passes draw besides the level model, from the layers above it (the backdrop,
// the themes' ground models, the water surface). Each may be null: that pass draws nothing.
struct EditorScenePasses {
    // Sets the backdrop mode of the level's backdrop and draws the backdrop.
    void (*drawSky)(int backdrop) = nullptr;
    // The ground model of a level theme, or null.
    SceneNode* (*groundModel)(int theme) = nullptr;
    // The override material the floor is drawn with while an element sticks out of the play
    // area (not retained).
    RenderMaterial* warningMaterial = nullptr;
    // Queues the water surface of the level's theme (the pass flushes).
    void (*drawWater)() = nullptr;
};

// What the level passes leave out because the editor draws it on its own: an element (with
// everything inside it when it is a group), a hut, a rail; null for none.
struct EditorPassSkip {
    const LevelElement* element = nullptr;
    const Hut* hut = nullptr;
    const Rail* rail = nullptr;
};

// Whether any corner of any element's footprint lies outside the play area by more than
// kPlayAreaTolerance in x or z.
bool footprintOutsidePlayArea(const Level& level);

// The level's passes, each only when its bit is set, in this order: the sky; the floor (the
// theme's ground model, depth mode 4, under the warning material while footprintOutsidePlayArea,
// flushed, the override put back); the water (flushed); the elements (every element whose chain
// of containers holds neither gHandleElement nor skip.element, drawn with drawElement(height, 0):
// the editor draws those on its own); then the renderer's default states (reset to the 800 x 600
// surface) and, unlit, every hut and every rail but the skipped ones in kEditorObjectColour.
void drawLevelForEditor(const Level& level, std::uint32_t passFlags, float height,
                        const EditorScenePasses& passes, const Camera& camera,
                        const EditorPassSkip& skip = {});

// The footprint of an element: one quad at height 0 under its box, turned with its heading, in
// kFootprintColour. The caller sets the blend mode.
void drawFootprint(const LevelElement& element);

// The pictures of the handles: one image (the UI's handle atlas). The nine resize handles use
// the cells of a 4 x 4 grid of the whole image, handle i the cell (i mod 3, i div 3); the centre
// and the rotate handle have rectangles of their own, in texture coordinates. Without a texture
// the handles are drawn as plain quads. The texture is not owned.
struct HandleSprites {
    Texture* texture = nullptr;
    UvRect centre;
    UvRect rotate;
};
void setHandleSprites(const HandleSprites& sprites);

// Half size of a handle quad: base, or for the highlighted handle base + 0.2 p with p the phase
// (seconds since the highlight changed, 0..1) folded at one half, so the handle grows and
// shrinks once per second.
float handleHalfSize(float base, bool highlighted, float phase);
// The handle gHighlightedHandle names (0..10, with or without the drag bit), or -1 for none.
int highlightedHandleIndex();

// The nine resize handles of an element, each a textured quad on its top plane turned with its
// heading, half size 0.25 along the element's own x and z; white, the highlighted one magenta and
// pulsing.
void drawResizeHandles(const LevelElement& element, float phase);
// The centre handle (half size 0.4) and the rotate handle (0.4), magenta and pulsing when
// highlighted (handles 9 and 10).
void drawHeightHandle(const LevelElement& element, float phase);
void drawRotateHandle(const LevelElement& element, float phase);

// A hut path point for editing: its cross and its heading as a short line, in colour.
void drawHutPointHandles(const Hut& hut, int i, const Camera& camera, ColorRGBA colour);
