#pragma once

// Private to scene/: the render queue's lists and pools, shared by the queue's front end
// (RenderQueue.cpp) and its backend flushes (RenderQueue_gl.cpp, RenderQueue_d3d8.cpp).

#include "scene/RenderQueue.h"

namespace renderqueue {

// Which list a bucket is on.
enum class List : std::uint8_t { Opaque, Sorted, Additive };

// The three bucket lists of the frame, each from its head.
extern QueueBucket* gOpaqueList;
extern QueueBucket* gSortedList;
extern QueueBucket* gAdditiveList;

// Releases the entry's primitive and returns the entry to its pool.
void freeEntry(QueueEntry* entry);
// freeEntry for each of the bucket's entries, which leaves it with none.
void freeEntries(QueueBucket& bucket);
// Clears the material's bucket field when it points here, releases the material and returns
// the bucket to its pool (its entries must be freed already).
void freeBucket(QueueBucket* bucket);
// The material that draws material's entries a second time: the gSecondPassMaterials entry its
// flags name, or null when they name none or that entry is empty.
RenderMaterial* secondPassOf(const RenderMaterial& material);

// The order of a flush, which both backends share: the camera is loaded, the opaque list drawn
// with depth test and writes on, then the sorted and the additive lists with writes off (the
// blended surfaces must not hide each other), and the camera loaded again with the solid depth
// mode back. No depth mode is set while gKeepDepthMode holds. drawList empties its list.
void drawLists(Renderer& renderer, void (*loadCamera)(),
               void (*drawList)(Renderer& renderer, QueueBucket*& head));
// The OpenGL flush of the three lists; empties them.
void flushGL();
// The Direct3D 8 flush of the three lists; empties them.
void flushD3D8();
// The OpenGL part of begin3DView: viewport and scissor over the whole surface, scissor on.
void beginViewGL(const Renderer& renderer);

} // namespace renderqueue
