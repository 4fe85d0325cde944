#include "os/system/Memory.h"

#include <malloc.h>

namespace os {

bool keepLargeBlocksSeparate() {
    // A fixed threshold also ends the allocator's raising of it; the free top of the heap goes
    // back to the system past the allocator's first 128 KiB, as it does at the start.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kSeparateBlockBytes)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, 128 * 1024) == 1;
}

bool reuseLargeBlocks() {
    // The free top of the heap is kept up to twice that, as the allocator's own raising would
    // keep it: a block freed at the top is not given back only to be asked for again.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kReusedBlockBytes)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kReusedBlockBytes)) == 1;
}

} // namespace os
