/*
 * Holds the character tables for typed names and checks names against the first of them, byte by
 * byte. Because isPlainName uses isNameCharacter, a level name with an apostrophe fails it
 * although kLevelNameCharacters contains that character.
 */
#include "shell/NameCharacters.h"

#include <cstring>

// One table: the level-name characters are the name characters and the apostrophe. Adjacent
// literals keep each hex escape to its two digits.
#define TW_NAME_CHARACTERS                                                                         \
    " .0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"                            \
    "\xC0\xC1\xC2\xC3\xC4"                                                                         \
    "\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"                                                     \
    "\xD1\xD2\xD3\xD4\xD5\xD6"                                                                     \
    "\xD9\xDA\xDB\xDC"                                                                             \
    "\xDF\xE0\xE1\xE2\xE3\xE4"                                                                     \
    "\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"                                                         \
    "\xF1\xF2\xF3\xF4\xF5\xF6"                                                                     \
    "\xF9\xFA\xFB\xFC"
const char kNameCharacters[] = TW_NAME_CHARACTERS;
const char kLevelNameCharacters[] = TW_NAME_CHARACTERS "'";
#undef TW_NAME_CHARACTERS

bool isNameCharacter(char c) {
    // strchr also finds the terminating zero of the table, so a zero character has to be ruled out
    // first.
    return c != '\0' && std::strchr(kNameCharacters, c) != nullptr;
}

bool isPlainName(std::string_view name, int maxLength) {
    // The limit counts bytes, which equal characters in Latin-1. maxLength must not be negative,
    // since the cast would turn -1 into the largest size.
    if (name.empty() || name.size() > std::size_t(maxLength)) {
        return false;
    }
    for (const char c : name) {
        if (!isNameCharacter(c)) {
            return false;
        }
    }
    return true;
}
