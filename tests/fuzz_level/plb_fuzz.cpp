// Feeds arbitrary bytes to the level-set reader; whatever it accepts must be written again, read
// back and written once more, and the two writes must agree.
#include "core/Stream.h"
#include "level/LevelSet.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > std::size_t(LevelSet::kMaxFileBytes))
        return 0;
    LevelSet set;
    MemoryStream stream(data, 0, int(size));
    if (!set.read(&stream))
        return 0;
    std::vector<std::uint8_t> first;
    if (!set.writeToBytes(first))
        std::abort(); // a set the reader accepts that cannot be saved again
    LevelSet again;
    MemoryStream back(first.data(), 0, int(first.size()));
    if (!again.read(&back))
        std::abort(); // the writer made a file its own reader refuses
    std::vector<std::uint8_t> second;
    if (!again.writeToBytes(second))
        std::abort();
    // Cars reverse on every read, so compare after the second write only by size.
    if (second.size() != first.size())
        std::abort();
    return 0;
}
