// Feeds arbitrary bytes to the piece file reader; whatever it accepts is written again, and the
// written bytes must read back and write to the same bytes.
#include "editor/LibraryFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool oldForm = false;
    const std::unique_ptr<LibraryPiece> piece = readLibraryPieceBytes(data, size, oldForm);
    if (!piece)
        return 0;
    std::vector<std::uint8_t> first;
    if (!libraryPieceBytes(*piece, first))
        std::abort(); // a piece that was read always has its element
    bool again = false;
    const std::unique_ptr<LibraryPiece> back = readLibraryPieceBytes(first.data(), first.size(), again);
    if (!back || again)
        std::abort(); // the writer made a file its own reader refuses, or an old form
    std::vector<std::uint8_t> second;
    if (!libraryPieceBytes(*back, second) || second != first)
        std::abort();
    return 0;
}
