/*
 * Walks element trees recursively to change block types, materials, tints and hut links, or to
 * find the first block. The setters share one parents-first walk, while copying types steps
 * through two trees side by side.
 */
#include "editor/PaletteTrees.h"

#include "level/BlockIds.h"
#include "level/LevelElement.h"

#include <algorithm>
#include <utility>

namespace {

// Calls f on the element and on every element and group below it, parents first.
template <class F> void forEachInTree(LevelElement& element, const F& f) {
    f(element);
    if (element.isGroup())
        for (LevelElement* child : static_cast<ElementGroup&>(element).children)
            forEachInTree(*child, f);
}

// Walks both trees in step; false once their shapes part.
bool copyTypesInStep(const LevelElement& from, LevelElement& to) {
    // Types copied before a mismatch stay; the false result then stops every level above from
    // going on.
    if (from.isGroup() != to.isGroup())
        return false;
    if (!from.isGroup()) {
        to.type = from.type;
        return true;
    }
    const auto& source = static_cast<const ElementGroup&>(from).children;
    const auto& target = static_cast<ElementGroup&>(to).children;
    // With three source children and two target children, both pairs are copied before the unequal
    // counts return false.
    const std::size_t n = std::min(source.size(), target.size());
    for (std::size_t i = 0; i < n; ++i)
        if (!copyTypesInStep(*source[i], *target[i]))
            return false;
    return source.size() == target.size();
}

} // namespace

void setBlockTypeDeep(LevelElement& element, std::uint16_t type) {
    forEachInTree(element, [type](LevelElement& e) { e.type = type; });
}

void setMaterialDeep(LevelElement& element, std::uint16_t material) {
    forEachInTree(element, [material](LevelElement& e) { e.material = material; });
}

void setColorDeep(LevelElement& element, std::uint32_t colour) {
    forEachInTree(element, [colour](LevelElement& e) { e.tint = colour; });
}

void copyBlockTypes(const LevelElement& from, LevelElement& to) {
    copyTypesInStep(from, to);
}

const LevelElement* firstBlock(const LevelElement& element) {
    if (!element.isGroup())
        return &element;
    // An empty group gives null, and the search moves on to its next sibling.
    for (const LevelElement* child : static_cast<const ElementGroup&>(element).children)
        if (const LevelElement* leaf = firstBlock(*child))
            return leaf;
    return nullptr;
}

LevelElement* firstBlock(LevelElement& element) {
    // Casting const away is sound because the argument itself came in as non-const.
    return const_cast<LevelElement*>(firstBlock(std::as_const(element)));
}

void clearHutLinksOfNonTargets(LevelElement& element) {
    forEachInTree(element, [](LevelElement& e) {
        // Groups are tested apart from the type because setBlockTypeDeep writes it to them too, so
        // a group can carry the Rail Target type.
        if (e.isGroup() || e.type != kRailTargetType)
            e.hutLink = 0;
    });
}
