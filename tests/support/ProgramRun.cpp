/*
 * Builds a shell command, reads its output through a pipe and decodes the wait status.
 */
#include "tests/support/ProgramRun.h"

#include <sys/wait.h>

#include <cstdio>

ProgramRun runProgram(const std::string& path, const std::string& arguments) {
    ProgramRun run;
    const std::string command = "'" + path + "' " + arguments + " 2>&1";
    std::FILE* const pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    std::size_t n = 0;
    // Read to end of file before pclose, so the program cannot stall on a full pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int wait = pclose(pipe);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return run;
}
