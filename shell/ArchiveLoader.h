#pragma once

// The asset loader's first stage: the data archive "data.bwp" of the start directory, loaded and
// checked on the worker thread. A missing or damaged archive fails the load (gLoaderFailed); an
// archive that loads completes it (gLoaderDone). The archive is closed again when the stage ends,
// as the whole loader closes it once it has read everything.
constexpr const char* kDataArchiveFile = "data.bwp";

// Clears gLoaderDone and gLoaderFailed and starts the stage on a new worker thread; false when no
// thread can be started (both flags stay clear).
bool startArchiveLoader();
// The stage itself, on the calling thread: true when the archive at path loads.
bool loadDataArchiveStage(const char* path);
