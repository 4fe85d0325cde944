#pragma once

#include "platform/Renderer.h"
#include "ui/ResourceTable.h"

class UiActionList;
class UiAnimation;
class UiElement;

// The tables of the UI definition, each addressed by position: UI text n is strings entry n, and
// so on. The object owns every item of every table; code that takes an item out of a table for
// good clears its slot (ResourceTable::set(n, nullptr)) so it is not freed twice. Tables are
// filled with ResourceTable::resize and set.
class UiResources {
public:
    UiResources() = default;
    // Frees the tables in reverse order: action lists, animations, element trees (each first
    // detached from whatever parent the game attached it to), rects, strings. Empty slots are
    // skipped.
    ~UiResources();
    UiResources(const UiResources&) = delete;
    UiResources& operator=(const UiResources&) = delete;

    ResourceTable<char16_t> strings; // zero-terminated, allocated with new[]
    ResourceTable<RectF> rects;      // source rects in texels of an image
    ResourceTable<UiElement> trees;  // root of each element tree, with its subtree
    ResourceTable<UiAnimation> animations;
    ResourceTable<UiActionList> actionLists;
};

// The UI definition of the running game; null until it is loaded. Not owned by this pointer's
// readers.
extern UiResources* gUiResources;
