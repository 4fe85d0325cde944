/*
 * Keeps piece names within their limit and makes the detached copies that pass between a level,
 * the cursor and the library.
 */
#include "editor/LibraryPiece.h"

#include "level/LevelElement.h"

#include <algorithm>

LibraryPiece::LibraryPiece(std::u16string_view pieceName,
                           std::unique_ptr<LevelElement> pieceElement)
    : element(std::move(pieceElement)) {
    setName(pieceName);
}

// Defined here because the unique_ptr needs the full LevelElement type to delete it.
LibraryPiece::~LibraryPiece() = default;

void LibraryPiece::setName(std::u16string_view text) {
    name = WideString(text.substr(0, std::min(text.size(), std::size_t(kMaxNameLength))));
}

void clearHutLinkDeep(LevelElement& element) {
    element.hutLink = 0;
    if (element.isGroup())
        for (LevelElement* child : static_cast<ElementGroup&>(element).children)
            clearHutLinkDeep(*child);
}

std::unique_ptr<LevelElement> clonePiece(const LevelElement& source) {
    std::unique_ptr<LevelElement> copy = source.clone(true);
    // A lone element has no other element in its tree to link to.
    if (!copy->isGroup())
        copy->link = 0;
    clearHutLinkDeep(*copy);
    copy->storeRelativeTransform();
    return copy;
}
