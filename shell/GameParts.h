#pragma once

// The parts of the game that other modules build, plugged into the game object by the program:
// the asset loader on the worker thread, the build after loading on the main thread, and their
// halves of the shut-down. Each is optional; a missing part does nothing (a missing loader
// cannot start, so the game does not start). Main thread only.
//
// The loader reports through the flags of platform/WorkerThread.h: it stores everything it loads,
// then gLoaderDone (or gLoaderFailed) with release order; the game reads them with acquire order
// and touches nothing the loader fills before it sees gLoaderDone.
struct GameParts {
    // Clears gLoaderDone and gLoaderFailed and starts the load on the worker thread; false when it
    // cannot start.
    bool (*startLoader)() = nullptr;
    // The build, once, on the first step after the load is done (screens, UI, sound system).
    void (*buildAfterLoading)() = nullptr;
    // Shut-down, in the game's order (see Game::shutdown).
    void (*releaseLights)() = nullptr;   // the scene lights of the build
    void (*releaseProfiles)() = nullptr; // the player profiles (before the level records)
    void (*releaseTables)() = nullptr;   // the build's tables: triangle table, power-up HUD,
                                         // backdrop, undo history (after the level records)
    void (*saveSettings)() = nullptr;    // the game settings, only after a successful load
    void (*releaseWorld)() = nullptr;    // play field, block catalogue, every loaded resource
    void (*releaseEffects)() = nullptr;  // effect and hut resources
};

const GameParts& gameParts();
// Installs parts (copied).
void setGameParts(const GameParts& parts);
