/*
 * Keeps a fixed array of owned levels and the occupied count beside it, and moves whole sets
 * between memory and disk. Loading pulls the entire file into a buffer before parsing it; saving
 * serialises to a buffer before touching the disk, and only a completed write clears the modified
 * flags. Code that changes whether a slot is filled must adjust count too.
 */
#include "level/LevelSet.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "os/files/Files.h"

#include <algorithm>

void LevelSet::clear() {
    for (Level*& level : slots) {
        delete level;
        level = nullptr;
    }
    count = 0;
}

Level* LevelSet::levelAt(int slot) const {
    return (slot >= 0 && slot < kSlotCount) ? slots[slot] : nullptr;
}

std::unique_ptr<Level> LevelSet::setLevelAt(int slot, std::unique_ptr<Level> level) {
    if (slot < 0 || slot >= kSlotCount)
        return level;
    // Takes ownership of the old occupant before the slot is overwritten. Swapping one level for
    // another leaves count alone.
    std::unique_ptr<Level> previous(slots[slot]);
    if (!previous && level)
        ++count;
    else if (previous && !level)
        --count;
    slots[slot] = level.release();
    return previous;
}

// The countdown moves only on occupied slots: with 0, 3 and 7 filled, n = 1 gives 3. A negative n
// gives -1.
int LevelSet::slotOfNth(int n) const {
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slots[slot] && n-- == 0)
            return slot;
    return -1;
}

int LevelSet::countBefore(int n) const {
    int occupied = 0;
    for (int slot = 0; slot < std::min(n, int(kSlotCount)); ++slot)
        if (slots[slot])
            ++occupied;
    return occupied;
}

void LevelSet::compact() {
    int to = 0;
    for (int from = 0; from < kSlotCount; ++from) {
        if (!slots[from])
            continue;
        Level* level = slots[from];
        // Cleared before the store because from and to may be the same slot; the other order would
        // lose the level.
        slots[from] = nullptr;
        slots[to++] = level;
    }
}

int LevelSet::setName(const char16_t* text) {
    if (!text) {
        name.assign(u"");
        return 0;
    }
    std::u16string_view view(text, std::size_t(wideLength(text)));
    if (view.size() > std::size_t(kMaxNameLength))
        view = view.substr(0, std::size_t(kMaxNameLength));
    name = WideString(view);
    return int(view.size());
}

void LevelSet::markSaved() {
    modified = false;
    for (Level* level : slots) {
        if (!level)
            continue;
        level->modified = false;
        if (levelServices().pushUndo)
            levelServices().pushUndo(*level);
    }
}

bool LevelSet::loadFile(const char* path) {
    clear();
    name.assign(u"");
    if (!path)
        return false;
    std::unique_ptr<FileStream> file = openFileStream(os::mapDataPath(path).c_str(), false);
    if (!file)
        return false;
    // The size is bounded before it decides the allocation; an empty file counts as a failure.
    const int size = file->remaining();
    if (size <= 0 || long(size) > kMaxFileBytes)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    try {
        file->readBytes(bytes.data(), size);
    } catch (const IOException&) {
        return false;
    }
    file.reset();
    MemoryStream stream(bytes.data(), 0, size);
    return read(&stream);
}

bool LevelSet::saveFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!writeToBytes(bytes))
        return false;
    if (!os::writeFileAtomically(os::mapDataPath(path), bytes.data(), bytes.size()))
        return false;
    markSaved();
    return true;
}

std::optional<std::string> userLevelSetPath(const std::string& startDirectory,
                                            std::u16string_view typedName) {
    while (!typedName.empty() && typedName.front() == u' ')
        typedName.remove_prefix(1);
    std::string narrow;
    for (const char16_t c : typedName) {
        // Tested before narrowing, since the cast could turn a harmless character into a
        // separator: 0x12F would become 0x2F, a slash.
        if (c > 0xFF)
            return std::nullopt;
        narrow.push_back(char(c));
    }
    if (!os::isConfinedName(narrow))
        return std::nullopt;
    std::string path = startDirectory;
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path + "levels/" + narrow + ".plb";
}
