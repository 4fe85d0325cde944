#pragma once

#include "core/Math.h"

#include <cstdint>

class RenderMaterial;
class SceneNode;

// What is drawn behind every 3D scene: a sky of three slowly turning layers of one sky model
// around the camera (mode 0), or one of six backdrop models (modes 1..6); any other mode draws
// nothing. The play screen, the editor, the front end and the world map choose the mode and
// draw the backdrop first in their 3D pass; the play screen draws the sky behind its opaque
// scenery instead. Main thread only.

// The drawing detail level of the device (0 lowest, 2 full): the sky's layer count and the
// water's random drips follow it. It is the Direct3D 8 renderer's capability level
// (gD3DCapabilityLevel), which its init reads from the adapter's shader versions; OpenGL leaves
// it at 2. Setting it stands in for an adapter's level.
void setDrawCapabilityLevel(int level);
int drawCapabilityLevel();

struct BackdropState {
    std::int32_t backdropMode = 0;
    RenderMaterial* skyMaterial = nullptr; // the sky model's first item's material, retained
    float layerAngles[6] = {0.13f, 0.69f, 1.24f, 0.78f, 0.9f, 0.42f}; // radians
    ColorRGBA layerColours[3] = {0x80FF8080u, 0x80FF8080u, 0x808080FFu};
};
extern BackdropState gBackdrop;

// The models the asset loader took from the themes model file, given by the play build: the
// sky (export 0x510) and the backdrops of modes 1..6 (exports 0x512, 0x513, 0x511, 0x514, 0x515,
// 0x516), each retained; null entries draw nothing.
void setBackdropModels(SceneNode* sky, SceneNode* const backdrops[6]);
// After loading: the sky material (colour 0xFFFF8080, blended, material colour, two-sided,
// environment-mapped, additive), the initial angles and colours.
void initBackdrop();
void setBackdropMode(int mode);
// dt seconds: a0 += 0.05 dt, a1 += 0.025 dt, a2 -= 0.025 dt, a3 -= 0.05 dt, a4 += 0.025 dt,
// a5 -= 0.05 dt.
void animateBackdrop(float dt);
// Draws the backdrop with the camera on top of gCameraStack given a near plane of 1 (restored,
// with its projection, afterwards, whatever the mode), flushing the render queue after each
// layer or model. Returns the layers or models drawn (0 without a camera or model).
int drawBackdrop();
// Whether the current mode's backdrop is the one drawBackdropBehind draws (the sky of mode 0);
// the backdrop models of modes 1..6 are drawn first, by drawBackdrop.
bool backdropDrawsBehind();
// The sky of mode 0 drawn after the opaque surfaces of the scene and before its blended ones:
// the layers of drawBackdrop at the far depth of the cleared depth buffer (window depth 1),
// tested less-or-equal, writing no depth, so only the pixels no opaque surface covers are
// shaded. Those come out as drawBackdrop makes them, and so does the frame, as long as
// everything drawn lies in front of the sky (the sky's near plane is 1, its dome 100 away).
// The camera's near plane and depth range are restored afterwards, its projection as by
// drawBackdrop. Returns the layers drawn: 0 without a camera, a sky model, or in other modes.
int drawBackdropBehind();
// Forgets the sky material and the models (shut-down).
void releaseBackdrop();
