#pragma once

#include <cstdint>
#include <vector>

#include "tools/meshlib/GcpWriter.h"
#include "tools/meshlib/GdWriter.h"
#include "tools/meshlib/Shape2DWriter.h"

// The content this library authors itself: the screen-change wipe "2dgeom\circle.2dg" and the
// fixtures of the model tools (a test model with a morphing door and a camera path).

// The wipe's iris: a 64-sided hole of radius 0.5 in a square reaching 2 units out, so that the
// hole's radius is 800 x factor pixels and factor 1 opens the whole 800 x 600 surface.
std::vector<Shape2DRecord> makeWipeShapes();

// Export ids and names of the test model.
constexpr std::uint16_t kTestModelExport = 0x600; // "testmodel": five lit bodies
constexpr std::uint16_t kTestHutExport = 0x601;   // "hut": a frame with a morphing door
// The test model: the root "testmodel" (a TransformNode) holds "box", "wedge", "cylinder",
// "sphere" (environment-mapped) and "cone", each a LocalTransformNode over one geometry node;
// the root "hut" holds a frame and a door panel whose primitive is morphable. Two inline
// textures (a 64 x 64 checker and a 32 x 32 ramp). One animation: a morph clip whose channel
// "door" (second name "hut", rate 10, length 20) rolls the door up from weight 0 at time 0 to 1
// at time 20.
GdModel makeTestModel();

// A six-key flight around the test model (key 0 a lead-in, keys 1..5 flown).
std::vector<GcpKey> makeTestCameraPath();

// The 32-bit pixels (bytes R, G, B, A) of the test model's textures.
std::vector<std::uint32_t> makeCheckerPixels(int size);
std::vector<std::uint32_t> makeRampPixels(int size);
