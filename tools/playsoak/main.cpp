/*
 * Sends the arguments to runBusySoak when --busy appears anywhere among them, otherwise to
 * runPlaySoak.
 */
#include "tools/playsoak/BusySoak.h"
#include "tools/playsoak/PlaySoak.h"

#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--busy") == 0)
            return runBusySoak(argc, argv);
    return runPlaySoak(argc, argv);
}
