#pragma once

#include "core/Math.h"

#include <cstdint>

class Hut;
class Level;
class LevelElement;
class RenderMaterial;
class TransformNode;

// Drawing of level elements and groups as 3D scene geometry (bricks through the render queue)
// and as editor outlines and boxes (immediate 3D lines and quads through the current renderer).
// Every call draws between begin3DView and the frame's flush, with the camera pushed.

// What brick drawing needs of the block catalogue. The asset loader installs the catalogue's
// meshes and materials; until then a built-in stand-in answers (a plain box mesh for every type
// and one lit colour per material id), so tools can draw a level without game data.
class BlockDrawCatalogue {
public:
    virtual ~BlockDrawCatalogue() = default;

    // The shared brick mesh node of a block type: one brick of unit size, centred in x and z,
    // from height 0 to 1, in the mesh variant for one-texture (0) or two-texture (1) materials.
    // The drawing code sets its transform before each brick. Null when the type has no mesh.
    virtual TransformNode* brickMesh(std::uint16_t type, int variant) = 0;
    // The render material of a block material and whether it uses the two-texture mesh
    // variant; null when the id is not in the catalogue. Not retained for the caller.
    virtual RenderMaterial* blockRenderMaterial(std::uint16_t material, bool& twoTexture) = 0;
};

// The catalogue that brick drawing uses; null restores the built-in stand-in. Not owned.
void setBlockDrawCatalogue(BlockDrawCatalogue* catalogue);
BlockDrawCatalogue& blockDrawCatalogue();
// Frees the built-in stand-in's meshes and materials (before the renderer goes).
void freeBuiltInBlockDrawing();

// Makes the block material's render material the render queue's override material and returns
// the brick mesh variant (1 for a two-texture material); a material not in the catalogue removes
// the override material and returns 0, as clearBlockMaterial does.
int bindBlockMaterial(std::uint16_t material);
void clearBlockMaterial();

// The heading in degrees at which a brick mesh of the element is drawn at clock time ms: its
// heading, plus a turn every 2000 ms for block object 0x8005 and every 4000 ms for 0x8007.
float brickMeshHeading(const LevelElement& element, int timeMs);

// Queues the bricks of an element (or of every element of a group); an element whose lowest
// row lies above cutHeight is drawn at global alpha 64. A group drawn with mode 0 also draws
// its outline in green.
void drawElement(const LevelElement& element, float cutHeight, int mode);
// The box's twelve edges (groups: child groups' outlines with the given width, then its own
// with width 2).
void drawElementOutline(const LevelElement& element, ColorRGBA colour, float width);
// The box's six faces (groups: the children's boxes, then its own).
void drawElementBox(const LevelElement& element, ColorRGBA colour);

// A box from position.y to position.y + extent.y, turned by the heading whose cosine and sine
// are given: six quads, or twelve 3D lines of the given width in pixels.
void drawOrientedBox(const Vec3& position, const Vec3& extent, float cosHeading, float sinHeading,
                     ColorRGBA colour);
void drawOrientedBoxOutline(const Vec3& position, const Vec3& extent, float cosHeading,
                            float sinHeading, ColorRGBA colour, float width);

// Every element of the level: the bricks, at the given cut height.
void drawLevelElements(const Level& level, float cutHeight);
// The editor's outline view: every element without a parent outlined in colour (width 1); an
// element linked to one that lies higher and overlaps its footprint outlined again in red
// (width 3); then every group outlined in colour (width 1).
// The skipped element (with what it holds), which the editor draws on its own, is left out.
void drawElementsForEditor(const Level& level, ColorRGBA colour,
                           const LevelElement* skipped = nullptr);
// Every Rail Target of the level, drawn and outlined unlit: blue when it locks the given hut,
// green otherwise.
void drawHutLinks(const Level& level, const Hut* hut);
