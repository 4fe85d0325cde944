#pragma once

#include "core/Math.h"

#include <cstdint>

class Camera;
class Hut;
class MorphClip;
class ModelTexture;
class MorphNode;
class TransformNode;
class SceneNode;
class Texture;

// Drawing of huts: the ball track mesh and the hut's own model instance built for play, the hut
// model with its door animation and the hoop of the end kind, the shadow, and the editor's
// guide lines and point crosses.

// The shared hut resources, installed by the play build (shell/PlayBuild.cpp) and by the tools
// that draw huts (the level previews, levelview). Every pointer may be null; what is missing is
// not drawn. The models come from "models\bat.gd": the exports named "hut" and "hoop", and the
// morph clip whose channel has the second name "hut" (door opening; the channel "hut_close"
// closes it). Each object is retained while installed.
struct HutResources {
    SceneNode* hutModel = nullptr;  // one hut of unit size, door towards -z, base at height 0
    SceneNode* hoopModel = nullptr; // one hoop of unit size, standing on its point
    MorphClip* doorClip = nullptr;
    ModelTexture* railTexture = nullptr; // "images\env1.png", environment-mapped on the rails
    ModelTexture* slatTexture = nullptr; // "images\slats.png"
    Texture* shadowTexture = nullptr;    // the ground shadow under the door, not retained
};
void setHutResources(const HutResources& resources);
// Puts a texture (a theme's hut texture) on every textured material of the installed hut model;
// every copy and instance of the model shares those materials. Each material retains it.
void setHutModelTexture(ModelTexture* texture);
// Releases the installed resources (before the renderer goes).
void clearHutResources();

// Builds the hut's play visuals (the track mesh at the hut's position and a morph instance of
// the hut model with its own door state) and prepares its play state (entry and exit points,
// no targets). Needs the current renderer.
void buildHutPathMesh(Hut& hut);
// Vertex counts of the track mesh of a hut path: (segments x 8 + 1) x 4 per rail and 2 per
// sample for the slats.
int hutTrackSampleCount(const Hut& hut);

// The scene nodes of a hut built for play (all null before buildHutPathMesh): the track at the
// hut's position, the placement of the hut's model instance, and the morph node below it that
// plays the door. Owned by the hut.
struct HutPlayNodes {
    const TransformNode* track = nullptr;
    const TransformNode* model = nullptr;
    const MorphNode* door = nullptr;
};
HutPlayNodes hutPlayNodes(const Hut& hut);

// Queues the track (when built), the hut model at the door (1.25 x 1.75 x 1.25, through the
// hut's own instance when it has one) and the hoop of the end kind at the last point.
void drawHutModel(const Hut& hut);
// The shadow quad on the ground around the door, fading out as the door rises to height 1.
void drawHutShadow(const Hut& hut);
// Editor drawing at half alpha: the guide lines of the path in colour, the hut model at the door
// and the hoop.
void drawHut(const Hut& hut, ColorRGBA colour);
// The editor's path handles: every point as a cross along the camera's right and up axes.
void drawHutPath(const Hut& hut, const Camera& camera, ColorRGBA colour);
// One point as a cross, 0.25 of each camera axis on each side.
void drawPathPoint(const Vec3& point, const Camera& camera, ColorRGBA colour);
