#pragma once

#include "core/PixelImage.h"
#include "core/String.h"
#include "level/Level.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Stream;

// A named pack of up to 15 levels in fixed slots: a built-in world, the final set, or one user
// level set. Stored as one ".plb" file (see LevelFile.h). The set owns its levels.
class LevelSet {
public:
    static constexpr int kSlotCount = 15;

    LevelSet() = default;
    ~LevelSet() { clear(); }
    LevelSet(const LevelSet&) = delete;
    LevelSet& operator=(const LevelSet&) = delete;

    // Deletes every level and empties every slot; count 0. Name and image stay.
    void clear();
    // The level in slot 0..14; null for an empty slot or a slot outside 0..14.
    Level* levelAt(int slot) const;
    // Stores a level (null empties the slot) and hands back the previous occupant; outside 0..14
    // it changes nothing and hands the given level back.
    std::unique_ptr<Level> setLevelAt(int slot, std::unique_ptr<Level> level);
    // Slot of the n-th occupied slot counting from 0; -1 when there are fewer.
    int slotOfNth(int n) const;
    // Number of occupied slots among slots 0..n-1.
    int countBefore(int n) const;
    // Moves the occupied slots to the front in their order.
    void compact();
    // Copies at most 30 characters (null gives an empty name); returns the number copied.
    int setName(const char16_t* text);

    // Writes the whole set in file form (big-endian). True on success, after which the set's and
    // its levels' modified flags are cleared and every level goes to the undo history; false
    // when the stream failed or a level would not fit its 16-bit length (the stream may then
    // hold a partial set).
    bool write(Stream& stream);
    // Empties the set and reads one from the stream (set to big-endian). True on success, with
    // the set not modified and showing the default preview image; false on any damage, with the
    // set empty again.
    bool read(Stream* stream);
    // Reads a set from a file on disk (at most kMaxFileBytes); false, with the set empty, when
    // it cannot be opened or read.
    bool loadFile(const char* path);
    // Saves the set to a file without ever leaving it half-written: the bytes go to a temporary
    // file in the same folder, which is synced and renamed over the old file. On failure the old
    // file is left whole, and the modified flags stay set.
    bool saveFile(const std::string& path);
    // The file form in memory, without touching any flag; false when a level does not fit.
    bool writeToBytes(std::vector<std::uint8_t>& out) const;

    // Largest level-set file read from disk: 15 levels of at most 64 KiB each, with room to spare.
    static constexpr long kMaxFileBytes = 16L * 1024 * 1024;

    int count = 0;
    Level* slots[kSlotCount] = {}; // owned
    WideString name;
    bool modified = false;
    // The set's picture, not owned: the default preview after a read.
    const PixelImage* image = nullptr;

private:
    void writeChunks(Stream& stream) const;
    void readChunks(Stream& stream);
    void readLevels(Stream& stream);
    void markSaved();
};

// The path of a user level set: "<startDirectory>/levels/<name>.plb" for a name typed by the
// player (leading spaces removed). Empty when the name is not a plain file name (separators,
// "." or "..", control characters, characters beyond 8 bits), so that a typed name never
// reaches outside the levels folder.
std::optional<std::string> userLevelSetPath(const std::string& startDirectory,
                                            std::u16string_view typedName);
