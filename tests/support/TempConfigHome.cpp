/*
 * Points XDG_CONFIG_HOME at a new mkdtemp folder on construction and undoes both on destruction.
 */
#include "tests/support/TempConfigHome.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

TempConfigHome::TempConfigHome() {
    const char* const old = std::getenv("XDG_CONFIG_HOME");
    // Unset and empty are different states: the flag lets the destructor remove a variable that
    // was absent before.
    m_hadOld = old != nullptr;
    if (old) {
        m_old = old;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tw-config-XXXXXX").string();
    m_path = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", m_path.c_str(), 1);
}

TempConfigHome::~TempConfigHome() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
    if (m_hadOld) {
        setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}
