#pragma once

#include <cstdint>

class LevelElement;

// What the block panel does to a whole element tree: an element, or a group with everything it
// holds at any depth.

// Set the field on every element and every group of the tree.
void setBlockTypeDeep(LevelElement& element, std::uint16_t type);
void setMaterialDeep(LevelElement& element, std::uint16_t material);
void setColorDeep(LevelElement& element, std::uint32_t colour);
// Copies the block type leaf by leaf (elements that are not groups, depth first) from one tree
// to another of the same shape; where the shapes part, the rest of `to` is left as it is.
void copyBlockTypes(const LevelElement& from, LevelElement& to);
// The first element that is not a group, depth first; null when the tree holds none.
LevelElement* firstBlock(LevelElement& element);
const LevelElement* firstBlock(const LevelElement& element);
// Clears the hut link of every element of the tree that is not a Rail Target: only a Rail Target
// can lock a hut, so a block that was turned into something else lets go of its hut, while the
// Rail Targets of the tree keep theirs.
void clearHutLinksOfNonTargets(LevelElement& element);
