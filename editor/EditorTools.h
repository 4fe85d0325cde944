#pragma once

#include "editor/EditorParts.h"

struct MouseRay;
struct Vec3;

// The editor's mouse tools: seven block tools (place, move, repeat, stretch, rotate, height,
// link), five hut tools (new and place, move, edit point, settings, link targets) and six rail
// tools (new and place, move, move point, add car, move car, carry), with the hut and rail
// commands that go with them. All their state is gEditor's.
//
// Every tool reads the mouse, the button edges of the step and the held Shift and Ctrl from the
// input state and consumes the presses it acts on. A drag runs from the press that hits its
// target to the release of the same button, with the mouse captured; it measures from the editing
// copy of what it changes (selectedPreview, hutCopy, railCopy) and ends in one commit (one undo
// snapshot) only when the object then differs from that copy. The tools that put things down
// (place, new hut, new rail, add car) keep a new object under the mouse and start the next one
// after each placement.
//
// Where the mouse ray meets no ground in front of the camera (the camera turned level or upwards,
// or below the ground) the tools that follow the ground leave what they move where it is.
//
// The program's one set of tools; installEditorScreen installs it. Main thread only.
EditorTools& editorMouseTools();

// The ground point under the mouse: where the ray meets y = 0 in front of the camera. False, with
// out untouched, when the ray runs level with the ground or away from it, or the hit is not a
// number.
bool groundUnderMouse(const MouseRay& ray, Vec3& out);
