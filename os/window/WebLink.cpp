/*
 * Checks a link and hands it to the test launcher or to xdg-open. openWebLink collects ended
 * launchers first, then drops a link that isOpenableWebLink refuses, so neither launcher sees one.
 * The launcher and the list of started processes are shared without a lock.
 */
#include "os/window/WebLink.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace os {

namespace {

std::function<bool(const std::string&)> sLauncher;
std::vector<pid_t> sLaunchers; // started and not yet collected

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        // Only text is lowered, so prefix has to be lower case already.
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool spawnBrowser(const std::string& link) {
    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), const_cast<char*>(link.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    // Kept so that reapWebLinkLaunchers can collect the process; an uncollected child would stay
    // as a zombie.
    sLaunchers.push_back(pid);
    return true;
}

} // namespace

bool isOpenableWebLink(std::string_view link) {
    if (link.size() > kMaxWebLinkBytes) {
        return false;
    }
    std::size_t schemeLength = 0;
    if (startsWithNoCase(link, "https://")) {
        schemeLength = 8;
    } else if (startsWithNoCase(link, "http://")) {
        schemeLength = 7;
    } else {
        return false;
    }
    if (link.size() == schemeLength) {
        return false;
    }
    for (const char ch : link) {
        // Unsigned, so that bytes from 0x80 up do not count as negative and fail the test below.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

bool openWebLink(std::string_view link) {
    reapWebLinkLaunchers();
    if (!isOpenableWebLink(link)) {
        return false;
    }
    const std::string text(link);
    if (sLauncher) {
        return sLauncher(text);
    }
    return spawnBrowser(text);
}

void reapWebLinkLaunchers() {
    for (std::size_t i = 0; i < sLaunchers.size();) {
        int status = 0;
        const pid_t done = waitpid(sLaunchers[i], &status, WNOHANG);
        // ECHILD means there is no such child to wait for, so the entry goes too. After an erase i
        // stays, as the next entry has moved into its place.
        if (done == sLaunchers[i] || (done < 0 && errno == ECHILD)) {
            sLaunchers.erase(sLaunchers.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

void setWebLinkLauncherForTest(std::function<bool(const std::string& link)> launcher) {
    sLauncher = std::move(launcher);
}

} // namespace os
