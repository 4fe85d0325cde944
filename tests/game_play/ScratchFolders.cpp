/*
 * Creates a uniquely named start directory, makes it current and deletes it again on destruction;
 * the earlier start directory is read before the switch, so the destructor can put it back before
 * deleting.
 */
#include "tests/game_play/ScratchFolders.h"

#include <cstdlib>
#include <filesystem>

#include "os/files/Files.h"

namespace {

std::string makeTempFolder(const char* stem) {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
    return mkdtemp(pattern.data());
}

} // namespace

ScratchFolders::ScratchFolders()
    : m_start(makeTempFolder("tw-play-start")), m_oldStart(os::startDirectory()) {
    std::filesystem::create_directory(m_start + "/profiles");
    os::setStartDirectory(m_start);
}

ScratchFolders::~ScratchFolders() {
    os::setStartDirectory(m_oldStart);
    // With an error code, a failed deletion does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_start, ignored);
}
