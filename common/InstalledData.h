#pragma once
// The data files the programs ship with (aaindex.ini, ResidueMasses.tsv, the default cleavage
// model): installed into share/ConstructOrvanSeparateTrainSet beside the bin/ folder of the
// programs, and found there whether a program runs installed under any prefix, through a link on
// PATH, or from the build folder.
#include <string>
#include <vector>

// The shipped data files, by name. Every program and tool takes the names from here.
// The amino acid index table the peptide features read; a run reads it from its working directory.
inline constexpr const char* kAAIndexFileName = "aaindex.ini";
// The monoisotopic residue and modification masses the assay tools read.
inline constexpr const char* kResidueMassesFileName = "ResidueMasses.tsv";
// The cleavage model trained on pooled runs, which a run tells from a model of its own.
inline constexpr const char* kDefaultCleavageModelName = "CleavageModel-default.mat";
// The detectability model trained on pooled runs, which the tools score with by default.
inline constexpr const char* kDefaultDetectabilityModelName = "DetectabilityModel-default.json";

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

// Where a shipped model may be, most specific first: InstalledDataPaths (without ORVAN_DATA), then
// the source checkout the program was built from, wherever the program runs.
std::vector<std::string> ShippedModelPaths(const std::string& strProgramPath, const std::string& strName);
// The places of the shipped cleavage model, for the running program.
std::vector<std::string> DefaultCleavageModelPaths();

// strName in the working directory, else the first of InstalledDataPaths (with ORVAN_DATA) that is
// a regular file. Empty when none exists.
std::string FindDataFile(const std::string& strProgramPath, const std::string& strName);
// The same search for the amino acid index table the peptide features read.
std::string FindAAIndexFile(const std::string& strProgramPath);
// Where a tool looked for strName, for its error message: "the working directory, A, B".
std::string DataSearchText(const std::string& strProgramPath, const std::string& strName);
// The start of a tool's message for a data file it found nowhere: "NAME is in none of <places>".
std::string DataNotFoundText(const std::string& strName);
