#pragma once
#include <string>

// The command line: usage, --help, --version, or one full run on a parameter file, optionally
// preceded by "--threads N".
int RunProgram(int argc, char** argv);
// One run on the parameter file with iThreadNum workers for the feature rows; returns the exit
// status of a run that ends normally.
int RunPipeline(const std::string& strParameterFilePath, int iThreadNum = 1);
