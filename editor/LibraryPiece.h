#pragma once

#include "core/String.h"
#include "editor/PaletteCategory.h"

#include <memory>
#include <string>
#include <string_view>

class LevelElement;

// One saved piece of a level: an element or a group of elements with a name, stored in a file
// of its own in the block library (see LibraryFile.h) and listed in the block palette's library
// category.
struct LibraryPiece {
    // Names longer than this are cut.
    static constexpr int kMaxNameLength = 32;

    LibraryPiece() = default;
    // A piece of the given name that owns element.
    LibraryPiece(std::u16string_view pieceName, std::unique_ptr<LevelElement> pieceElement);
    ~LibraryPiece();
    LibraryPiece(const LibraryPiece&) = delete;
    LibraryPiece& operator=(const LibraryPiece&) = delete;

    // Keeps at most kMaxNameLength units of text.
    void setName(std::u16string_view text);

    WideString name; // what the palette shows; the name stored inside the file
    std::unique_ptr<LevelElement> element; // owned, never part of a level
    // The file's own name in the library folder ("Arch.twl"), set when the piece was loaded or
    // saved; empty before. Files are rewritten and removed by this name, never by `name`, which
    // comes from inside the file.
    std::string fileName;
};

using LibraryCategory = PaletteCategory<LibraryPiece>;

// The copy in which a piece or the cursor block goes into a level, or a selection goes into a
// piece: every link that names an element of the same tree names that element's copy, every
// other link is dropped (a single element keeps no link), and every hut link is cleared. The
// copy has new ids and its relative placements stored.
std::unique_ptr<LevelElement> clonePiece(const LevelElement& source);
// Clears the hut link of an element and of every element inside a group.
void clearHutLinkDeep(LevelElement& element);
