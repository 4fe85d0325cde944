#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text helpers of the UI compiler.

// Standard base64 (with '=' padding) of bytes.
std::string encodeBase64(const std::vector<std::uint8_t>& bytes);
// Decodes standard base64 (padding optional, no other characters); false on anything else.
bool decodeBase64(const std::string& text, std::vector<std::uint8_t>& out);
// A source text literal for 16-bit text: printable characters as UTF-8, quotes, backslashes and
// control or surrogate units as escapes.
std::string quoteText(const std::u16string& text);
