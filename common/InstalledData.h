#pragma once
// The data files the programs ship with (aaindex.ini, ResidueMasses.tsv, the default cleavage
// model): installed into share/ConstructOrvanSeparateTrainSet beside the bin/ folder of the
// programs, and found there whether a program runs installed under any prefix, through a link on
// PATH, or from the build folder.
#include <string>
#include <vector>

// The data folder's places for a file, most specific first:
// 1. <prefix>/share/ConstructOrvanSeparateTrainSet for a program in <prefix>/bin, the program being
//    strProgramPath, or the running executable (/proc/self/exe) when it is empty or a bare name such
//    as the argv[0] of a program found through PATH, so that the prefix
//    given to `cmake --install --prefix` counts, and a link or a bare name on PATH does not matter;
// 2. the folder ORVAN_DATA names, when bWithEnvironment and it is set (the tools read it; the run's
//    configuration is its parameter file alone);
// 3. the checkout's data/ folder, when the program runs from the build folder it was built in.
std::vector<std::string> InstalledDataPaths(const std::string& strProgramPath, const std::string& strName,
                                            bool bWithEnvironment = false);

// strName in the working directory, else the first of InstalledDataPaths (with ORVAN_DATA) that is
// a regular file. Empty when none exists.
std::string FindDataFile(const std::string& strProgramPath, const std::string& strName);
// The same search for the amino acid index table the peptide features read.
std::string FindAAIndexFile(const std::string& strProgramPath);
// Where a tool looked for strName, for its error message: "the working directory, A, B".
std::string DataSearchText(const std::string& strProgramPath, const std::string& strName);
