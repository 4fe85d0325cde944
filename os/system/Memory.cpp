#include "os/system/Memory.h"

#include <malloc.h>

namespace os {

bool keepLargeBlocksSeparate() {
    // A fixed threshold also ends the allocator's raising of it.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kSeparateBlockBytes)) == 1;
}

} // namespace os
