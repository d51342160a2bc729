#pragma once
// Every file a run writes into its result directory: its name, the phase that writes it, and what
// happens when it cannot be created. Writers take their path from here (OutputPath), so this table
// is the one place that shows every file of a run and its policy.
//
// A file that was created but cannot be written completely (disk full, I/O error) always ends the
// run: "Error:\tCannot write <path>", status -1 (EExitStatus::Stopped). Only the creation differs:
//   Fatal     - the run ends with the writer's "Cannot open" message, status -1;
//   Reported  - the writer reports it and the run goes on without the file;
//   Silent    - the run goes on without the file and without a message;
//   NoLog     - the run log: the first message that finds no log ends the run, status -4.
#include <string>

enum class EOutputFile {
    Log,
    MissingProteins,
    IdentProteinsWithoutSeq,
    AllIdentProteins,
    RemainIdentProteins,
    FilteredProteins,
    IdentifiedProteins,
    IdentifiedPeptides,
    AllLikelyCleavageSites,
    McSites,
    McSitesMidR,
    McSitesMidK,
    NMcSites,
    NMcSitesMidR,
    NMcSitesMidK,
    CleavageTrainSet,
    CleavageTestSet,
    AllPepCleavagePros,
    Randoms,
    HighDetectedPeptides,
    LowDetectedPeptides,
    PeptidesInTrainSet,
    PeptidesInTrainSetPeptideSieve,
    DetectabilityTrainData,
    DetectTestForAllPeptides,
    DetectabilityFeatureNames,
};

enum class ERunPhase { StartUp, Input, Cleavage, Detectability };
enum class ECannotCreate { Fatal, Reported, Silent, NoLog };

struct COutputFileEntry {
    EOutputFile m_eFile;
    const char* m_pName; // joined to the result directory as "<directory>/<name>"
    ERunPhase m_ePhase;
    ECannotCreate m_eCannotCreate;
};

// The whole table, in the order a full run writes the files.
extern const COutputFileEntry g_aOutputFiles[];
extern const int g_iOutputFileNum;

const COutputFileEntry& OutputFileEntry(EOutputFile eFile);
// The file's name, without a directory.
const char* OutputFileName(EOutputFile eFile);
// The path of the file in the result directory, the directory string used exactly as written.
std::string OutputPath(const std::string& strResultPath, EOutputFile eFile);
