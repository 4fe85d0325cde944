#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/system/Clock.h"

// A counter the test moves by hand. Sleeping records the wanted time and moves the counter on by
// it, as a real sleep would.
class FakeTime : public os::TimeSource {
public:
    FakeTime() { os::setTimeSource(this); }
    ~FakeTime() override { os::setTimeSource(nullptr); }

    std::uint64_t counter() override { return now; }
    std::uint64_t frequency() override { return countsPerSecond; }
    void sleep(int ms) override {
        sleeps.push_back(ms);
        if (ms > 0) {
            now += std::uint64_t(ms) * 1000u;
        }
    }
    void advanceMs(int ms) { now += std::uint64_t(ms) * 1000u; }

    std::uint64_t now = 0;
    std::uint64_t countsPerSecond = os::kCounterFrequency;
    std::vector<int> sleeps;
};

// A fresh, empty $XDG_CONFIG_HOME for the test's lifetime; the previous value comes back after.
class TempConfigHome {
public:
    TempConfigHome() {
        const char* const old = std::getenv("XDG_CONFIG_HOME");
        m_hadOld = old != nullptr;
        if (old) {
            m_old = old;
        }
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tw-platform-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
        setenv("XDG_CONFIG_HOME", m_path.c_str(), 1);
    }
    ~TempConfigHome() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        if (m_hadOld) {
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
};
