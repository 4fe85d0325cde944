#pragma once

#include <cstdio>

// The record tool's commands; see the usage text in RecordTool.cpp. Output goes to out, reasons
// for failure to err. Returns the process exit status: 0 when the records are as the game wants
// them, 1 when something is damaged, refused or would be corrected, 2 for a usage error.
int runRecordTool(int argc, char** argv, std::FILE* out, std::FILE* err);
