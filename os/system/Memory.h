#pragma once

#include <cstddef>

// How the allocator holds the program's large blocks.
namespace os {

// Blocks of this many bytes or more are mappings of their own (see keepLargeBlocksSeparate).
constexpr std::size_t kSeparateBlockBytes = 256 * 1024;

// Makes every block of kSeparateBlockBytes or more a mapping of its own, which goes back to the
// system when it is freed. Loading makes and frees many large blocks (decoded images, texture
// and vertex copies, buffers that grow); by default the allocator raises its threshold to the
// largest block freed so far, later large blocks then come from the heap, and the heap keeps for
// good the pages of those freed between small blocks still in use. Call it first in main. False
// when the allocator does not take the setting (a sanitizer's allocator, for one); memory use is
// all that changes then.
bool keepLargeBlocksSeparate();

} // namespace os
