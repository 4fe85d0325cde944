#pragma once

#include <functional>
#include <string>
#include <string_view>

// Opening a web address in the user's browser. Addresses come from the settings store, which any
// local program can write, so only plain web links are opened: "http://" or "https://" (any
// case) followed by at least one character, no control characters (bytes below 0x20 and 0x7F)
// and no spaces, at most kMaxWebLinkBytes bytes. The browser is started as xdg-open with the link
// as its one argument, without a shell.
namespace os {

constexpr std::size_t kMaxWebLinkBytes = 2047;

// Whether link may be opened (see above).
bool isOpenableWebLink(std::string_view link);
// Opens link when it may be opened; false when refused or the browser cannot be started. Does
// not wait for the browser; finished launchers are collected by later calls (and by
// reapWebLinkLaunchers).
bool openWebLink(std::string_view link);
// Collects launchers that have ended, without waiting.
void reapWebLinkLaunchers();

// Replaces the launcher (test hook): receives every link that passed the check; returns whether
// it was started. Empty: the real launcher.
void setWebLinkLauncherForTest(std::function<bool(const std::string& link)> launcher);

} // namespace os
