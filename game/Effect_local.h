#pragma once

class SceneNode;
class TransformNode;
struct Transform;

// Lets go of the bat's models held by the drawing's placement nodes (setPlayDrawResources).
void detachBatModels();

// Queues model below the caller's own placement node (made and retained on first use) with
// transform t; the model becomes the node's one child. Nothing for a null model.
void drawPlaced(TransformNode*& placement, SceneNode* model, const Transform& t);
