/*
 * Starts the archive loader with a missing, a packed and a damaged archive, and checks which of
 * its two global flags is raised. The loader works in the background, so each case polls the flags
 * before reading the outcome.
 */
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/ArchiveWriter.h"
#include "os/files/Files.h"
#include "platform/WorkerThread.h"
#include "shell/ArchiveLoader.h"
#include "tests/shell/GameTestSupport.h"

namespace {

// Waits (up to 5 s) for the loader to report.
bool waitForLoader() {
    for (int i = 0; i < 500; ++i) {
        if (gLoaderDone.load(std::memory_order_acquire) ||
            gLoaderFailed.load(std::memory_order_acquire)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class ArchiveLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        gQuitThreads = false;
        os::setStartDirectory(folder.path());
    }
    TempConfigHome folder; // an empty scratch folder as the start directory
};

TEST_F(ArchiveLoaderTest, OutcomeFollowsTheArchive) {
    struct Case {
        const char* name;
        int archive; // 0 none, 1 packed from a folder, 2 damaged
        bool done;
    };
    const Case cases[] = {
        {"missing", 0, false},
        {"packed", 1, true},
        {"damaged", 2, false},
    };
    const std::string archivePath = folder.path() + "/" + kDataArchiveFile;
    const std::string content = folder.path() + "/content";
    std::filesystem::create_directories(content + "/sfx");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is packed.
    std::ofstream(content + "/sfx/a.txt") << "hello";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(archivePath);
        if (c.archive == 1) {
            std::string error;
            ASSERT_TRUE(packArchive(content, archivePath, error)) << error;
        } else if (c.archive == 2) {
            // The first two bytes are the gzip signature, so the failure has to come from what
            // follows them.
            std::ofstream(archivePath, std::ios::binary) << "\x1f\x8b damaged";
        }
        ASSERT_TRUE(startArchiveLoader());
        ASSERT_TRUE(waitForLoader());
        EXPECT_EQ(gLoaderDone.load(), c.done);
        // The flags keep their values between cases, so "damaged" passes only if starting the
        // loader clears the done flag that "packed" raised.
        EXPECT_EQ(gLoaderFailed.load(), !c.done);
    }
}

} // namespace
