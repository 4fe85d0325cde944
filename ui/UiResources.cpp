#include "ui/UiResources.h"

#include "ui/UiAction.h"
#include "ui/UiAnimation.h"
#include "ui/UiElement.h"

UiResources* gUiResources = nullptr;

UiResources::~UiResources() {
    for (int i = 0; i < actionLists.count(); ++i) {
        delete actionLists.set(i, nullptr);
    }
    for (int i = 0; i < animations.count(); ++i) {
        delete animations.set(i, nullptr);
    }
    // All trees are detached before any is deleted: a tree may hang below an element of another
    // tree, and the game may have attached any of them below the UI root.
    for (int i = 0; i < trees.count(); ++i) {
        UiElement* const tree = trees.get(i);
        if (tree && tree->parent()) {
            tree->parent()->removeChild(tree);
        }
    }
    for (int i = 0; i < trees.count(); ++i) {
        delete trees.set(i, nullptr);
    }
    for (int i = 0; i < rects.count(); ++i) {
        delete rects.set(i, nullptr);
    }
    for (int i = 0; i < strings.count(); ++i) {
        delete[] strings.set(i, nullptr);
    }
}
