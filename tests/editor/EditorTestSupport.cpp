/*
 * Gives each editor case its own world: a scratch start folder, an undo history and a level, part
 * of it reached through globals that outlive a case. Setup installs these and teardown takes them
 * down again, clearing what may point into the level before deleting it. The builders put elements
 * and groups into that level and hand back plain pointers, while the level keeps ownership. The
 * free functions move bytes between files, hex text and vectors, and count element trees.
 */
#include "tests/editor/EditorTestSupport.h"

#include "editor/UndoHistory.h"
#include "level/LevelEditing.h"
#include "os/files/Files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

void EditorTest::SetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tw-editor-start").string() + "-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs a writable buffer; startDir
    // takes a copy of the result.
    startDir = mkdtemp(pattern.data());
    std::filesystem::create_directories(startDir + "/levels/library");
    // Read before it is replaced, so that TearDown can put it back.
    m_oldStart = os::startDirectory();
    os::setStartDirectory(startDir);
    installUndoHistory();
    resetUndo(nullptr);
    state.editedLevel = new Level();
    setCurrentLevel(state.editedLevel);
}

void EditorTest::TearDown() {
    state.selectedPreview.reset();
    state.placingGhost.reset();
    setHandleElement(nullptr);
    setCurrentLevel(nullptr);
    // Deletes whichever level is edited by now, which after an undo is not the one SetUp made.
    delete state.editedLevel;
    state.editedLevel = nullptr;
    freeUndoHistory();
    // Services and the forced commit failure are global; resetting them keeps one case's settings
    // out of the next.
    setLevelServices(LevelServices());
    os::setAtomicCommitFailureForTests(false);
    os::setStartDirectory(m_oldStart);
    std::error_code ignored;
    // The overload with an error code does not throw when the folder cannot be removed.
    std::filesystem::remove_all(startDir, ignored);
}

// Height comes after z in the arguments but is stored as y: addElement(3, 2) stands at (3, 0, 2).
LevelElement* EditorTest::addElement(float x, float z, float y, int nx, int ny, int nz) {
    std::unique_ptr<LevelElement> e(new LevelElement());
    e->type = 1;
    e->nx = std::int16_t(nx);
    e->ny = std::int16_t(ny);
    e->nz = std::int16_t(nz);
    e->extent = {float(nx), float(ny), float(nz)};
    e->position = {x, y, z};
    e->storeRelativeTransform();
    // Taken before the move, which leaves e empty.
    LevelElement* const added = e.get();
    state.editedLevel->insertByHeight(std::move(e), true);
    return added;
}

ElementGroup* EditorTest::addGroup(std::initializer_list<LevelElement*> members) {
    std::unique_ptr<ElementGroup> group(new ElementGroup(32));
    for (LevelElement* member : members)
        group->toggleMember(member, false);
    ElementGroup* const added = group.get();
    state.editedLevel->addGroup(std::move(group), false, false);
    return added;
}

std::string EditorTest::libraryFile(const std::string& name) const {
    return startDir + "/levels/library/" + name;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Joins digits in pairs, with high at -1 while a first digit is awaited. "4f" gives 4, then 15,
// and 4 << 4 | 15 = 0x4f. Characters are not checked, so the text may hold only hex digits and
// spaces.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char c : hex) {
        if (c == ' ')
            continue;
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(std::uint8_t(high << 4 | digit));
            high = -1;
        }
    }
    return bytes;
}

// A group counts itself as well: one holding two elements gives 3.
int treeSize(const LevelElement& e) {
    int n = 1;
    if (e.isGroup())
        for (const LevelElement* child : static_cast<const ElementGroup&>(e).children)
            n += treeSize(*child);
    return n;
}
