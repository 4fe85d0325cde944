#pragma once

#include <string>

namespace os {

// Reads the system clipboard's text as UTF-8 into out; false when there is none or it cannot be
// read. Replaceable for tests (setClipboardProvider).
using ClipboardProvider = bool (*)(std::string& utf8);

// Makes provider the source of clipboardText; null restores the system clipboard.
void setClipboardProvider(ClipboardProvider provider);

// The clipboard's text as 8-bit characters: the UTF-8 text decoded into code points, those up to
// 0xFF kept as one byte each, higher ones (and malformed bytes) dropped. False, with out empty,
// when no text is available (also when the window system is not running). Main thread only.
bool clipboardText(std::string& out);

// UTF-8 to the 8-bit form of clipboardText.
std::string utf8ToLatin1(const std::string& utf8);

} // namespace os
