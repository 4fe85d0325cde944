#pragma once

#include "game/PlayCatalogue.h"
#include "tools/probe_support/DataBlockCatalogue.h"

#include <memory>
#include <string>

// The block catalogue of the built data as play sees it, for the benchmarks that play the busy
// level without the game's loader: the block catalogue read from a data folder (see
// DataBlockCatalogue) and, made from it by the game's own makePlayCatalogue, the hull of every
// block type and the play record of every material. Needs a current renderer for the
// block textures.
class BusyCatalogue {
public:
    BusyCatalogue() = default;
    BusyCatalogue(const BusyCatalogue&) = delete;
    BusyCatalogue& operator=(const BusyCatalogue&) = delete;
    // Uninstalls what it installed.
    ~BusyCatalogue();

    // Loads from dataDir and installs the hulls as the play catalogue and the catalogue for
    // brick drawing and level files. False with error set when the data does not load.
    bool load(const std::string& dataDir, std::string& error);
    const HullCatalogue& hulls() const { return *m_hulls; }

private:
    DataBlockCatalogue m_data;
    std::unique_ptr<HullCatalogue> m_hulls;
};

// The data folder the benchmarks read: the build's own unless TW_DATA_DIR names another.
std::string benchDataDir();
