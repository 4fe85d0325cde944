#pragma once

#include "core/String.h"

#include <vector>

// Sorted names of the regular files that match a wildcard pattern such as "levels/*.plb" (the
// folder defaults to the working folder; backslashes separate folders too; the folder is found and
// the names are matched without regard to case). The last four characters (the
// extension) are cut unless keepExtension; names shorter than four characters are kept whole.
// Sorted case-insensitively, ties broken by a plain byte comparison so the order is stable.
std::vector<String> listFiles(const char* pattern, bool keepExtension);
// The same as 16-bit text, each byte widened by zero extension.
std::vector<WideString> listFilesWide(const char* pattern, bool keepExtension);

// Sort comparators: case-insensitive, <0, 0 or >0.
int compareFileNames(const String& a, const String& b);
int compareWideFileNames(const WideString& a, const WideString& b);
