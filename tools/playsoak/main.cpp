#include "tools/playsoak/PlaySoak.h"

int main(int argc, char** argv) {
    return runPlaySoak(argc, argv);
}
