#pragma once

#include <string>

// A fresh, empty $XDG_CONFIG_HOME (where the settings store and the registry keys live) for the
// lifetime of the object; the folder is removed and the previous value comes back after.
class TempConfigHome {
public:
    TempConfigHome();
    ~TempConfigHome();
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
};
