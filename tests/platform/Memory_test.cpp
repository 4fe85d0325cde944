// Large blocks freed between small ones that stay go back to the system.

#include <gtest/gtest.h>

#include <sys/resource.h>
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

// Page faults this process has taken that needed no disk.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Makes, fills and frees a block of the window frame's size many times, as a frame's present
// does in full screen, and returns the page faults that took. Volatile stores keep the compiler
// from leaving out the block.
long faultsOfRepeatedFrames(std::size_t bytes, int frames) {
    const long before = minorFaults();
    for (int i = 0; i < frames; ++i) {
        const std::unique_ptr<char[]> frame(new char[bytes]);
        volatile char* const pages = frame.get();
        for (std::size_t at = 0; at < bytes; at += 4096) {
            pages[at] = char(i);
        }
    }
    return minorFaults() - before;
}

TEST(LargeBlocks, AfterLoadingABlockMadeAndFreedEveryFrameReusesItsPages) {
    if (kSanitizerAllocator) {
        GTEST_SKIP() << "a sanitizer's allocator holds freed blocks on purpose";
    }
    constexpr std::size_t kFrame = std::size_t{1280} * 1024 * 4;
    constexpr int kFrames = 20;
    constexpr long kPagesPerFrame = long{kFrame / 4096};
    ASSERT_TRUE(os::keepLargeBlocksSeparate());
    // Separate: every frame maps its block again and faults each page in.
    EXPECT_GT(faultsOfRepeatedFrames(kFrame, kFrames), (kFrames - 2) * kPagesPerFrame);
    ASSERT_TRUE(os::reuseLargeBlocks());
    // Reused: the pages are faulted in once (twice at most, as the heap grows to take it).
    EXPECT_LT(faultsOfRepeatedFrames(kFrame, kFrames), 3 * kPagesPerFrame);
    ASSERT_TRUE(os::keepLargeBlocksSeparate());
}

} // namespace
