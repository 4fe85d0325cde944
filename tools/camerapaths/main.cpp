/*
 * Hands the command line to runCameraPaths and exits with its status.
 */
#include "tools/camerapaths/CameraPaths.h"

int main(int argc, char** argv) {
    return runCameraPaths(argc, argv);
}
