/*
 * Loads the data archive on a worker thread and reports the outcome through two atomic flags.
 * startArchiveLoader clears the flags and starts the task, whose single step builds the path from
 * the start directory, runs loadDataArchiveStage and sets one flag. The archive object is local to
 * the stage, so the flag is what remains of it.
 */
#include "shell/ArchiveLoader.h"

#include <memory>
#include <string>

#include "core/DataArchive.h"
#include "core/Exception.h"
#include "os/files/Files.h"
#include "platform/WorkerThread.h"

namespace {

class ArchiveLoaderTask final : public WorkerThread {
public:
    ArchiveLoaderTask() : WorkerThread(nullptr) {}

    bool step() override {
        std::string path = os::startDirectory();
        if (!path.empty() && path.back() != '/') {
            path += '/';
        }
        path += kDataArchiveFile;
        // The flags are stored last, with release order: a reader that sees one sees the rest.
        if (loadDataArchiveStage(path.c_str())) {
            gLoaderDone.store(true, std::memory_order_release);
        } else {
            gLoaderFailed.store(true, std::memory_order_release);
        }
        return false;
    }
};

} // namespace

bool loadDataArchiveStage(const char* path) {
    DataArchive archive;
    const bool loaded = archive.load(path);
    archive.close();
    return loaded;
}

bool startArchiveLoader() {
    // Cleared before the thread exists, or a quick worker's result could be wiped.
    gLoaderDone.store(false, std::memory_order_release);
    gLoaderFailed.store(false, std::memory_order_release);
    try {
        WorkerThread::start(std::make_unique<ArchiveLoaderTask>());
    } catch (const RCException&) {
        return false;
    }
    return true;
}
