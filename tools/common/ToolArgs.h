#pragma once

#include <cstdio>
#include <cstring>

// The command line of the tools that take one output folder (the content generators), and the
// usage of every tool. Header only: every tool includes it without a library of its own.

// Whether arg asks for the usage: "--help" or "-h".
inline bool isHelpArgument(const char* arg) {
    return arg != nullptr && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0);
}

// Prints "usage: " and usage. Asked for (--help): to stdout, exit status 0; after a wrong
// argument: to stderr, exit status 2. Returns the status.
inline int printUsage(const char* usage, bool asked) {
    std::fprintf(asked ? stdout : stderr, "usage: %s\n", usage);
    return asked ? 0 : 2;
}

// The output folder of a generator: argv[1] when it is the only argument and does not start with
// '-' (so "--help" or a mistyped option never becomes a folder). Otherwise prints the usage,
// sets exitStatus as printUsage returns it, and returns null.
inline const char* outputFolderArgument(int argc, char** argv, const char* usage,
                                        int& exitStatus) {
    if (argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0') {
        return argv[1];
    }
    exitStatus = printUsage(usage, argc == 2 && isHelpArgument(argv[1]));
    return nullptr;
}
