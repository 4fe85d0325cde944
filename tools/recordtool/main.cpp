/*
 * Runs the record tool on the standard streams and returns its status.
 */
#include <cstdio>

#include "tools/recordtool/RecordTool.h"

int main(int argc, char** argv) {
    return runRecordTool(argc, argv, stdout, stderr);
}
