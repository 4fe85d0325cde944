#include "tests/game_play/ScratchFolders.h"

#include <cstdlib>
#include <filesystem>

#include "os/files/Files.h"

namespace {

std::string makeTempFolder(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
    return mkdtemp(pattern.data());
}

} // namespace

ScratchFolders::ScratchFolders()
    : m_start(makeTempFolder("tw-play-start")), m_config(makeTempFolder("tw-play-config")),
      m_oldStart(os::startDirectory()) {
    setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    std::filesystem::create_directory(m_start + "/profiles");
    os::setStartDirectory(m_start);
}

ScratchFolders::~ScratchFolders() {
    os::setStartDirectory(m_oldStart);
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(m_start, ignored);
    std::filesystem::remove_all(m_config, ignored);
}
