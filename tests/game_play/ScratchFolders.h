#pragma once

#include "tests/support/TempConfigHome.h"

#include <string>

// A start directory with an empty "profiles" folder and a settings folder (XDG_CONFIG_HOME),
// both made in the temporary folder and current while the object lives; removed with it, the
// earlier start directory and settings folder put back.
class ScratchFolders {
public:
    ScratchFolders();
    ~ScratchFolders();
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

    const std::string& startDirectory() const { return m_start; }

private:
    TempConfigHome m_config;
    std::string m_start;
    std::string m_oldStart;
};
