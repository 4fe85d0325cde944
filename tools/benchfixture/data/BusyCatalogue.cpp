/*
 * Reads the block data, has makePlayCatalogue build the hulls from it and installs both
 * catalogues, the play one being withdrawn on destruction.
 */
#include "tools/benchfixture/data/BusyCatalogue.h"

#include "shell/PlayBuild.h"

#include <cstdlib>

BusyCatalogue::~BusyCatalogue() {
    // A play catalogue installed later by someone else is left alone.
    if (m_hulls && playCatalogue() == m_hulls.get())
        setPlayCatalogue(nullptr);
}

bool BusyCatalogue::load(const std::string& dataDir, std::string& error) {
    if (!m_data.load(dataDir, "benchfixture", error))
        return false;
    m_hulls = makePlayCatalogue(m_data.catalogue());
    m_data.catalogue().install();
    setPlayCatalogue(m_hulls.get());
    return true;
}

std::string benchDataDir() {
    const char* const named = std::getenv("TW_DATA_DIR");
    return named && *named ? named : TW_DEFAULT_DATA_DIR;
}
