#pragma once

#include "core/Math.h"
#include "level/MouseRay.h"

#include <cstdint>
#include <functional>
#include <memory>

class ElementGroup;
class Level;
class LevelElement;

// The operations on a level that the editor is built on: the edit handles of the selected
// element, settling elements on what lies below them, rectangle selection, splitting an element
// into bricks. Picking and sorting are members of Level; the camera-aware forms live in
// level/draw/LevelPicking.h.

// Handle values.
constexpr std::uint32_t kNoHandle = 0x80000000u;
constexpr std::uint32_t kHandleHighlightBit = 0x100u;
constexpr int kHandleCount = 11;
constexpr int kHeightHandle = 9;
constexpr int kRotateHandle = 10;

// The element that shows handles, or null.
extern LevelElement* gHandleElement;
// The 11 handle points of gHandleElement on its top plane: handle 3 x row + column for rows at
// local z = +hz, 0, -hz and columns at local x = -hx, 0, +hx (4 is the centre); the height
// handle 9 and the rotate handle 10 are at the centre too.
extern Vec3 gHandlePoints[kHandleCount];
// kNoHandle, or kHandleHighlightBit | the highlighted handle.
extern std::uint32_t gHighlightedHandle;

// Makes element the handle element and computes its handle points; null clears the highlight.
void setHandleElement(LevelElement* element);
void setHighlightedHandle(int i);
void clearHighlightedHandle();
// The 11 handle points of an element (as gHandlePoints would hold them).
void computeHandlePoints(const LevelElement& element, Vec3 (&out)[kHandleCount]);

// The resize handle (0..8; 9 is never returned, it shares the centre with 4) whose point lies
// within 0.2 (squared, in the xz-plane) of where the ray meets the element's top plane, the
// nearest one, ties to the earlier handle; kNoHandle when none or when the ray runs parallel to
// the plane.
std::uint32_t pickResizeHandle(const LevelElement& element, const MouseRay& ray);
// kHeightHandle (kRotateHandle) when the ray meets the top plane within 0.25 (squared, xz) of
// the centre; otherwise kNoHandle.
std::uint32_t pickHeightHandle(const LevelElement& element, const MouseRay& ray);
std::uint32_t pickRotateHandle(const LevelElement& element, const MouseRay& ray);

// The resting height of one element: the highest top among the elements before it in the list
// (not groups) whose bottom is not above its own and whose footprint overlaps its own; 0 (the
// ground) when none.
float settleElementsOnce(const LevelElement& element);
// Settles the whole level: passes over the element list from the head put every element that is
// not floating at its resting height, until a pass changes nothing (at most 100 passes); then
// every group recomputes its bounds. The list order is not changed.
void settleElements(Level& level);

// Screen projection for the rectangle tests: screen x, y and the reciprocal depth w (> 0 in
// front of the camera), as Camera::project gives.
using ScreenProjector = std::function<Vec3(const Vec3&)>;
using ElementCallback = std::function<void(LevelElement*)>;
// Calls back for every element without a parent and every group without a parent (but
// `excluded`, the editor's temporary selection group) whose box has at least one corner in
// front of the camera inside the rectangle min..max (bounds included). The next element is taken
// before the callback runs, so the callback may remove the element it is given.
void forEachElementTouchingRect(Level& level, const Vec3& min, const Vec3& max,
                                const ScreenProjector& project, const ElementCallback& callback,
                                const ElementGroup* excluded = nullptr);
// The same for boxes whose every corner in front of the camera lies inside the rectangle; a box
// with no corner in front of the camera is not taken.
void forEachElementInsideRect(Level& level, const Vec3& min, const Vec3& max,
                              const ScreenProjector& project, const ElementCallback& callback,
                              const ElementGroup* excluded = nullptr);

// Hands one single-brick copy (new id, extent = brick size) per brick of an element to callback,
// rows bottom up, then local z, then local x innermost. Nothing for a group.
void expandBrickGrid(const LevelElement& element,
                     const std::function<void(std::unique_ptr<LevelElement>)>& callback);
