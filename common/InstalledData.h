#pragma once
// The data files the programs ship with (aaindex.ini, ResidueMasses.tsv, the default cleavage
// model): installed into share/ConstructOrvanSeparateTrainSet beside the bin/ folder of the
// programs, and found there whether a program runs installed, from the build folder or a copy.
#include <string>
#include <vector>

// The data folder's places for a file, most specific first: beside the program's bin/ folder (the
// program's path as started, or resolved through /proc/self/exe when strProgramPath is empty), then
// the folder the build was configured to install into.
std::vector<std::string> InstalledDataPaths(const std::string& strProgramPath, const std::string& strName);

// strName in the working directory, else the first of InstalledDataPaths that is a regular file.
// Empty when none exists.
std::string FindDataFile(const std::string& strProgramPath, const std::string& strName);
// The same search for the amino acid index table the peptide features read.
std::string FindAAIndexFile(const std::string& strProgramPath);
