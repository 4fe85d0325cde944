#pragma once

#include <string>

// What a program run by runProgram did.
struct ProgramRun {
    int status = -1;    // its exit status; -1 when it could not be started or did not exit
    std::string output; // what it wrote to stdout and stderr, in one stream
};

// Runs the program at path (quoted for the shell) with arguments (taken by the shell as they
// are) and waits for it to end.
ProgramRun runProgram(const std::string& path, const std::string& arguments);
