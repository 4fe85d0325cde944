// Large blocks freed between small ones that stay go back to the system.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "os/system/Memory.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif
#else
constexpr bool kSanitizerAllocator = false;
#endif

// The resident set of this process, in bytes.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// What loading does: a large block made and freed (which, left to itself, the allocator takes
// as the size to serve from its heap from then on), then large blocks each followed by a small
// one that stays, then the large ones freed.
TEST(LargeBlocks, FreedOnesLeaveTheResidentSetWhileSmallOnesBetweenThemStay) {
    if (kSanitizerAllocator) {
        GTEST_SKIP() << "a sanitizer's allocator holds freed blocks on purpose";
    }
    ASSERT_TRUE(os::keepLargeBlocksSeparate());
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    constexpr int kBlocks = 32;
    {
        const std::unique_ptr<char[]> first(new char[kBlock]);
        std::memset(first.get(), 1, kBlock);
    }
    const long before = residentBytes();
    std::vector<std::unique_ptr<char[]>> large;
    std::vector<std::unique_ptr<char[]>> small;
    for (int i = 0; i < kBlocks; ++i) {
        large.emplace_back(new char[kBlock]);
        std::memset(large.back().get(), 1, kBlock);
        small.emplace_back(new char[64]);
        small.back()[0] = 1;
    }
    const long filled = residentBytes();
    large.clear();
    const long after = residentBytes();
    ASSERT_GT(filled - before, long{kBlocks - 2} * long{kBlock});
    EXPECT_LT(after - before, 2 * long{kBlock});
}

} // namespace
