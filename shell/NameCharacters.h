#pragma once

#include <string_view>

// The characters a player may type into a profile or file name (8-bit, Latin-1): space, full
// stop, 0-9, A-Z, underscore, a-z and 50 accented Latin-1 letters; 115 characters, each once.
// No path separator, control character or quote is among them, so a name made only of them is a
// plain file-name stem.
extern const char kNameCharacters[];
// The characters of a level's name: the same followed by the apostrophe (116 characters).
extern const char kLevelNameCharacters[];

// True when c is one of kNameCharacters.
bool isNameCharacter(char c);
// True when name is 1..maxLength characters, all of kNameCharacters.
bool isPlainName(std::string_view name, int maxLength);
