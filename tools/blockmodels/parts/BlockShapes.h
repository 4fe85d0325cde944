#pragma once

#include <cstdint>
#include <vector>

#include "tools/meshlib/GdWriter.h"
#include "tools/meshlib/Mesh.h"

// The block exports of the model file "models\themes.gd": the display mesh of every block shape
// (0x100..0x12B), the two-texture variants (0x200..0x203, 0x208..0x20A, 0x213..0x220), the
// block objects (0x300..0x309) and the Rail Target and bumper (0x400, 0x401).
//
// Every shape is unit-sized in the block frame: x and z from -0.5 to 0.5 around the base
// centre, y from 0 to 1, with the geometry baked into the geometry node below an identity
// transform node (brick drawing scales that node by the brick size). Shapes whose mesh is also
// a collision hull are convex, with flat faces and few triangles. Triangular footprints lie in
// the half of the square where z >= x.
//
// Texture coordinates: one-texture meshes map each face over the whole texture; two-texture
// meshes map top faces to the right half and the other faces to the left half of a 2:1
// texture. Shapes carry a neutral default material (bricks are drawn with their block
// material in its place); the objects carry their own coloured materials.

// One export of the block family.
struct BlockExport {
    std::uint16_t exportId;
    const char* name;
};

// Every block export id that addBlockExports writes, in file order.
const std::vector<BlockExport>& blockExportList();

// The mesh of a block shape export (0x100..0x12B or 0x200..0x220); empty for any other id.
Mesh makeBlockShapeMesh(std::uint16_t exportId);

// Appends every block export (nodes, meshes, materials) to model.
void addBlockExports(GdModel& model);

// The whole "models\themes.gd" as this tool writes it: the block exports, the sky and the
// capsules (PlayModels.h), the globe and the backdrops (WorldModels.h) and the theme grounds
// (ThemeGrounds.h).
GdModel makeThemesModel();
