#pragma once

#include "editor/EditorState.h"
#include "level/Level.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Every editor case runs in a scratch start folder holding an empty "levels/library" folder,
// removed afterwards, with an empty undo history installed into the level model and an edited
// level of its own (state.editedLevel, also the current level), deleted afterwards.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A free element of nx x ny x nz bricks of size 1 at (x, y, z) (y its bottom), in the
    // edited level.
    LevelElement* addElement(float x, float z, float y = 0.0f, int nx = 1, int ny = 1, int nz = 1);
    // A permanent group of the edited level holding the given items.
    ElementGroup* addGroup(std::initializer_list<LevelElement*> members);

    std::string libraryFile(const std::string& name) const;

    EditorState state;
    std::string startDir;

private:
    std::string m_oldStart;
};

// The bytes of a file, empty when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Bytes from hex digits; spaces are ignored.
std::vector<std::uint8_t> fromHex(const std::string& hex);
// Number of elements and groups of the tree.
int treeSize(const LevelElement& e);
